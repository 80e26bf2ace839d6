// mixpick: discrete recombination, the crossover frame bound to the discrete
// recombination kernels.
#include "crossover/cxframe.hpp"
#include "crossover/kernels/mixpick.hpp"

namespace py = pybind11;

// clang-format off
static const char* const kDoc =
    "mixpick : function - 离散重组(Discrete recombination)\n"
    "\n"
    "描述:\n"
    "    离散重组: 子代的每个基因逐一从两个父代中的一个获得: 以重组概率RecOpt取另一个父代\n"
    "    在该位置上的基因, 否则保留自身父代的基因; 同一对父代的两个子代各自独立地决定。\n"
    "    返回重组后得到的新种群染色体矩阵。\n"
    MVX_CX_DOC_LIST
    "    此时重组以整条染色体为单位进行: 子代的每条染色体整条取自某一个父代。\n"
    "    配对规则: 当Half_N为bool类型时, 种群的前一半个体依次与后一半个体配对重组\n"
    MVX_CX_DOC_PAIRING_HALVES
    "    返回Nind//2个个体(整除)。当Half_N为大于0的int时进行全局重组: 子代个体的每个基因\n"
    "    (或每组基因)都取自从整个种群中随机选取的一个个体, 其效果相当于均匀交叉。\n"
    "    参考文献: H. Muhlenbein, D. Schlierkamp-Voosen. Predictive Models for the Breeder\n"
    "    Genetic Algorithm I. Continuous Parameter Optimization. Evolutionary Computation,\n"
    "    1993, 1(1): 25-49.\n"
    "\n"
    MVX_CX_DOC_SYNTAX("mixpick", "RecOpt")
    "\n"
    MVX_CX_DOC_INPUT_OLDCHROM
    "    RecOpt   : float - 重组概率(recombination rate), 即子代的每个基因取自另一个父代的概率,\n"
    "               取值在[0, 1]之间, 缺省或为None时为0.5。\n"
    MVX_CX_DOC_INPUT_HALF_N_BOOL
    "               为大于0的int时: 表示进行全局重组, 其值为返回的子代个数,\n"
    "               超过种群个体数时取种群个体数; 全局重组时RecOpt不起作用。\n"
    MVX_CX_DOC_INPUT_GENEID("重组时整组取自同一个父代。\n")
    MVX_CX_DOC_INPUT_PARALLEL
    "\n"
    MVX_CX_DOC_OUTPUTS("重组后")
    "\n"
    MVX_DOC_VERSION;
// clang-format on

static const mvx::cx::Frame kFrame{
    "mixpick",
    "RecOpt",
    0.5,
    "error in mixpick: RecOpt must be in [0,1]. (重组概率RecOpt必须在[0, 1]之间。)",
    "error in mixpick: Parallel must be None, True or False. (传入参数Parallel必须是None, True或者False。)",
    {mvx::_mixpick_double, mvx::_mixpick_half_double, mvx::_mixpick_geneId_double, mvx::_mixpick_geneId_half_double,
     mvx::_mixpick_double_gb, mvx::_mixpick_geneId_double_gb},
    {mvx::_mixpick_int, mvx::_mixpick_half_int, mvx::_mixpick_geneId_int, mvx::_mixpick_geneId_half_int,
     mvx::_mixpick_int_gb, mvx::_mixpick_geneId_int_gb}};

// The whole body is cx::call over kFrame. kFrame names RecOpt as the rate, with 0.5 as its
// default, and holds two six-kernel sets, the _double ones then the _int ones. Each set is ordered
// as pairwise, first child only, GeneID pairwise, GeneID first child only, global and GeneID
// global.
static py::object mixpick(py::args args, py::kwargs kw) { return mvx::cx::call(kFrame, args, kw); }

MVX_MODULE(mixpick, m) {
    // Registers mixpick with kDoc as its help text. The module and the function share one name.
    mvx::def(m, "mixpick", &mixpick, kDoc);
}
