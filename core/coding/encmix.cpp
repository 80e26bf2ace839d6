// encmix: real and integer values encoded into binary/Gray chromosomes.
#include "coding/bgfield.hpp"

namespace py = pybind11;

// clang-format off
static const char* const kDoc =
    "encmix : function - 实整数值矩阵（包含实数和整数）到二进制/格雷编码矩阵的转换(Real-integer numbers to binary strings)\n"
    "\n"
    "描述: 按译码矩阵FieldD把包含实数和整数的种群表现型矩阵编码为二进制/格雷编码的种群染色体矩阵,\n"
    "      是decmix的逆过程。\n"
    "\n"
    "语法:\n"
    "    Chrom = encmix(Phen, FieldD)\n"
    "    Chrom = encmix(Phen, FieldD, Parallel)\n"
    "\n"
    "输入参数:\n"
    "    Phen     - 种群表现型矩阵, 每一行对应一个个体, 每一列对应一个决策变量。\n"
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
    "    Chrom    - 二进制/格雷编码的种群染色体矩阵(int32), 每一行对应一个个体的染色体。\n"
    "\n"
    MVX_DOC_VERSION;
// clang-format on

static const mvx::bg::Texts kTexts = {
    "encmix",
    "error in encmix: Parallel must be None, True or False. (传入参数Parallel必须是None,True或者False。)",
    "error in encmix: FieldD must have 8 rows. (FieldD必须有8行。)",
    "error in encmix: FieldD and Phen disagree. (译码矩阵FieldD的列数必须等于种群表现型矩阵Phen的列数。)",
    nullptr,  // Lind is the sum of lens: nothing to compare it with
    "error in encmix: The elements of the first row of FieldD should not be bigger than 31. (FieldD的第一行的元素不能超过31。)",
    "error in encmix: The elements of the first row of FieldD should not be smaller than 0. (FieldD的第一行的元素不能小于0。)",
    nullptr,  // out-of-range values encode to genes, never fail
};

// Forwards to mvx::bg::call picked by Op::Encmix, arguments untouched. Here the input comes first
// as Phen, a values matrix, rather than a chromosome. That is why kTexts fills the slot that
// compares FieldD's columns with Phen's, and leaves null the chromosome-length slot that decmix
// and decwhole fill. kTexts fills the fields of mvx::bg::Texts by position, so the order of its
// entries must not change.
static py::object encmix(py::args args, py::kwargs kw) { return mvx::bg::call<mvx::bg::Op::Encmix>(kTexts, args, kw); }

// The module name, the Python name, kTexts' first entry and each message prefix all read "encmix"
// and must be renamed together.
MVX_MODULE(encmix, m) {
    mvx::def(m, "encmix", &encmix, kDoc);
}
