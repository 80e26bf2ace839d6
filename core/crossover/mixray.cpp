// mixray: line recombination, one factor per child.
#include "common/vecchecks.hpp"
#include "crossover/kernels/mixray.hpp"
#include "host/cxframe.hpp"
#include "host/realpop.hpp"
#include "host/vecarg.hpp"

namespace py = pybind11;

static const char* const kDoc =
    "mixray : function - 线性重组(Line recombination)\n"
    "\n"
    "描述:\n"
    "    线性重组: 子代 = OldChrom1 + a * (OldChrom2 - OldChrom1), 其中OldChrom1为第一个父代,\n"
    "    OldChrom2为第二个父代, a为重组因子, 取值在[-0.25, 1.25)之间;\n"
    "    随机生成时, 每个参与重组的个体的a各不相同, 同一个子代的所有基因使用同一个a。\n"
    "    配对规则: 当Half_N为bool类型时, 种群的前一半个体依次与后一半个体配对重组\n"
    MVX_CX_DOC_PAIRING_HALVES
    "    返回Nind//2个个体(整除)。当Half_N为大于0的int时进行全局重组: 子代个体的每个基因\n"
    "    都可以来自种群中任意的染色体, 此时RecOpt不起作用, Half_N大于Nind时取Nind。\n"
    "    参考文献: H. Muhlenbein, D. Schlierkamp-Voosen. Predictive Models for the Breeder\n"
    "    Genetic Algorithm I. Continuous Parameter Optimization. Evolutionary Computation,\n"
    "    1993, 1(1): 25-49.\n"
    "\n"
    "语法:\n"
    "    NewChrom = mixray(OldChrom)\n"
    "    NewChrom = mixray(OldChrom, RecOpt)\n"
    "    NewChrom = mixray(OldChrom, RecOpt, Half_N)\n"
    "    NewChrom = mixray(OldChrom, RecOpt, Half_N, Alpha)\n"
    "    NewChrom = mixray(OldChrom, RecOpt, Half_N, Alpha, Parallel)\n"
    "\n"
    "输入参数:\n"
    "    OldChrom : array - 种群染色体矩阵(每行一个个体, 每列一个基因)。\n"
    "    RecOpt   : float - 重组概率(recombination rate), 取值在[0, 1]之间, 缺省或为None时为0.7。\n"
    MVX_CX_DOC_INPUT_HALF_N_BOOL
    "               为大于0的int时: 表示进行全局重组, 其值为返回的子代个数,\n"
    "               超过种群个体数时取种群个体数; 全局重组时RecOpt不起作用。\n"
    "    Alpha    : float | array - 重组因子, 缺省或为None时随机生成。\n"
    "               为float时: 所有子代都使用这个重组因子;\n"
    "               为一维数组时: 每个个体对应一个重组因子, 长度等于种群个体数;\n"
    "               取值都在[-0.25, 1.25)之间。\n"
    MVX_CX_DOC_INPUT_PARALLEL
    "\n"
    "输出参数:\n"
    "    NewChrom : array - 重组后得到的新种群染色体矩阵。\n"
    "\n"
    MVX_CX_DOC_VERSION;

static const char* const kParallelMsg =
    "error in mixray: Parallel must be None, True or False. (传入参数Parallel必须是None, True或者False。)";
static const char* const kRateMsg = "error in mixray: RecOpt must be in [0,1]. (重组概率RecOpt必须在[0, 1]之间。)";
static const char* const kAlphaIllegal = "error in mixray: Alpha illegal. (输入参数Alpha不合法，详见mixray帮助文档。)";
static const mvx::VecRule<double> kAlpha{
    "error in mixray: The value of Alpha is illegal. (输入参数Alpha的值不合法，详见mixray帮助文档。)",
    kAlphaIllegal,
    kAlphaIllegal,
    "error in mixray: Some elements of Alpha are illegal. (输入参数Alpha的数据不合法，详见mixray帮助文档。)",
    kAlphaIllegal,
    mvx::scalar_outside_factors,
    mvx::check_factors};

static py::object mixray(py::args args, py::kwargs kw) {
    auto a = mvx::bind("mixray", args, kw,
                       {mvx::req("OldChrom"), mvx::opt("RecOpt", 0.7), mvx::opt("Half_N", false), mvx::opt("Alpha"),
                        mvx::opt("Parallel", false)});
    const bool Parallel = mvx::parallel_flag(a[4], kParallelMsg);
    const mvx::PopShape s = mvx::pop_shape(a[0]);
    if (s.Nind == 1) return a[0].attr("copy")();
    const py::object rate = mvx::cx::checked_rate(a[1], 0.7, kRateMsg);
    const mvx::cx::Pairing p = mvx::cx::pairing("mixray", a[2]);
    const mvx::VecArg<double> alpha = mvx::vec_form(a[3], {s.Nind}, kAlpha);
    const double pc = mvx::cx::rate_value(rate);
    const int randDelta = mvx::rand_delta();
    const py::array_t<double> pop = mvx::f64_population(a[0], s, "mixray");

    const int rows = mvx::cx::clamp_rows(p, s.Nind);
    py::array_t<double> out = mvx::empty<double>(rows, s.Lind);
    const double* src = pop.data();
    double* dst = mvx::data(out);
    const int Nind = s.Nind, Lind = s.Lind;
    using K = mvx::VecArg<double>;
    if (p.global) {
        if (alpha.kind == K::None) mvx::_mixray_gb(src, Nind, Lind, dst, rows, randDelta, Parallel);
        else if (alpha.kind == K::Scalar) mvx::_mixray_scalar_gb(src, Nind, Lind, dst, rows, randDelta, Parallel, alpha.scalar);
        else mvx::_mixray_array_gb(src, Nind, Lind, dst, rows, alpha.array.data(), randDelta, Parallel);
    } else if (p.first_only) {
        if (alpha.kind == K::None) mvx::_mixray_half(src, Nind, Lind, dst, randDelta, Parallel, pc);
        else if (alpha.kind == K::Scalar) mvx::_mixray_half_scalar(src, Nind, Lind, dst, randDelta, Parallel, pc, alpha.scalar);
        else mvx::_mixray_half_array(src, Nind, Lind, dst, alpha.array.data(), randDelta, Parallel, pc);
    } else {
        if (alpha.kind == K::None) mvx::_mixray(src, Nind, Lind, dst, randDelta, Parallel, pc);
        else if (alpha.kind == K::Scalar) mvx::_mixray_scalar(src, Nind, Lind, dst, randDelta, Parallel, pc, alpha.scalar);
        else mvx::_mixray_array(src, Nind, Lind, dst, alpha.array.data(), randDelta, Parallel, pc);
    }
    return std::move(out);
}

PYBIND11_MODULE(mixray, m) {
    mvx::import_numpy();
    mvx::def(m, "mixray", &mixray, kDoc);
}
