// mixpick: discrete recombination, the crossover frame bound to the discrete
// recombination kernels.
#include "_cxframe.hpp"
#include "_mixpick.hpp"

namespace py = pybind11;

// The help text handed to def with the function; its last line matches MVX_DOC_VERSION.
static const char* const kDoc =
    "mixpick : function - 离散重组(Discrete recombination)\n"
    "\n"
    "描述:\n"
    "    离散重组: 子代的每个基因逐一从两个父代中的一个获得: 以重组概率RecOpt取另一个父代\n"
    "    在该位置上的基因, 否则保留自身父代的基因; 同一对父代的两个子代各自独立地决定。\n"
    "    返回重组后得到的新种群染色体矩阵。\n"
    "    OldChrom也可以是一个列表, 其中每个元素是一个种群染色体矩阵, 对应多染色体个体的\n"
    "    一条染色体, 例如 [Chrom1, Chrom2] 表示每个个体由Chrom1和Chrom2中的同一行共同组成。\n"
    "    此时重组以整条染色体为单位进行: 子代的每条染色体整条取自某一个父代。\n"
    "    配对规则: 当Half_N为bool类型时, 种群的前一半个体依次与后一半个体配对重组\n"
    "    (第i个与第i + Nind//2个), 个体数为奇数时最后一个个体不参与配对;\n"
    "    Half_N为False时返回的种群个体数与输入相同, 为True时只保留每对的第一个子代,\n"
    "    返回Nind//2个个体(整除)。当Half_N为大于0的int时进行全局重组: 子代个体的每个基因\n"
    "    (或每组基因)都取自从整个种群中随机选取的一个个体, 其效果相当于均匀交叉。\n"
    "    参考文献: H. Muhlenbein, D. Schlierkamp-Voosen. Predictive Models for the Breeder\n"
    "    Genetic Algorithm I. Continuous Parameter Optimization. Evolutionary Computation,\n"
    "    1993, 1(1): 25-49.\n"
    "\n"
    "语法:\n"
    "    NewChrom = mixpick(OldChrom)\n"
    "    NewChrom = mixpick(OldChrom, RecOpt)\n"
    "    NewChrom = mixpick(OldChrom, RecOpt, Half_N)\n"
    "    NewChrom = mixpick(OldChrom, RecOpt, Half_N, GeneID)\n"
    "    NewChrom = mixpick(OldChrom, RecOpt, Half_N, GeneID, Parallel)\n"
    "\n"
    "输入参数:\n"
    "    OldChrom : array | list - 种群染色体矩阵(每行一个个体, 每列一个基因),\n"
    "                             或由多个种群染色体矩阵组成的列表OldChroms。\n"
    "                             注意: 列表中的矩阵不作合法性检查, 且列表形式不使用GeneID。\n"
    "    RecOpt   : float - 重组概率(recombination rate), 即子代的每个基因取自另一个父代的概率,\n"
    "               取值在[0, 1]之间, 缺省或为None时为0.5。\n"
    "    Half_N   : bool | int - 缺省或为None时为False。\n"
    "               为bool时: False表示每对父代保留两个子代, True表示只保留第一个子代;\n"
    "               为大于0的int时: 表示进行全局重组, 其值为返回的子代个数,\n"
    "               超过种群个体数时取种群个体数; 全局重组时RecOpt不起作用。\n"
    "    GeneID   : array - 基因分组标记(gene ID), 缺省或为None时不分组。\n"
    "               一维数组, 每个基因对应一个标记, 标记相同的基因构成一组, 重组时整组取自同一个父代。\n"
    "               例如8个基因分为3组: GeneID = np.array([1, 1, 1, 2, 2, 3, 3, 3])。\n"
    "    Parallel : bool - 是否采用并行计算的随机数方案, 缺省或为None时为False。\n"
    "\n"
    "输出参数:\n"
    "    NewChrom  : array - 重组后得到的新种群染色体矩阵。\n"
    "    NewChroms : list  - OldChrom为列表时, 重组后得到的新种群染色体矩阵列表。\n"
    "\n"
    "Core version: 2.7";

// The frame's settings for this operator: its name, the name and default (0.5) of the rate
// argument, the out-of-range RecOpt and bad-Parallel messages, then two tables of six kernels, the
// first named for float64 populations and the second for int32. Each int32 kernel sits at the same
// position as its float64 counterpart (plain, half, geneId, geneId_half, gb, geneId_gb), so a
// change to one table must keep that pairing in the other.
static const mvx::cx::Frame kFrame{
    "mixpick",
    "RecOpt",
    0.5,
    "error in mixpick: RecOpt must be in [0,1]. (重组概率RecOpt必须在[0, 1]之间。)",
    "error in mixpick: Parallel must be None, True or False. (传入参数Parallel必须是None, True或者False。)",
    {mvx::_mixpick_double, mvx::_mixpick_half_double, mvx::_mixpick_geneId_double,
     mvx::_mixpick_geneId_half_double, mvx::_mixpick_double_gb, mvx::_mixpick_geneId_double_gb},
    {mvx::_mixpick_int, mvx::_mixpick_half_int, mvx::_mixpick_geneId_int, mvx::_mixpick_geneId_half_int,
     mvx::_mixpick_int_gb, mvx::_mixpick_geneId_int_gb}};

// Binding, checking and dispatch all happen in cx::crossover with kFrame; this wrapper only passes
// the positional and keyword arguments on unchanged.
static py::object mixpick(py::args args, py::kwargs kw) { return mvx::cx::crossover(kFrame, args, kw); }

PYBIND11_MODULE(mixpick, m) {
    // numpy is imported when the module loads, before the function is registered and can be
    // called.
    mvx::import_numpy();
    mvx::def(m, "mixpick", &mixpick, kDoc);
}
