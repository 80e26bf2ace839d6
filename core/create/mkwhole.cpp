// mkwhole: a random integer population inside a FieldDR.
#include "create/uniformframe.hpp"

namespace py = pybind11;

// The note that varTypes is unused matches uniform::call, which for Uniform::Whole reads only rows
// 0 and 1 and passes a null type pointer.
static const char* const kDoc =
    "mkwhole : function - 创建一个整数值种群染色体矩阵(Create integer points)\n"
    "\n"
    "描述: 创建一个整数值种群染色体矩阵, 每个元素取其所在列上下界之间均匀分布的整数值。\n"
    "\n"
    MVX_MKUNIFORM_DOC_CALLS("mkwhole")
    "    Chrom    - 种群染色体矩阵(int32), 每一行对应一个个体, 每一列对应一个基因。\n"
    "\n"
    "注意: 本函数不使用FieldDR的varTypes行, 所有变量都按离散型处理。\n"
    "\n"
    MVX_DOC_VERSION;

// A Whole result is always int32, so any FieldDR whose bounds fail the int32 check raises this
// message.
static const mvx::uniform::Texts kTexts =
    MVX_UNIFORM_TEXTS("mkwhole",
                      "error in mkwhole: the bounds of FieldDR must be finite and every value must fit int32. "
                      "(译码矩阵FieldDR的上下界必须是有限值, 且所有取值都必须在int32范围内。)");

static py::object mkwhole(py::args args, py::kwargs kw) {
    return mvx::uniform::call<mvx::Uniform::Whole>(kTexts, args, kw);
}

MVX_MODULE(mkwhole, m) {
    mvx::def(m, "mkwhole", &mkwhole, kDoc);
}
