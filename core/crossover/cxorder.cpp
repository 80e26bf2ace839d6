// cxorder: order crossover of permutation populations.
#include "host/permframe.hpp"
#include "crossover/kernels/cxorder.hpp"

namespace py = pybind11;

// clang-format off
static const char* const kDoc =
    "cxorder : function - 顺序交叉(Order crossover: OX)\n"
    "\n"
    "描述:\n"
    "    顺序交叉: 子代保留自身父代在两个随机交叉点之间(含交叉点)的基因, 其余位置从左到右\n"
    "    依次填入另一个父代中不在该片段内的基因, 保持它们在该父代中的先后顺序,\n"
    "    因此子代中不会出现重复的值。\n"
    "    配对规则: 当Half_N为bool类型时, 种群的前一半个体依次与后一半个体配对交叉,\n"
    "    个体数为奇数时最后一个个体不参与交叉; Half_N为False时返回的种群个体数与输入\n"
    "    相同, 为True时只保留每对的第一个子代, 返回floor(Nind / 2)个个体。\n"
    "    当Half_N为大于0的int时进行全局交叉: 每个子代个体由随机选取的两个不同父代个体\n"
    "    交叉得到, 返回Half_N个个体(大于种群规模时取种群规模), 此时XOVR不起作用。\n"
    "\n"
    "语法:\n"
    "    NewChrom = cxorder(OldChrom)\n"
    "    NewChrom = cxorder(OldChrom, XOVR)\n"
    "    NewChrom = cxorder(OldChrom, XOVR, Half_N)\n"
    "    NewChrom = cxorder(OldChrom, XOVR, Half_N, Parallel)\n"
    "    NewChrom = cxorder(OldChrom, XOVR, Half_N, Parallel, params4)\n"
    "\n"
    "输入参数:\n"
    "    OldChrom : array - 排列编码的种群染色体矩阵, 每一行对应一个个体, 每一列对应一个基因。\n"
    "    XOVR     : float - 交叉概率, 取值在[0, 1]之间, 缺省或为None时为0.7。\n"
    "    Half_N   : bool | int - 缺省或为None时为False。\n"
    "    Parallel : bool - 是否采用并行计算的随机数方案, 缺省或为None时为False。\n"
    "    params4  : 占位参数, 为与同类算子的调用格式保持一致而设, 不起作用。\n"
    "\n"
    "输出参数:\n"
    "    NewChrom : array - 交叉后得到的新种群染色体矩阵(int32)。\n"
    "\n"
    "参考文献:\n"
    "    L. Davis, Applying adaptive algorithms to epistatic domains,\n"
    "    Proc. 9th International Joint Conference on Artificial Intelligence, 1985.\n"
    "\n"
    MVX_DOC_VERSION;
// clang-format on

static py::object cxorder(py::args args, py::kwargs kw) {
    using namespace mvx;
    // Positions in a follow this list, so Parallel is a[3] here, where cxmatch reads it from a[4].
    auto a = bind("cxorder", args, kw,
                  {req("OldChrom"), opt("XOVR", 0.7), opt("Half_N", false), opt("Parallel", false), opt("params4")});
    // Parallel is validated first, before the population, Half_N and XOVR.
    const bool Parallel = parallel_flag(
        a[3], "error in cxorder: Parallel must be None, True or False. (传入参数Parallel必须是None,True或者False。)");
    const permhost::Population pop = permhost::population("cxorder", a[0], Parallel);
    const cx::Pairing p = cx::pairing("cxorder", a[2]);
    // Returns the converted population unchanged when it is too small for the pairing; this
    // happens before XOVR is checked and before randDelta is drawn.
    if (permhost::too_small(pop, p)) return pop.converted;
    // The default is 0.7, and no NanRate option is passed, unlike in cxmatch.
    const double pc =
        cx::checked_rate(a[1], 0.7, "error in cxorder: XOVR must be in [0,1]. (交叉概率XOVR必须在[0, 1]之间。)");
    // Drawn only after every argument check has passed.
    const int randDelta = rand_delta();

    // Allocated before the kernel runs; the kernel fills it through data(NewChrom).
    auto NewChrom = permhost::result(pop, p);
    // The kernels read the int32 rows that population built from OldChrom.
    const int32_t* src = pop.rows.data();
    // In global mode the kernel writes clamp_rows(p, Nind) rows and gets no pc, matching the help
    // text's note that XOVR has no effect there. Otherwise first_only picks _cxorder_half, which
    // keeps only the first child of each pair, over _cxorder.
    if (p.global)
        _cxorder_gb(src, pop.Nind, pop.Lind, pop.Lb, pop.Ub, data(NewChrom), cx::clamp_rows(p, pop.Nind), randDelta,
                    Parallel, interpreter_stop());
    else
        (p.first_only ? _cxorder_half : _cxorder)(src, pop.Nind, pop.Lind, pop.Lb, pop.Ub, data(NewChrom), pc,
                                                  randDelta, Parallel, interpreter_stop());
    return std::move(NewChrom);
}

MVX_MODULE(cxorder, m) {
    mvx::def(m, "cxorder", &cxorder, kDoc);
}
