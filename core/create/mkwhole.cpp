// mkwhole: a random integer population inside a FieldDR.
#include "create/uniformframe.hpp"

namespace py = pybind11;

static const char* const kDoc =
    "mkwhole : function - 创建一个整数值种群染色体矩阵(Create integer points)\n"
    "\n"
    "描述: 创建一个整数值种群染色体矩阵, 每个元素取其所在列上下界之间均匀分布的整数值。\n"
    "\n"
    "语法:\n"
    "    Chrom = mkwhole(Nind, FieldDR)\n"
    "    Chrom = mkwhole(Nind, FieldDR, Parallel)\n"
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
    "    Chrom    - 种群染色体矩阵(int32), 每一行对应一个个体, 每一列对应一个基因。\n"
    "\n"
    "注意: 本函数不使用FieldDR的varTypes行, 所有变量都按离散型处理。\n"
    "\n"
    MVX_DOC_VERSION;

static const mvx::uniform::Texts kTexts = {
    "mkwhole",
    "error in mkwhole: Parallel must be None, True or False. (传入参数Parallel必须是None,True或者False。)",
    "error in mkwhole: Nind must be an integer > 0. (种群规模Nind必须为一个大于0的整数。)",
    "error in mkwhole: FieldDR must be a matrix with 3 rows. (译码矩阵FieldDR必须是3行的Numpy ndarray类型矩阵。)",
    "error in mkwhole: the bounds of FieldDR must be finite and every value must fit int32. "
    "(译码矩阵FieldDR的上下界必须是有限值, 且所有取值都必须在int32范围内。)",
};

static py::object mkwhole(py::args args, py::kwargs kw) {
    return mvx::uniform::call<mvx::Uniform::Whole>(kTexts, args, kw);
}

PYBIND11_MODULE(mkwhole, m) {
    mvx::import_numpy();
    mvx::def(m, "mkwhole", &mkwhole, kDoc);
}
