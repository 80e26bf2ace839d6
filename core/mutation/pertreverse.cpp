// pertreverse: segment-inversion mutation of "RI", "BG" and "P" populations.
#include "host/version.hpp"
#include "mutation/kernels/segment.hpp"
#include "mutation/segframe.hpp"

namespace py = pybind11;

// The help text, written in the same layout as the other operators' help texts.
static const char* const kDoc =
    "pertreverse : function - 片段逆转变异算子(Invertion mutation)\n"
    "\n"
    "描述:\n"
    "    每条染色体以概率Pm发生变异: 把染色体中一段连续的基因逆序排列。片段的长度由InvertLen\n"
    "    决定, 片段在所有允许的片段中等概率地选取, 因此当最大长度等于染色体长度n时,\n"
    "    n(n-1)/2个可能的片段被选中的概率相同。\n"
    "    对于实整数值编码('RI'), 超出译码矩阵FieldDR范围的基因会被替换为该变量范围内\n"
    "    均匀分布的随机值, 离散变量对应的基因四舍五入为整数。\n"
    "\n"
    "语法:\n"
    "    NewChrom = pertreverse(Encoding, OldChrom, FieldDR)\n"
    "    NewChrom = pertreverse(Encoding, OldChrom, FieldDR, Pm)\n"
    "    NewChrom = pertreverse(Encoding, OldChrom, FieldDR, Pm, InvertLen)\n"
    "    NewChrom = pertreverse(Encoding, OldChrom, FieldDR, Pm, InvertLen, Parallel)\n"
    "    NewChrom = pertreverse(Encoding, OldChrom, FieldDR, Pm, InvertLen, Parallel, params6)\n"
    "    NewChrom = pertreverse(Encoding, OldChrom, FieldDR, Pm, InvertLen, Parallel, params6, params7)\n"
    "\n"
    "输入参数:\n"
    "    Encoding  : str - 染色体编码方式: 'BG' 二进制/格雷编码, 'RI' 实整数编码, 'P' 排列编码。\n"
    "    OldChrom  : array - 种群染色体矩阵, 每一行对应一个个体, 每一列对应一个基因。\n"
    "    FieldDR   : array - 译码矩阵(由mkdesc生成, 上下界都包含在取值范围内), 3行Lind列:\n"
    "                第1行为各变量的下界, 第2行为上界, 第3行为变量类型(0表示连续变量,\n"
    "                1表示离散变量); 用于'RI'或'P'编码, 'BG'编码时不起作用。\n"
    "    Pm        : float - 每条染色体发生变异的概率, 取值在[0, 1]之间, 缺省或为None时为1。\n"
    "    InvertLen : int或list - 缺省或为None时为染色体长度。\n"
    "                int: 被逆转片段的最大长度, 必须大于1;\n"
    "                list: 只含一个大于1的整数的列表, 表示被逆转片段的固定长度。\n"
    "    Parallel  : bool - 是否采用并行计算, 缺省或为None时为False。\n"
    "    params6   : 占位参数, 不起作用, 只为与同类算子的参数形式保持一致。\n"
    "    params7   : 占位参数, 不起作用, 只为与同类算子的参数形式保持一致。\n"
    "\n"
    "输出参数:\n"
    "    NewChrom  : array - 变异后的种群染色体矩阵。长度为1的染色体不发生变异。\n"
    "\n"
    "参考文献:\n"
    "    [1] Holland J H. Adaptation in Natural and Artificial Systems.\n"
    "        University of Michigan Press, 1975.\n"
    "\n" MVX_DOC_VERSION;

// least 2 and below_lind 0 mean the length is clamped to Lind. For example, InvertLen 10 with Lind
// 6 gives len 6, and None also gives 6. exact_element false accepts any int instance in the list,
// bools included, so [True] fails only because True counts as 1, which is below 2. A list such as
// [1] fails with list_msg.
static const mvx::seg::LengthArg kInvertLen{
    2,
    0,
    false,
    "error in pertreverse: When InvertLen is a scalar, it must be a integer bigger than 1. "
    "(当InvertLen是一个标量时，它必须是大于1的整数。)",
    "error in pertreverse: When InvertLen is a list, it must have only one element which is a integer that bigger "
    "than 1. (当InvertLen是个list列表时，它必须只包含一个元素且该元素是个大于1的整数。)",
    "error in pertreverse: InvertLen illegal. (输入参数InvertLen不合法，详见help(pertreverse)帮助文档。)"};

// A None Pm becomes 1.0, so every chromosome is mutated.
static const mvx::seg::ProbArg kPm = MVX_SEG_PM("pertreverse");

// With no Pr rule, c.pr keeps the zero from Call c{}, and the Pr slot of Args is never read.
static const mvx::seg::Entry kEntry{MVX_SEG_ENTRY_TEXTS("pertreverse"), &kInvertLen, &kPm, nullptr};

// Only binds the arguments. Everything else, from checks to kernel choice, happens in seg::call.
static py::object pertreverse(py::args args, py::kwargs kw) {
    using namespace mvx;
    // InvertLen has no default here: None reaches length_arg, which turns it into Lind.
    auto a = bind("pertreverse", args, kw,
                  {req("Encoding"), req("OldChrom"), req("FieldDR"), opt("Pm"), opt("InvertLen"),
                   opt("Parallel", false), opt("params6"), opt("params7")});
    // The Pr slot is a null handle that is never read, since kEntry has no Pr rule. When c.fixed
    // is set (the list form), each lambda calls the fixed-length kernel; otherwise it calls the
    // maximum-length kernel. Both kernels receive the clamped c.len.
    return seg::call(
        kEntry, seg::Args{a[0], a[1], a[2], a[3], a[4], py::object(), a[5]},
        [](const double* x, FieldCopy& f, double* out, const seg::Call& c) {
            (c.fixed ? _pertreverse_ri_len : _pertreverse_ri_max)(x, c.Nind, c.Lind, f.lbs.data(), f.ubs.data(),
                                                                  f.varTypes.data(), c.pm, out, c.len, c.randDelta,
                                                                  c.Parallel, mvx::interpreter_stop());
        },
        [](const int32_t* x, int32_t* out, const seg::Call& c) {
            (c.fixed ? _pertreverse_p_len : _pertreverse_p_max)(x, c.Nind, c.Lind, c.pm, out, c.len, c.randDelta,
                                                                c.Parallel, mvx::interpreter_stop());
        });
}

// Builds the extension module that exposes pertreverse.
MVX_MODULE(pertreverse, m) {
    // Registers pertreverse with kDoc as its help text.
    mvx::def(m, "pertreverse", &pertreverse, kDoc);
}
