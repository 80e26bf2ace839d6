// decwhole: binary/Gray chromosomes decoded into integer values.
#include "coding/bgfield.hpp"

namespace py = pybind11;

// clang-format off
static const char* const kDoc =
    "decwhole : function - 二进制/格雷编码矩阵到整数值矩阵的转换(Binary strings to integers)\n"
    "\n"
    "描述: 按译码矩阵FieldD把二进制/格雷编码的种群染色体矩阵解码为整数值的种群表现型矩阵,\n"
    "      每个变量的解码值都在[lb, ub]之内, 两个边界都包含在内。\n"
    "\n"
    "语法:\n"
    "    Phen = decwhole(Chrom, FieldD)\n"
    "    Phen = decwhole(Chrom, FieldD, Parallel)\n"
    "\n"
    "输入参数:\n"
    "    Chrom    - 二进制/格雷编码的种群染色体矩阵, 每一行对应一个个体的染色体。\n"
    "\n"
    "    FieldD   - 译码矩阵, 共8行, 每一列对应一个决策变量:\n"
    "               [lens;       每个决策变量的编码在染色体中所占的长度(基因个数)。\n"
    "                lb;         每个决策变量的下界(取整数部分)。\n"
    "                ub;         每个决策变量的上界(取整数部分)。\n"
    "                codes;      编码方式: 0表示标准二进制编码, 1表示格雷编码。\n"
    "                scales;     无作用的参数, 以后的版本将去掉。\n"
    "                lbin;       下界是否包含在范围内: 0表示不包含, 1表示包含。\n"
    "                ubin;       上界是否包含在范围内: 0表示不包含, 1表示包含。\n"
    "                varTypes]   变量类型: 0表示连续型变量, 1表示离散型变量。\n"
    "               本函数不读取scales, lbin, ubin和varTypes, 保留这几行只是为了让各个函数\n"
    "               使用同一个FieldD; 解码值的范围总是[lb, ub], 两个边界都包含在内。\n"
    "\n"
    "    Parallel - bool, (可选参数)表示是否采用并行计算, 缺省或为None时为False。\n"
    "\n"
    "输出参数:\n"
    "    Phen     - 种群表现型矩阵(int32), 每一行对应一个个体, 每一列对应一个决策变量。\n"
    "\n"
    MVX_DOC_VERSION;
// clang-format on

static const mvx::bg::Texts kTexts = {
    "decwhole",
    "error in decwhole: Parallel must be None, True or False. (传入参数Parallel必须是None,True或者False。)",
    "error in decwhole: FieldD must have 8 rows. (FieldD必须有8行。)",
    nullptr,  // only encmix compares FieldD's columns with Phen's
    "error in decwhole: Data in FieldD must agree with chromosome length. (区域描述器的第一行的数之和必须等于染色体长度。)",
    "error in decwhole: The elements of the first row of FieldD should not be bigger than 31. (FieldD的第一行的元素不能超过31。)",
    "error in decwhole: The elements of the first row of FieldD should not be smaller than 0. (FieldD的第一行的元素不能小于0。)",
    "error in decwhole: The decoded value is out of the range of int32. (解码得到的整数值超出了int32的取值范围。)",
};

// Forwards to mvx::bg::call picked by Op::Decwhole, with the arguments passed through untouched.
// Unlike decmix's table, the last slot of kTexts here carries a message for a decoded value
// outside int32, since decwhole's result is int32. As in the other wrappers, kTexts fills the
// fields of mvx::bg::Texts by position, so moving an entry would pair a message with the wrong
// check.
static py::object decwhole(py::args args, py::kwargs kw) {
    // The py::object comes straight from call; nothing here converts or inspects it.
    return mvx::bg::call<mvx::bg::Op::Decwhole>(kTexts, args, kw);
}

// The module name, the Python name, kTexts' first entry and every message prefix all read
// "decwhole" and must change together.
MVX_MODULE(decwhole, m) {
    // kDoc states that scales, lbin, ubin and varTypes are not read, so FieldD keeps its 8 rows
    // only to match the other coders.
    mvx::def(m, "decwhole", &decwhole, kDoc);
}
