// mixray: line recombination, one factor per child.
#include "common/vecchecks.hpp"
#include "crossover/kernels/mixray.hpp"
#include "crossover/recomb.hpp"

namespace py = pybind11;

// Help text built from the same recomb.hpp macros as mixmid, with "重组" as the kind word. It
// differs in the description and in the Alpha entry, which here is a vector with one factor per
// individual.
static const char* const kDoc =
    "mixray : function - 线性重组(Line recombination)\n"
    "\n"
    "描述:\n"
    "    线性重组: 子代 = OldChrom1 + a * (OldChrom2 - OldChrom1), 其中OldChrom1为第一个父代,\n"
    "    OldChrom2为第二个父代, a为重组因子, 取值在[-0.25, 1.25)之间;\n"
    "    随机生成时, 每个参与重组的个体的a各不相同, 同一个子代的所有基因使用同一个a。\n"
    MVX_RECOMB_DOC_PAIRING("重组")
    "    都可以来自种群中任意的染色体, 此时RecOpt不起作用, Half_N大于Nind时取Nind。\n"
    "    参考文献: H. Muhlenbein, D. Schlierkamp-Voosen. Predictive Models for the Breeder\n"
    "    Genetic Algorithm I. Continuous Parameter Optimization. Evolutionary Computation,\n"
    "    1993, 1(1): 25-49.\n"
    "\n"
    MVX_RECOMB_DOC_SYNTAX("mixray", "RecOpt", "Alpha")
    "\n"
    MVX_RECOMB_DOC_INPUTS("RecOpt   ", "RecOpt", "重组概率(recombination rate)", "重组")
    "    Alpha    : float | array - 重组因子, 缺省或为None时随机生成。\n"
    "               为float时: 所有子代都使用这个重组因子;\n"
    "               为一维数组时: 每个个体对应一个重组因子, 长度等于种群个体数;\n"
    "               取值都在[-0.25, 1.25)之间。\n"
    MVX_RECOMB_DOC_END("重组");

static const char* const kParallelMsg =
    "error in mixray: Parallel must be None, True or False. (传入参数Parallel必须是None, True或者False。)";
static const char* const kRateMsg = "error in mixray: RecOpt must be in [0,1]. (重组概率RecOpt必须在[0, 1]之间。)";
// Shared by three of the five message slots of the Alpha rule, as in mixmid.
static const char* const kAlphaIllegal = "error in mixray: Alpha illegal. (输入参数Alpha不合法，详见mixray帮助文档。)";
// alpha_matrix false makes an array Alpha a vector of Nind factors, one per child. one_row_self
// false makes a one-row population come back as a copy. All nine kernels are mixray's own, in the
// LineKernels order: full, half, their array and scalar forms, then global, global scalar and
// global array.
static const mvx::recomb::LineOperator kOperator{
    "mixray",
    kParallelMsg,
    kRateMsg,
    {"error in mixray: The value of Alpha is illegal. (输入参数Alpha的值不合法，详见mixray帮助文档。)", kAlphaIllegal,
     kAlphaIllegal,
     "error in mixray: Some elements of Alpha are illegal. (输入参数Alpha的数据不合法，详见mixray帮助文档。)",
     kAlphaIllegal, mvx::scalar_outside_factors, mvx::check_factors},
    /*alpha_matrix=*/false,
    /*one_row_self=*/false,
    {mvx::_mixray, mvx::_mixray_half, mvx::_mixray_array, mvx::_mixray_half_array, mvx::_mixray_scalar,
     mvx::_mixray_half_scalar, mvx::_mixray_gb, mvx::_mixray_scalar_gb, mvx::_mixray_array_gb}};

// Same call path as mixmid. Only kOperator differs, so argument order, defaults and pairing rules
// match.
static py::object mixray(py::args args, py::kwargs kw) { return mvx::recomb::call(kOperator, args, kw); }

MVX_MODULE(mixray, m) {
    mvx::def(m, "mixray", &mixray, kDoc);
}
