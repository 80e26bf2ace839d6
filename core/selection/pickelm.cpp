// pickelm: tournament selection, one of the six small selection schemes.
#include "selection/kernels/schemes.hpp"
#include "selection/selframe.hpp"

// clang-format off
static const char* const kDoc =
    "pickelm : function - 锦标赛选择(Tournament selection)\n"
    "\n"
    "描述:\n"
    "    每次选择有放回地随机抽取2个个体, 适应度严格更大的后抽者胜出, 否则先抽者胜出\n"
    "    (与NaN的比较视为不大于)。没有精英保留步骤(与pickarena不同, 最优个体不一定被选中)。\n"
    "\n"
    MVX_SEL_DOC_SMALL_SYNTAX("pickelm")
    "\n"
    MVX_SEL_DOC_SMALL_TAIL;
// clang-format on

MVX_SEL_SMALL_SCHEME_MODULE(pickelm, kFitness, nullptr, mvx::_pickelm, nullptr)
