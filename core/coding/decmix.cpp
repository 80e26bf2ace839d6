// decmix: binary/Gray chromosomes decoded into real and integer values.
#include "coding/bgfield.hpp"

namespace py = pybind11;

// clang-format off
static const char* const kDoc =
    "decmix : function - 二进制/格雷编码的矩阵到实整数值矩阵（包含实数和整数）的转换(Binary strings to reals & integers)\n"
    "\n"
    "描述: 按译码矩阵FieldD把二进制/格雷编码的种群染色体矩阵解码为包含实数和整数的种群表现型矩阵,\n"
    "      连续型变量解码为实数, 离散型变量解码为整数。\n"
    "\n"
    "语法:\n"
    "    Phen = decmix(Chrom, FieldD)\n"
    "    Phen = decmix(Chrom, FieldD, Parallel)\n"
    "\n"
    "输入参数:\n"
    "    Chrom    - 二进制/格雷编码的种群染色体矩阵, 每一行对应一个个体的染色体。\n"
    "\n"
    "    FieldD   - 译码矩阵, 共8行, 每一列对应一个决策变量:\n"
    "               [lens;       每个决策变量的编码在染色体中所占的长度(基因个数)。\n"
    "                lb;         每个决策变量的下界。\n"
    "                ub;         每个决策变量的上界。\n"
    "                codes;      编码方式: 0表示标准二进制编码, 1表示格雷编码。\n"
    "                scales;     刻度: 0表示使用算术刻度, 1表示使用对数刻度。\n"
    "                lbin;       下界是否包含在范围内: 0表示不包含, 1表示包含。\n"
    "                ubin;       上界是否包含在范围内: 0表示不包含, 1表示包含。\n"
    "                varTypes]   变量类型: 0表示连续型变量, 1表示离散型变量。\n"
    "\n"
    "    Parallel - bool, (可选参数)表示是否采用并行计算, 缺省或为None时为False。\n"
    "\n"
    "输出参数:\n"
    "    Phen     - 种群表现型矩阵, 每一行对应一个个体, 每一列对应一个决策变量;\n"
    "               当所有变量都是离散型变量时为int32类型, 否则为float64类型。\n"
    "\n"
    MVX_DOC_VERSION;
// clang-format on

static const mvx::bg::Texts kTexts = {
    "decmix",
    "error in decmix: Parallel must be None, True or False. (传入参数Parallel必须是None,True或者False。)",
    "error in decmix: FieldD must have 8 rows. (FieldD必须有8行。)",
    nullptr,  // only encmix compares FieldD's columns with Phen's
    "error in decmix: Data in FieldD must agree with chromosome length. (区域描述器的第一行的数之和必须等于染色体长度。)",
    "error in decmix: The elements of the first row of FieldD should not be bigger than 31. (FieldD的第一行的元素不能超过31。)",
    "error in decmix: The elements of the first row of FieldD should not be smaller than 0. (FieldD的第一行的元素不能小于0。)",
    nullptr,  // a float64 result takes any decoded value
};

// Everything past forwarding is left to mvx::bg::call, picked at compile time by Op::Decmix, so
// this wrapper hands over the positional and keyword arguments exactly as received and returns
// whatever call builds. kTexts is matched to the fields of mvx::bg::Texts by position (aggregate
// initialisation). Reordering, dropping or inserting an entry therefore shifts every later message
// onto a different check without any compiler complaint.
static py::object decmix(py::args args, py::kwargs kw) { return mvx::bg::call<mvx::bg::Op::Decmix>(kTexts, args, kw); }

// The module name here, the Python name passed to mvx::def below, kTexts' first entry and the
// prefix of each error message all spell "decmix". Renaming the function means changing every one
// of them together.
MVX_MODULE(decmix, m) {
    // kDoc, which ends with MVX_DOC_VERSION, is registered as the help text of the Python
    // function.
    mvx::def(m, "decmix", &decmix, kDoc);
}
