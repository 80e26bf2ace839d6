// mkcont: a random real-valued population inside a FieldDR.
#include "create/uniformframe.hpp"

namespace py = pybind11;

static const char* const kDoc =
    "mkcont : function - 创建一个实数值种群染色体矩阵(Create real-number points)\n"
    "\n"
    "描述: 创建一个实数值种群染色体矩阵, 每个元素取其所在列上下界之间均匀分布的实数值。\n"
    "\n"
    MVX_MKUNIFORM_DOC_CALLS("mkcont")
    "    Chrom    - 种群染色体矩阵(float64), 每一行对应一个个体, 每一列对应一个基因。\n"
    "\n"
    "注意: 本函数不使用FieldDR的varTypes行, 所有变量都按连续型处理。\n"
    "\n"
    MVX_DOC_VERSION;

// A float64 population takes any bounds: no int32 fault.
static const mvx::uniform::Texts kTexts = MVX_UNIFORM_TEXTS("mkcont", nullptr);

static py::object mkcont(py::args args, py::kwargs kw) {
    return mvx::uniform::call<mvx::Uniform::Cont>(kTexts, args, kw);
}

MVX_MODULE(mkcont, m) {
    mvx::def(m, "mkcont", &mkcont, kDoc);
}
