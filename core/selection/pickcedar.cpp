// pickcedar: uniform random selection, one of the six small selection schemes.
#include "selection/kernels/schemes.hpp"
#include "selection/selframe.hpp"

// clang-format off
static const char* const kDoc =
    "pickcedar : function - 均匀随机选择(Uniform random selection)\n"
    "\n"
    "描述:\n"
    "    不考虑适应度, 每次选择在全部个体中等可能地(有放回地)随机选取一个:\n"
    "    索引号为rand() mod Nind。\n"
    "\n"
    MVX_SEL_DOC_SMALL_SYNTAX("pickcedar")
    "\n"
    MVX_SEL_DOC_SMALL_TAIL;
// clang-format on

MVX_SEL_SMALL_SCHEME_MODULE(pickcedar, kNothing, mvx::_pickcedar, nullptr, nullptr)
