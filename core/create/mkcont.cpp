// mkcont: a random real-valued population inside a FieldDR.
#include "create/uniformframe.hpp"

namespace py = pybind11;

static const char* const kDoc =
    "mkcont : function - 创建一个实数值种群染色体矩阵(Create real-number points)\n"
    "\n"
    "描述: 创建一个实数值种群染色体矩阵, 每个元素取其所在列上下界之间均匀分布的实数值。\n"
    "\n"
    "语法:\n"
    "    Chrom = mkcont(Nind, FieldDR)\n"
    "    Chrom = mkcont(Nind, FieldDR, Parallel)\n"
    "\n"
    "输入参数:\n"
    "    Nind     - int, 种群个体数 (number of individuals)。\n"
    "    FieldDR  - 实值译码矩阵, 3行, 每一列对应一个变量:\n"
    "               [lb;        % 变量下界 (lower bounds)\n"
    "                ub;        % 变量上界 (upper bounds)\n"
    "                varTypes]  % 变量类型 (0:continued | 1:discrete)\n"
    "    Parallel - bool, 是否采用并行随机数方案, 缺省或为None时为False。\n"
    "\n"
    "输出参数:\n"
    "    Chrom    - 种群染色体矩阵(float64), 每一行对应一个个体, 每一列对应一个基因。\n"
    "\n"
    "注意: 本函数不使用FieldDR的varTypes行, 所有变量都按连续型处理。\n"
    "\n"
    MVX_DOC_VERSION;

static const mvx::uniform::Texts kTexts = {
    "mkcont",
    "error in mkcont: Parallel must be None, True or False. (传入参数Parallel必须是None,True或者False。)",
    "error in mkcont: Nind must be an integer > 0. (种群规模Nind必须为一个大于0的整数。)",
    "error in mkcont: FieldDR must be a matrix with 3 rows. (译码矩阵FieldDR必须是3行的Numpy ndarray类型矩阵。)",
    nullptr,  // a float64 population takes any bounds
};

static py::object mkcont(py::args args, py::kwargs kw) {
    return mvx::uniform::call<mvx::Uniform::Cont>(kTexts, args, kw);
}

PYBIND11_MODULE(mkcont, m) {
    mvx::import_numpy();
    mvx::def(m, "mkcont", &mkcont, kDoc);
}
