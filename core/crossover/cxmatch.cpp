// cxmatch: partially matched crossover of permutation populations.
#include <cmath>

#include "host/permframe.hpp"
#include "crossover/kernels/cxmatch.hpp"

namespace py = pybind11;

// clang-format off
static const char* const kDoc =
    "cxmatch : function - 部分匹配交叉(Partially matched crossover)\n"
    "\n"
    "描述:\n"
    "    部分匹配交叉: 子代由自身的父代出发, 在选定的位置上换入配对个体在该位置的基因,\n"
    "    被换出的基因移到换入基因原来所在的位置, 因此子代中不会出现重复的值。\n"
    "    Method为1时在一段随机选取的连续位置上逐个进行上述交换(两点部分匹配交叉),\n"
    "    Method为2时每个位置以概率XOVR独立地进行交换(均匀部分匹配交叉)。\n"
    "    配对规则: 当Half_N为bool类型时, 种群的前一半个体依次与后一半个体配对交叉,\n"
    "    个体数为奇数时最后一个个体不参与交叉; Half_N为False时返回的种群个体数与输入\n"
    "    相同, 为True时只保留每对的第一个子代, 返回Nind//2个个体(整除)。\n"
    "    当Half_N为大于0的int时进行全局交叉: 每个子代个体由随机选取的两个不同父代个体\n"
    "    交叉得到, 返回Half_N个个体(大于种群规模时取种群规模), 此时XOVR不起作用。\n"
    "\n"
    "语法:\n"
    "    NewChrom = cxmatch(OldChrom)\n"
    "    NewChrom = cxmatch(OldChrom, XOVR)\n"
    "    NewChrom = cxmatch(OldChrom, XOVR, Half_N)\n"
    "    NewChrom = cxmatch(OldChrom, XOVR, Half_N, Method)\n"
    "    NewChrom = cxmatch(OldChrom, XOVR, Half_N, Method, Parallel)\n"
    "\n"
    "输入参数:\n"
    "    OldChrom : array - 排列编码的种群染色体矩阵, 每一行对应一个个体, 每一列对应一个基因。\n"
    "    XOVR     : float - 交叉概率, 取值在[0, 1]之间, 缺省或为None时为0.7。\n"
    "               Method为1时为每对个体发生交叉的概率, Method为2时为每个位置发生交换的概率。\n"
    "    Half_N   : bool | int - 缺省或为None时为False。\n"
    "    Method   : int - 1: 两点交叉(与cxtwo类似); 2: 均匀交叉(与cxflat类似)。\n"
    "               缺省或为None时为1。\n"
    "    Parallel : bool - 是否采用并行计算的随机数方案, 缺省或为None时为False。\n"
    "\n"
    "输出参数:\n"
    "    NewChrom : array - 交叉后得到的新种群染色体矩阵(int32)。\n"
    "\n"
    "参考文献:\n"
    "    D. E. Goldberg and R. Lingle, Alleles, loci and the traveling salesman problem,\n"
    "    Proc. 1st International Conference on Genetic Algorithms, 1985.\n"
    "\n"
    MVX_DOC_VERSION;
// clang-format on

static py::object cxmatch(py::args args, py::kwargs kw) {
    using namespace mvx;
    // The list fixes the positions in a as OldChrom, XOVR, Half_N, Method, Parallel, with the
    // defaults shown; Method sits fourth here, where the frame-based modules take GeneID.
    auto a = bind("cxmatch", args, kw,
                  {req("OldChrom"), opt("XOVR", 0.7), opt("Half_N", false), opt("Method", 1), opt("Parallel", false)});
    const py::object& OldChrom = a[0];
    // Parallel is checked before anything else, so a bad Parallel raises even when Method or XOVR
    // is also invalid.
    const bool Parallel = parallel_flag(
        a[4], "error in cxmatch: Parallel must be None, True or False. (传入参数Parallel必须是None,True或者False。)");
    // the value Method holds: its comparisons are not asked
    py::object Method = a[3].is_none() ? py::object(py::int_(1)) : plain_number(a[3]);
    static const char* const kMethod = "error in cxmatch: Method must be 1 or 2. (传入参数Method必须是1或者2。)";
    // A None Method has already become 1; any other value gets past this line only if it compares
    // equal to 1 or 2, and the same message is raised again below if int_equals rejects it.
    if (!compare(Method, 1, Py_EQ) && !compare(Method, 2, Py_EQ)) fail(kMethod);
    const permhost::Population pop = permhost::population("cxmatch", OldChrom, Parallel);
    const cx::Pairing p = cx::pairing("cxmatch", a[2]);
    // A population too small for the pairing comes back in its converted form before XOVR is read,
    // so an out-of-range XOVR raises nothing in that case.
    if (permhost::too_small(pop, p)) return pop.converted;
    // Unlike cxorder, this call passes NanRate::is_default as the rate option.
    const double pc = cx::checked_rate(a[1], 0.7, "error in cxmatch: XOVR must be in [0,1]. (交叉概率XOVR必须在[0, 1]之间。)",
                                       cx::NanRate::is_default);
    // randDelta is drawn before the second, int_equals check on Method.
    const int randDelta = rand_delta();

    // the method an int names by its own value, whatever its == answered
    const bool two_point = int_equals(Method, 1);
    if (!two_point && !int_equals(Method, 2)) fail(kMethod);
    auto NewChrom = permhost::result(pop, p);
    // The kernels read pop.rows, the int32 rows that population built, not OldChrom itself.
    const int32_t* src = pop.rows.data();
    // Global mode writes clamp_rows(p, Nind) children and passes no pc; the pairwise kernels get
    // pc and are picked by first_only and by two_point, choosing between the _cxmatch and
    // _cxumatch families.
    if (p.global)
        (two_point ? _cxmatch_gb : _cxumatch_gb)(src, pop.Nind, pop.Lind, pop.Lb, pop.Ub, data(NewChrom),
                                                 cx::clamp_rows(p, pop.Nind), randDelta, Parallel, interpreter_stop());
    else
        (p.first_only ? (two_point ? _cxmatch_half : _cxumatch_half) : (two_point ? _cxmatch : _cxumatch))(
            src, pop.Nind, pop.Lind, pop.Lb, pop.Ub, data(NewChrom), pc, randDelta, Parallel, interpreter_stop());
    return std::move(NewChrom);
}

MVX_MODULE(cxmatch, m) {
    mvx::def(m, "cxmatch", &cxmatch, kDoc);
}
