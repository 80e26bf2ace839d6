// mixmid: intermediate recombination, one factor per gene.
#include "common/vecchecks.hpp"
#include "crossover/kernels/mixmid.hpp"
#include "crossover/kernels/mixray.hpp"
#include "crossover/recomb.hpp"

namespace py = pybind11;

// Help text for the Python function. The shared passages come from the recomb.hpp macros, with
// "重组" passed as the kind word in each. Only the Alpha entry and the reference are written out
// here.
static const char* const kDoc =
    "mixmid : function - 中间重组(Intermediate recombination)\n"
    "\n"
    "描述:\n"
    "    中间重组: New = OldChrom1 + a * (OldChrom2 - OldChrom1), 其中OldChrom1为第一个父代,\n"
    "    OldChrom2为第二个父代, a为重组因子, 每个子代的每个基因都有各自的a。\n"
    MVX_RECOMB_DOC_PAIRING("重组")
    "    都可以来自种群中任意的染色体, Half_N大于种群个体数时取种群个体数, 此时RecOpt不起作用。\n"
    "    参考文献: H. Muhlenbein, D. Schlierkamp-Voosen. Predictive Models for the Breeder\n"
    "    Genetic Algorithm I. Continuous Parameter Optimization. Evolutionary Computation,\n"
    "    1993, 1(1): 25-49.\n"
    "\n"
    MVX_RECOMB_DOC_SYNTAX("mixmid", "RecOpt", "Alpha")
    "\n"
    MVX_RECOMB_DOC_INPUTS("RecOpt   ", "RecOpt", "重组概率(recombination rate)", "重组")
    "    Alpha    : float | array - 重组因子, 缺省或为None时为随机生成的矩阵。\n"
    "               为float时: 所有重组因子都取这个值;\n"
    "               为矩阵时: 形状与OldChrom相同, 每行是对应个体各基因的重组因子;\n"
    "               取值都在[-0.25, 1.25)之间。\n"
    MVX_RECOMB_DOC_END("重组");

static const char* const kParallelMsg =
    "error in mixmid: Parallel must be None, True or False. (传入参数Parallel必须是None, True或者False。)";
static const char* const kRateMsg = "error in mixmid: RecOpt must be in [0,1]. (重组概率RecOpt必须在[0, 1]之间。)";
// One message that fills three of the five message slots of the Alpha rule below, so those three
// failures read alike.
static const char* const kAlphaIllegal = "error in mixmid: Alpha illegal. (输入参数Alpha不合法，详见mixmid帮助文档。)";
// The description that recomb::call walks. alpha_matrix true makes an array Alpha an Nind x Lind
// matrix, one factor per gene. one_row_self true returns a one-row population as the given object,
// not a copy. The two pairwise scalar kernels are mixray's, since one factor shared by every gene
// gives the same child either way. The global scalar kernel stays mixmid's own.
static const mvx::recomb::LineOperator kOperator{
    "mixmid",
    kParallelMsg,
    kRateMsg,
    {"error in mixmid: The value of Alpha is illegal. (输入参数Alpha的值不合法，详见mixmid帮助文档。)", kAlphaIllegal,
     kAlphaIllegal,
     "error in mixmid: Some elements of Alpha are illegal. (输入参数Alpha的数据不合法，详见mixmid帮助文档。)",
     kAlphaIllegal, mvx::scalar_outside_factors, mvx::check_factors},
    /*alpha_matrix=*/true,
    /*one_row_self=*/true,
    {mvx::_mixmid, mvx::_mixmid_half, mvx::_mixmid_array, mvx::_mixmid_half_array, mvx::_mixray_scalar,
     mvx::_mixray_half_scalar, mvx::_mixmid_gb, mvx::_mixmid_scalar_gb, mvx::_mixmid_array_gb}};

// Every positional and keyword argument goes to recomb::call, which binds OldChrom, RecOpt,
// Half_N, Alpha and Parallel in that order.
static py::object mixmid(py::args args, py::kwargs kw) { return mvx::recomb::call(kOperator, args, kw); }

MVX_MODULE(mixmid, m) {
    // Registers the function under the module's own name, with kDoc as its help text.
    mvx::def(m, "mixmid", &mixmid, kDoc);
}
