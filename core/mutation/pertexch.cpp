// pertexch: two-gene swap mutation of "RI", "BG" and "P" populations.
#include "host/version.hpp"
#include "mutation/kernels/segment.hpp"
#include "mutation/segframe.hpp"

namespace py = pybind11;

// The help text registered for pertexch. Its parameter list matches the code below in one visible
// point: params5 to params7 are bound and then dropped.
static const char* const kDoc =
    "pertexch : function - 两点互换变异算子(Two points swapping mutation)\n"
    "\n"
    "描述:\n"
    "    每条染色体以一定的概率发生变异: 随机选取染色体上两个不同的位置, 交换这两个位置的元素。\n"
    "    对于实整数值编码('RI'), 交换后超出译码矩阵FieldDR范围的元素会被随机修复,\n"
    "    即替换为该变量范围内均匀分布的随机数。\n"
    "\n"
    "语法:\n"
    "    NewChrom = pertexch(Encoding, OldChrom, FieldDR)\n"
    "    NewChrom = pertexch(Encoding, OldChrom, FieldDR, Pm)\n"
    "    NewChrom = pertexch(Encoding, OldChrom, FieldDR, Pm, Parallel)\n"
    "    NewChrom = pertexch(Encoding, OldChrom, FieldDR, Pm, Parallel, params5)\n"
    "    NewChrom = pertexch(Encoding, OldChrom, FieldDR, Pm, Parallel, params5, params6)\n"
    "    NewChrom = pertexch(Encoding, OldChrom, FieldDR, Pm, Parallel, params5, params6, params7)\n"
    "\n"
    "输入参数:\n"
    "    Encoding : str - 染色体编码方式, 只能为'BG'(二进制/格雷编码), 'RI'(实整数编码)\n"
    "               或'P'(排列编码)。\n"
    "    OldChrom : array - 种群染色体矩阵, 每一行对应一个个体, 每一列对应一个基因。\n"
    "    FieldDR  : array - 区域描述器, 3行Lind列: 第1行为各变量的下界lb, 第2行为上界ub,\n"
    "               第3行为变量类型varTypes(0表示连续变量, 1表示离散变量);\n"
    "               用于'RI'或'P'编码。\n"
    "    Pm       : float - 算子所作用的最小片段(这里是整条染色体)发生变异的概率,\n"
    "               取值应在[0, 1]之间, 缺省或为None时为1。\n"
    "    Parallel : bool - 是否采用并行计算, 缺省或为None时为False。\n"
    "    params5  : 占位参数, 不起作用, 只为与同类算子的参数形式保持一致。\n"
    "    params6  : 占位参数, 不起作用, 只为与同类算子的参数形式保持一致。\n"
    "    params7  : 占位参数, 不起作用, 只为与同类算子的参数形式保持一致。\n"
    "\n"
    "输出参数:\n"
    "    NewChrom : array - 变异后的种群染色体矩阵。\n"
    "\n"
    "参考文献:\n"
    "    [1] Oliver I M, Smith D J, Holland J R C. A study of permutation crossover operators\n"
    "        on the traveling salesman problem. Proceedings of the Second International\n"
    "        Conference on Genetic Algorithms, 1987: 224-230.\n"
    "\n" MVX_DOC_VERSION;

// Messages seg::call uses for a bad Parallel, a bad Encoding, a FieldDR that is not an array, a
// FieldDR without 3 rows, and a FieldDR whose column count differs from OldChrom's. The last three
// slots are left null.
static const mvx::seg::Entry kEntry{
    "pertexch",
    "error in pertexch: Parallel must be None, True or False. (传入参数Parallel必须是None, True或者False。)",
    "error in pertexch: Encoding must be RI, BG or P. (染色体编码必须是RI, BG 或P。)",
    "error in pertexch: FieldDR must be an array. (区域描述器FieldDR必须是Numpy ndarray类型矩阵。)",
    "error in pertexch: FieldDR must be a matrix with 3 rows. (区域描述器必须有3行。)",
    "error in pertexch: FieldDR and OldChrom disagree. (区域描述器的列数必须等于种群的列数。)",
    nullptr,
    nullptr,
    nullptr};

static py::object pertexch(py::args args, py::kwargs kw) {
    using namespace mvx;
    // Pm is bound with no default, so an omitted Pm reaches seg::call as None. params5 to params7
    // can be passed by position or keyword, but none of them is forwarded.
    auto a = bind("pertexch", args, kw,
                  {req("Encoding"), req("OldChrom"), req("FieldDR"), opt("Pm"), opt("Parallel", false), opt("params5"),
                   opt("params6"), opt("params7")});
    // The two empty objects fill the Args slots between Pm and Parallel, which this operator
    // leaves unset. seg::call checks the arguments against kEntry and is handed the two kernel
    // calls below.
    return seg::call(
        kEntry, seg::Args{a[0], a[1], a[2], a[3], py::object(), py::object(), a[4]},
        [](const double* x, FieldCopy& f, double* out, const seg::Call& c) {
            // Kernel for float64 rows: it takes the lower and upper bounds and the variable types
            // from the FieldCopy, and the Pm, seed offset and Parallel flag from c.
            _pertexch_ri(x, c.Nind, c.Lind, f.lbs.data(), f.ubs.data(), f.varTypes.data(), out, c.randDelta, c.Parallel,
                         c.pm, mvx::interpreter_stop());
        },
        [](const int32_t* x, int32_t* out, const seg::Call& c) {
            // Kernel for int32 rows, which takes no FieldDR data, only the same Pm, seed offset
            // and Parallel flag from c.
            _pertexch_p(x, c.Nind, c.Lind, out, c.randDelta, c.Parallel, c.pm, mvx::interpreter_stop());
        });
}

MVX_MODULE(pertexch, m) {
    // Registers pertexch with kDoc as its help text.
    mvx::def(m, "pertexch", &pertexch, kDoc);
}
