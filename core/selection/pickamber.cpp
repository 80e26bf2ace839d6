// pickamber: roulette wheel selection, one of the six small selection schemes.
#include "selection/kernels/schemes.hpp"
#include "selection/selframe.hpp"

// clang-format off
static const char* const kDoc =
    "pickamber : function - 轮盘赌选择(Roulette wheel selection)\n"
    "\n"
    "描述:\n"
    "    每次选择抽取一个随机数u(rand() * 2^-31, 在[0, 1)之间), 选中按行序累加的适应度\n"
    "    第一次超过u乘以适应度总和的那个个体, 因此被选中的概率与适应度成正比,\n"
    "    适应度为0的个体不会被选中(适应度全为0时视为适应度全部相等)。累加前各适应度\n"
    "    先除以最大适应度, 比例不变且累加和不会溢出。\n"
    "    适应度FitnV必须是非负的有限值。\n"
    "\n"
    MVX_SEL_DOC_SMALL_SYNTAX("pickamber")
    "\n"
    MVX_SEL_DOC_SMALL_TAIL;
// clang-format on

MVX_SEL_SMALL_SCHEME_MODULE(pickamber, kWeights, nullptr, mvx::_pickamber, nullptr)
