// pertshift: segment-move mutation of "RI", "BG" and "P" populations.
#include "host/version.hpp"
#include "mutation/kernels/segment.hpp"
#include "mutation/segframe.hpp"

namespace py = pybind11;

// The help text, listing the eight parameters that bind accepts.
static const char* const kDoc =
    "pertshift : function - 片段移动变异算子(Mutation by moving segment)\n"
    "\n"
    "描述:\n"
    "    每条染色体以概率Pm发生变异: 从染色体中截取一段连续的基因, 把它插入到另一个位置,\n"
    "    并以概率Pr把这一段逆序后再插入。被移动的片段在所有允许的片段中等概率地选取。\n"
    "    对于实整数值编码('RI'), 超出译码矩阵FieldDR范围的基因会被替换为该变量范围内\n"
    "    均匀分布的随机值, 离散变量对应的基因四舍五入为整数。\n"
    "\n"
    "语法:\n"
    "    NewChrom = pertshift(Encoding, OldChrom, FieldDR)\n"
    "    NewChrom = pertshift(Encoding, OldChrom, FieldDR, Pm)\n"
    "    NewChrom = pertshift(Encoding, OldChrom, FieldDR, Pm, MoveLen)\n"
    "    NewChrom = pertshift(Encoding, OldChrom, FieldDR, Pm, MoveLen, Pr)\n"
    "    NewChrom = pertshift(Encoding, OldChrom, FieldDR, Pm, MoveLen, Pr, Parallel)\n"
    "    NewChrom = pertshift(Encoding, OldChrom, FieldDR, Pm, MoveLen, Pr, Parallel, params7)\n"
    "\n"
    "输入参数:\n"
    "    Encoding : str - 染色体编码方式: 'BG' 二进制/格雷编码, 'RI' 实整数编码, 'P' 排列编码。\n"
    "    OldChrom : array - 种群染色体矩阵, 每一行对应一个个体, 每一列对应一个基因。\n"
    "    FieldDR  : array - 译码矩阵, 3行Lind列: 第1行为各变量的下界, 第2行为上界,\n"
    "               第3行为变量类型(0表示连续变量, 1表示离散变量); 用于'RI'或'P'编码,\n"
    "               'BG'编码时不起作用。\n"
    "    Pm       : float - 每条染色体发生变异的概率, 取值在[0, 1]之间,\n"
    "               缺省时为共享同一取值范围的变量所组成的片段长度除以染色体长度。\n"
    "    MoveLen  : int或list - 缺省或为None时为染色体长度。\n"
    "               int: 被移动片段的最大长度, 必须大于0;\n"
    "               list: 只含一个大于0的整数的列表, 表示被移动片段的固定长度。\n"
    "               当MoveLen超过染色体长度时取染色体长度减1。\n"
    "    Pr       : float - 被移动的片段逆序插入的概率, 取值在[0, 1]之间, 缺省时为0。\n"
    "    Parallel : bool - 是否采用并行计算, 缺省或为None时为False。\n"
    "    params7  : 占位参数, 不起作用, 只为与同类算子的参数形式保持一致。\n"
    "\n"
    "输出参数:\n"
    "    NewChrom : array - 变异后的种群染色体矩阵。长度为1的染色体不发生变异。\n"
    "\n"
    "参考文献:\n"
    "    [1] Michalewicz Z. Genetic Algorithms + Data Structures = Evolution Programs.\n"
    "        Springer-Verlag, 1992.\n"
    "\n" MVX_DOC_VERSION;

// least 1 and below_lind 1 clamp the length to Lind - 1. For example, MoveLen 10 with Lind 6 gives
// len 5, and None (Lind, so 6) also gives 5. exact_element true makes a list such as [True] fail,
// because its element must be exactly int, while a bare True passes as the scalar 1.
static const mvx::seg::LengthArg kMoveLen{
    1,
    1,
    true,
    "error in pertshift: When MoveLen is a scalar, it must be a integer bigger than 0. "
    "(当MoveLen是一个标量时，它必须是大于0的整数。)",
    "error in pertshift: When MoveLen is a list, it must have only one element which is a integer that bigger "
    "than 0. (当MoveLen是个list列表时，它必须只包含一个元素且该元素是个大于0的整数。)",
    "error in pertshift: MoveLen illegal. (输入参数MoveLen不合法，详见help(pertshift)帮助文档。)"};

// A None Pm becomes 1.0 through the shared ProbArg rule.
static const mvx::seg::ProbArg kPm = MVX_SEG_PM("pertshift");

// A None Pr becomes 0.0, the same as the bound default 0. Otherwise Pr must be a Python int or
// float in [0, 1], checked as Pm is.
static const mvx::seg::ProbArg kPr{
    0.0, "error in pertshift: The type of Pr must be int or float. (逆转概率Pr必须是float或int类型。)",
    "error in pertshift: Pr must be in [0, 1]. (逆转概率Pr必须在[0, 1]之间。)"};

// Supplies all three rules, so seg::call reads a length, a Pm and a Pr for pertshift.
static const mvx::seg::Entry kEntry{MVX_SEG_ENTRY_TEXTS("pertshift"), &kMoveLen, &kPm, &kPr};

// Only binds the arguments and forwards them; seg::call makes the checks and picks the kernel.
static py::object pertshift(py::args args, py::kwargs kw) {
    using namespace mvx;
    // Pr defaults to the int 0. MoveLen and Pm have no default, so an omitted one arrives as None.
    auto a = bind("pertshift", args, kw,
                  {req("Encoding"), req("OldChrom"), req("FieldDR"), opt("Pm"), opt("MoveLen"), opt("Pr", 0),
                   opt("Parallel", false), opt("params7")});
    // Each of the seven bound values fills its own slot in Args, with none left null. Both kernel
    // families receive c.pr as well as c.pm, and c.fixed chooses the fixed-length kernel over the
    // maximum-length one.
    return seg::call(
        kEntry, seg::Args{a[0], a[1], a[2], a[3], a[4], a[5], a[6]},
        [](const double* x, FieldCopy& f, double* out, const seg::Call& c) {
            (c.fixed ? _pertshift_ri_len : _pertshift_ri_max)(x, c.Nind, c.Lind, f.lbs.data(), f.ubs.data(),
                                                              f.varTypes.data(), c.pm, c.pr, out, c.len, c.randDelta,
                                                              c.Parallel, mvx::interpreter_stop());
        },
        [](const int32_t* x, int32_t* out, const seg::Call& c) {
            (c.fixed ? _pertshift_p_len : _pertshift_p_max)(x, c.Nind, c.Lind, c.pm, c.pr, out, c.len, c.randDelta,
                                                            c.Parallel, mvx::interpreter_stop());
        });
}

// Builds the extension module that exposes pertshift.
MVX_MODULE(pertshift, m) {
    // Registers pertshift with kDoc as its help text.
    mvx::def(m, "pertshift", &pertshift, kDoc);
}
