// pickdune: truncation selection, one of the six small selection schemes.
#include "selection/kernels/schemes.hpp"
#include "selection/selframe.hpp"

// clang-format off
static const char* const kDoc =
    "pickdune : function - 截断选择(Truncation selection)\n"
    "\n"
    "描述:\n"
    "    按pickclone的顺序(适应度从大到小, 相同时索引号小者在前, NaN排在最后)排列个体,\n"
    "    每次选择在最好的ceil(Nind/2)个个体中等可能地(有放回地)随机选取一个,\n"
    "    较差的一半个体不会被选中。\n"
    "\n"
    MVX_SEL_DOC_SMALL_SYNTAX("pickdune")
    "\n"
    MVX_SEL_DOC_SMALL_TAIL;
// clang-format on

MVX_SEL_SMALL_SCHEME_MODULE(pickdune, kOrder, nullptr, nullptr, mvx::_pickdune)
