// mixmid: intermediate recombination, one factor per gene.
#include "common/vecchecks.hpp"
#include "crossover/kernels/mixmid.hpp"
#include "crossover/kernels/mixray.hpp"
#include "host/cxframe.hpp"
#include "host/realpop.hpp"
#include "host/vecarg.hpp"

namespace py = pybind11;

static const char* const kDoc =
    "mixmid : function - 中间重组(Intermediate recombination)\n"
    "\n"
    "描述:\n"
    "    中间重组: New = OldChrom1 + a * (OldChrom2 - OldChrom1), 其中OldChrom1为第一个父代,\n"
    "    OldChrom2为第二个父代, a为重组因子, 每个子代的每个基因都有各自的a。\n"
    "    配对规则: 当Half_N为bool类型时, 种群的前一半个体依次与后一半个体配对重组\n"
    MVX_CX_DOC_PAIRING_HALVES
    "    返回Nind//2个个体(整除)。当Half_N为大于0的int时进行全局重组: 子代个体的每个基因\n"
    "    都可以来自种群中任意的染色体, Half_N大于种群个体数时取种群个体数, 此时RecOpt不起作用。\n"
    "    参考文献: H. Muhlenbein, D. Schlierkamp-Voosen. Predictive Models for the Breeder\n"
    "    Genetic Algorithm I. Continuous Parameter Optimization. Evolutionary Computation,\n"
    "    1993, 1(1): 25-49.\n"
    "\n"
    "语法:\n"
    "    NewChrom = mixmid(OldChrom)\n"
    "    NewChrom = mixmid(OldChrom, RecOpt)\n"
    "    NewChrom = mixmid(OldChrom, RecOpt, Half_N)\n"
    "    NewChrom = mixmid(OldChrom, RecOpt, Half_N, Alpha)\n"
    "    NewChrom = mixmid(OldChrom, RecOpt, Half_N, Alpha, Parallel)\n"
    "\n"
    "输入参数:\n"
    "    OldChrom : array - 种群染色体矩阵(每行一个个体, 每列一个基因)。\n"
    "    RecOpt   : float - 重组概率(recombination rate), 取值在[0, 1]之间, 缺省或为None时为0.7。\n"
    MVX_CX_DOC_INPUT_HALF_N_BOOL
    "               为大于0的int时: 表示进行全局重组, 其值为返回的子代个数,\n"
    "               超过种群个体数时取种群个体数; 全局重组时RecOpt不起作用。\n"
    "    Alpha    : float | array - 重组因子, 缺省或为None时为随机生成的矩阵。\n"
    "               为float时: 所有重组因子都取这个值;\n"
    "               为矩阵时: 形状与OldChrom相同, 每行是对应个体各基因的重组因子;\n"
    "               取值都在[-0.25, 1.25)之间。\n"
    MVX_CX_DOC_INPUT_PARALLEL
    "\n"
    "输出参数:\n"
    "    NewChrom : array - 重组后得到的新种群染色体矩阵。\n"
    "\n"
    MVX_CX_DOC_VERSION;

static const char* const kParallelMsg =
    "error in mixmid: Parallel must be None, True or False. (传入参数Parallel必须是None, True或者False。)";
static const char* const kRateMsg = "error in mixmid: RecOpt must be in [0,1]. (重组概率RecOpt必须在[0, 1]之间。)";
static const char* const kAlphaIllegal = "error in mixmid: Alpha illegal. (输入参数Alpha不合法，详见mixmid帮助文档。)";
static const mvx::VecRule<double> kAlpha{
    "error in mixmid: The value of Alpha is illegal. (输入参数Alpha的值不合法，详见mixmid帮助文档。)",
    kAlphaIllegal,
    kAlphaIllegal,
    "error in mixmid: Some elements of Alpha are illegal. (输入参数Alpha的数据不合法，详见mixmid帮助文档。)",
    kAlphaIllegal,
    mvx::scalar_outside_factors,
    mvx::check_factors};

static py::object mixmid(py::args args, py::kwargs kw) {
    auto a = mvx::bind("mixmid", args, kw,
                       {mvx::req("OldChrom"), mvx::opt("RecOpt", 0.7), mvx::opt("Half_N", false), mvx::opt("Alpha"),
                        mvx::opt("Parallel", false)});
    const bool Parallel = mvx::parallel_flag(a[4], kParallelMsg);
    const mvx::PopShape s = mvx::pop_shape(a[0]);
    if (s.Nind == 1) return a[0];
    const py::object rate = mvx::cx::checked_rate(a[1], 0.7, kRateMsg);
    const mvx::cx::Pairing p = mvx::cx::pairing("mixmid", a[2]);
    const mvx::VecArg<double> alpha = mvx::vec_form(a[3], {s.Nind, s.Lind}, kAlpha);
    const double pc = mvx::cx::rate_value(rate);
    const int randDelta = mvx::rand_delta();
    const py::array_t<double> pop = mvx::f64_population(a[0], s, "mixmid");

    const int rows = mvx::cx::clamp_rows(p, s.Nind);
    py::array_t<double> out = mvx::empty<double>(rows, s.Lind);
    const double* src = pop.data();
    double* dst = mvx::data(out);
    const int Nind = s.Nind, Lind = s.Lind;
    using K = mvx::VecArg<double>;
    if (p.global) {
        if (alpha.kind == K::None) mvx::_mixmid_gb(src, Nind, Lind, dst, rows, randDelta, Parallel);
        else if (alpha.kind == K::Scalar) mvx::_mixmid_scalar_gb(src, Nind, Lind, dst, rows, randDelta, Parallel, alpha.scalar);
        else mvx::_mixmid_array_gb(src, Nind, Lind, dst, rows, alpha.array.data(), randDelta, Parallel);
    } else if (p.first_only) {
        if (alpha.kind == K::None) mvx::_mixmid_half(src, Nind, Lind, dst, randDelta, Parallel, pc);
        else if (alpha.kind == K::Scalar) mvx::_mixray_half_scalar(src, Nind, Lind, dst, randDelta, Parallel, pc, alpha.scalar);
        else mvx::_mixmid_half_array(src, Nind, Lind, dst, alpha.array.data(), randDelta, Parallel, pc);
    } else {
        if (alpha.kind == K::None) mvx::_mixmid(src, Nind, Lind, dst, randDelta, Parallel, pc);
        else if (alpha.kind == K::Scalar) mvx::_mixray_scalar(src, Nind, Lind, dst, randDelta, Parallel, pc, alpha.scalar);
        else mvx::_mixmid_array(src, Nind, Lind, dst, alpha.array.data(), randDelta, Parallel, pc);
    }
    return std::move(out);
}

PYBIND11_MODULE(mixmid, m) {
    mvx::import_numpy();
    mvx::def(m, "mixmid", &mixmid, kDoc);
}
