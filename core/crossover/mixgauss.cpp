// mixgauss: normal-distribution crossover.
#include "common/vecchecks.hpp"
#include "crossover/kernels/mixgauss.hpp"
#include "crossover/recomb.hpp"

namespace py = pybind11;

// Help text passed to mvx::def below; the MVX_RECOMB_DOC_* macros splice shared paragraphs on
// pairing, syntax, inputs and the ending into it.
static const char* const kDoc =
    "mixgauss : function - 正态分布交叉(Normal Distribution Crossover)\n"
    "\n"
    "描述:\n"
    "    正态分布交叉: 对每对参与交叉的父代, 每个基因以0.5的概率参与交叉, 参与交叉的基因\n"
    "    产生两个关于父代均值m对称的子代: m + D * t 和 m - D * t, 其中D为两个父代之差的一半,\n"
    "    t为标准正态分布随机数乘以该基因的开发参数A并随机取正负号。\n"
    MVX_RECOMB_DOC_PAIRING("交叉")
    "    都可以来自种群中任意的染色体, 返回Half_N个个体, Half_N大于种群个体数时取种群个体数,\n"
    "    此时XOVR不起作用。\n"
    "    参考文献: I. Ono, S. Kobayashi. A Real-coded Genetic Algorithm for Function\n"
    "    Optimization Using Unimodal Normal Distribution Crossover. Proceedings of the 7th\n"
    "    International Conference on Genetic Algorithms, 1997: 246-253.\n"
    "\n"
    MVX_RECOMB_DOC_SYNTAX("mixgauss", "XOVR", "A")
    "\n"
    MVX_RECOMB_DOC_INPUTS("XOVR     ", "XOVR", "交叉概率(crossover rate)", "交叉")
    "    A        : float | array - 开发参数(exploitation parameter), 缺省或为None时为1.4826。\n"
    "               为float时: 所有基因都使用这个不小于0的值;\n"
    "               为一维数组时: 每个基因对应一个不小于0的值, 长度等于染色体长度。\n"
    "               缺省值使开发概率为0.5(更精确的值为1.4826022185056018); A越大,\n"
    "               探索概率越大而开发概率越小, 两者之和为1; A取(0, 1.4826]时局部搜索能力更强。\n"
    MVX_RECOMB_DOC_END("交叉");

static const char* const kParallelMsg =
    "error in mixgauss: Parallel must be None, True or False. (传入参数Parallel必须是None,True或者False。)";
static const char* const kRateMsg = "error in mixgauss: XOVR must be in [0,1]. (交叉概率XOVR必须在[0, 1]之间。)";
// Rules for mvx::per_gene: messages for a negative scalar, a non-1-d array, a wrong length, a
// negative element and a wrong type, then the checks, and a callback returning 1.4826 for any
// index.
static const mvx::VecRule<double> kA{
    "error in mixgauss: A must be or bigger than 0. (当输入参数A为一个数时，它必须不小于0。)",
    "error in mixgauss: A must be a vector if A is an Numpy ndarray. (当A是Numpy ndarray类型时，A必须是一个一维数组。)",
    "error in mixgauss: A must be a vector which length is equal the length of chromosome. "
    "(当A是Numpy ndarray一维数组时，长度必须等于染色体长度。)",
    "error in mixgauss: Every element of A must be or bigger than 0 if A is an array. "
    "(当输入参数A是一个Numpy ndarray一维数组时，它的各个元素必须不小于0。)",
    "error in mixgauss: The type of A must be int, float or Numpy ndarray. (输入参数A必须是float, int或者Numpy ndarray类型。)",
    mvx::scalar_below_zero,
    mvx::_checkA,
    [](Py_ssize_t) { return 1.4826; }};

static py::object mixgauss(py::args args, py::kwargs kw) {
    // Arguments bind by position or keyword in this order, so a[0] is OldChrom through a[4]
    // Parallel.
    auto a = mvx::bind("mixgauss", args, kw,
                       {mvx::req("OldChrom"), mvx::opt("XOVR", 0.7), mvx::opt("Half_N", false), mvx::opt("A", 1.4826),
                        mvx::opt("Parallel")});
    // Parallel is checked before the row count, so a bad flag raises even for a population that
    // comes back unchanged.
    const bool Parallel = mvx::parallel_flag(a[4], kParallelMsg);
    // Fewer than two rows come back as they are; a 0-d array has no rows to count.
    const py::tuple shape(a[0].attr("shape"));
    if (shape.size() == 0) mvx::raise_need_more(0);
    // The test is Python's shape[0] < 2; a 1 x 5 array returns through as_it_is before XOVR,
    // Half_N or A are checked.
    if (mvx::compare(shape[0], 2, Py_LT)) return mvx::as_it_is(a[0], shape, "mixgauss");
    // At least two rows exist from here on; s supplies the Lind that A is sized to.
    const mvx::PopShape s = mvx::pop_shape(a[0]);
    const double pc = mvx::cx::checked_rate(a[1], 0.7, kRateMsg);
    const mvx::cx::Pairing p = mvx::cx::pairing("mixgauss", a[2]);
    // A always leaves as one double per gene, s.Lind long, whether a scalar or a vector came in.
    const mvx::array_t<double> A = mvx::per_gene(a[3], s.Lind, kA);
    mvx::recomb::Run run = mvx::recomb::start("mixgauss", a[0], s, p, pc);
    // Hands the per-gene A and the pairwise, first-child-only and global kernels to the run; its
    // filled output is returned.
    mvx::recomb::run_per_gene(run, A, Parallel, mvx::_mixgauss, mvx::_mixgauss_half, mvx::_mixgauss_gb);
    return std::move(run.out);
}

MVX_MODULE(mixgauss, m) {
    mvx::def(m, "mixgauss", &mixgauss, kDoc);
}
