// pickfern: linear ranking selection, one of the six small selection schemes.
#include "selection/kernels/schemes.hpp"
#include "selection/selframe.hpp"

// clang-format off
static const char* const kDoc =
    "pickfern : function - 线性排序选择(Linear ranking selection)\n"
    "\n"
    "描述:\n"
    "    按pickclone的顺序(适应度从大到小, 相同时索引号小者在前, NaN排在最后)排列个体,\n"
    "    排在第r位(r = 0, 1, ..., Nind-1)的个体的权重为Nind - r, 然后按这些权重进行轮盘赌\n"
    "    选择: 每次抽取u, 选中累加权重第一次超过u乘以权重总和的那个个体。\n"
    "\n"
    MVX_SEL_DOC_SMALL_SYNTAX("pickfern")
    "\n"
    MVX_SEL_DOC_SMALL_TAIL;
// clang-format on

MVX_SEL_SMALL_SCHEME_MODULE(pickfern, kOrder, nullptr, nullptr, mvx::_pickfern)
