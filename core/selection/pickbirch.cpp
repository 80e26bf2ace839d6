// pickbirch: stochastic universal sampling, one of the six small selection schemes.
#include "selection/kernels/schemes.hpp"
#include "selection/selframe.hpp"

// clang-format off
static const char* const kDoc =
    "pickbirch : function - 随机遍历抽样(Stochastic universal sampling)\n"
    "\n"
    "描述:\n"
    "    只抽取一个随机数u(在[0, 1)之间), 在按行序累加的适应度上放置Nsel个等间距的指针:\n"
    "    第k个指针位于(u + k)乘以适应度总和/Nsel处(k = 0, 1, ..., Nsel-1), 每个指针选中\n"
    "    它所落入的那个个体, 结果按个体的行序排列。设e = Nsel * f / 适应度总和, 则适应度为f\n"
    "    的个体恰好被选中floor(e)或ceil(e)次。适应度全为0时视为适应度全部相等;\n"
    "    累加前各适应度先除以最大适应度, 比例不变且累加和不会溢出。\n"
    "    适应度FitnV必须是非负的有限值。\n"
    "\n"
    MVX_SEL_DOC_SMALL_SYNTAX("pickbirch")
    "\n"
    MVX_SEL_DOC_SMALL_TAIL;
// clang-format on

MVX_SEL_SMALL_SCHEME_MODULE(pickbirch, kWeights, nullptr, mvx::_pickbirch, nullptr)
