// mixsimbin: simulated binary crossover.
#include "common/vecchecks.hpp"
#include "crossover/kernels/mixsimbin.hpp"
#include "crossover/recomb.hpp"

namespace py = pybind11;

// Help text. The kind word is "交叉" and the rate is named XOVR, so the shared input passage speaks
// of XOVR with a default of 0.7.
static const char* const kDoc =
    "mixsimbin : function - 模拟二进制交叉(Simulated Binary Crossover)\n"
    "\n"
    "描述:\n"
    "    模拟二进制交叉: 参与交叉的基因由两个父代的值产生两个围绕父代对称分布的子代,\n"
    "    两者与父代的距离由随机的扩展因子决定; 分布指数n越大, 子代越接近父代。\n"
    MVX_RECOMB_DOC_PAIRING("交叉")
    "    都可以来自种群中任意的个体, 返回Half_N个个体, Half_N大于种群个体数时取种群个体数,\n"
    "    此时XOVR不起作用。\n"
    "    参考文献: K. Deb, R. B. Agrawal. Simulated Binary Crossover for Continuous Search\n"
    "    Space. Complex Systems, 1995, 9(2): 115-148.\n"
    "\n"
    MVX_RECOMB_DOC_SYNTAX("mixsimbin", "XOVR", "n")
    "\n"
    MVX_RECOMB_DOC_INPUTS("XOVR     ", "XOVR", "交叉概率(crossover rate)", "交叉")
    "    n        : float | array - 分布指数(distribution index), 缺省或为None时为20。\n"
    "               为float时: 所有基因都使用这个不小于0的值;\n"
    "               为一维数组时: 每个基因对应一个不小于0的值, 长度等于染色体长度。\n"
    "               n越大, 子代越接近父代。\n"
    MVX_RECOMB_DOC_END("交叉");

static const char* const kParallelMsg =
    "error in mixsimbin: Parallel must be None, True or False. (传入参数Parallel必须是None, True或者False。)";
static const char* const kRateMsg = "error in mixsimbin: XOVR must be in [0,1]. (交叉概率XOVR必须在[0, 1]之间。)";
// The rule per_gene applies to n. A scalar below zero fails through scalar_below_zero, and an
// array passes through _checkA, which must be a 1-D vector of Lind values. The last entry supplies
// 20 for each gene index when n gives no values.
static const mvx::VecRule<double> kN{
    "error in mixsimbin: n must be or bigger than 0. (当输入参数n为一个数时，它必须不小于0。)",
    "error in mixsimbin: n must be a vector if n is an Numpy ndarray. (当n是Numpy ndarray类型时，n必须是一个一维数组。)",
    "error in mixsimbin: n must be a vector which length is equal the length of chromosome. "
    "(当n是Numpy ndarray一维数组时，长度必须等于染色体长度。)",
    "error in mixsimbin: Every element of n must be or bigger than 0 if n is an array. "
    "(当输入参数n是一个Numpy ndarray一维数组时，它的各个元素必须不小于0。)",
    "error in mixsimbin: The type of n must be int, float or Numpy ndarray. (输入参数n必须是float, int或者Numpy ndarray类型。)",
    mvx::scalar_below_zero,
    mvx::_checkA,
    [](Py_ssize_t) { return 20.0; }};

static py::object mixsimbin(py::args args, py::kwargs kw) {
    // The a[] indices below follow this order: OldChrom 0, XOVR 1, Half_N 2, n 3, Parallel 4.
    auto a = mvx::bind("mixsimbin", args, kw,
                       {mvx::req("OldChrom"), mvx::opt("XOVR", 0.7), mvx::opt("Half_N", false), mvx::opt("n", 20),
                        mvx::opt("Parallel", false)});
    // Parallel is checked before the shape, so a bad flag is reported even for a one-row
    // population.
    const bool Parallel = mvx::parallel_flag(a[4], kParallelMsg);
    const mvx::PopShape s = mvx::pop_shape(a[0]);
    // A single individual has no partner, so a copy of it comes back at once. XOVR, Half_N and n
    // are not checked on this path.
    if (s.Nind == 1) return mvx::call(mvx::as_it_is(a[0], s, "mixsimbin").attr("copy"));
    // The rate must lie in [0, 1]; 0.7 is used when it is None.
    const double pc = mvx::cx::checked_rate(a[1], 0.7, kRateMsg);
    const mvx::cx::Pairing p = mvx::cx::pairing("mixsimbin", a[2]);
    // n becomes a float64 vector of Lind values under kN, whether it arrives as a scalar or an
    // array.
    const mvx::array_t<double> n = mvx::per_gene(a[3], s.Lind, kN);
    // Draws the seed, converts the population and allocates the result, with its row count set by
    // the pairing.
    mvx::recomb::Run run = mvx::recomb::start("mixsimbin", a[0], s, p, pc);
    // Picks the global, first-child or full kernel from the pairing. XOVR reaches only the two
    // pairwise kernels.
    mvx::recomb::run_per_gene(run, n, Parallel, mvx::_mixsimbin, mvx::_mixsimbin_half, mvx::_mixsimbin_gb);
    // The result has clamp_rows(p, Nind) rows, each written by the kernel.
    return std::move(run.out);
}

MVX_MODULE(mixsimbin, m) {
    mvx::def(m, "mixsimbin", &mixsimbin, kDoc);
}
