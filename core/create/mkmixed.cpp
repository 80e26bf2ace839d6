// mkmixed: a random real-and-integer population inside a FieldDR.
#include "create/uniformframe.hpp"

namespace py = pybind11;

// The call forms and inputs come from MVX_MKUNIFORM_DOC_CALLS; the output note matches
// uniform::call, which returns int32 only when no varTypes entry is 0 and float64 otherwise.
static const char* const kDoc =
    "mkmixed : function - 创建一个混合实数整数（实整数）值种群染色体矩阵(Create real & integer points)\n"
    "\n"
    "描述: 创建一个实整数值种群染色体矩阵, 是mkcont和mkwhole的混合: 连续型变量取其上下界之间\n"
    "      均匀分布的实数值, 离散型变量取其上下界之间均匀分布的整数值。\n"
    "\n"
    MVX_MKUNIFORM_DOC_CALLS("mkmixed")
    "    Chrom    - 种群染色体矩阵, 每一行对应一个个体, 每一列对应一个基因。\n"
    "               存在连续型变量时为float64矩阵, 否则为int32矩阵。\n"
    "\n"
    MVX_DOC_VERSION;

// Only the int32 message is mkmixed's own, and it is raised only when every varTypes entry is
// nonzero, since only then are the bounds checked against int32.
static const mvx::uniform::Texts kTexts = MVX_UNIFORM_TEXTS(
    "mkmixed",
    "error in mkmixed: with no continuous variable the bounds of FieldDR must be finite and every value must fit "
    "int32. (没有连续型变量时, 译码矩阵FieldDR的上下界必须是有限值, 且所有取值都必须在int32范围内。)");

static py::object mkmixed(py::args args, py::kwargs kw) {
    // Binding, checks, the seed draw and the choice between the int32 and float64 kernels all
    // happen in uniform::call for Uniform::Mixed.
    return mvx::uniform::call<mvx::Uniform::Mixed>(kTexts, args, kw);
}

MVX_MODULE(mkmixed, m) {
    mvx::def(m, "mkmixed", &mkmixed, kDoc);
}
