// cxriffle: shuffle crossover, the crossover frame bound to the shuffle kernels.
#include "_cxframe.hpp"
#include "_cxriffle.hpp"

namespace py = pybind11;

// Unlike the recomb operators, this help text is written out in full. It covers the list form of
// OldChrom, the Half_N modes, the GeneID grouping and both outputs.
static const char* const kDoc =
    "cxriffle : function - 洗牌交叉(Shuffle crossover)\n"
    "\n"
    "描述:\n"
    "    洗牌交叉: 把基因位置随机打乱顺序, 在打乱后的顺序中随机选取一个切点,\n"
    "    交换切点之后的各位置上的基因(每个基因留在原来的位置上), 至少交换一个位置,\n"
    "    也至少保留一个位置; 返回交叉后得到的新种群染色体矩阵。\n"
    "    OldChrom也可以是一个列表, 其中每个元素是一个种群染色体矩阵, 对应多染色体个体的\n"
    "    一条染色体, 例如 [Chrom1, Chrom2] 表示每个个体由Chrom1和Chrom2中的同一行共同组成。\n"
    "    此时交叉以整条染色体为单位进行: 交换的是整条染色体, 而不是染色体片段。\n"
    "    配对规则: 当Half_N为bool类型时, 种群的前一半个体依次与后一半个体配对交叉\n"
    "    (第i个与第i + Nind//2个), 个体数为奇数时最后一个个体不参与配对;\n"
    "    Half_N为False时返回的种群个体数与输入相同, 为True时只保留每对的第一个子代,\n"
    "    返回Nind//2个个体(整除)。当Half_N为大于0的int时进行全局交叉: 每个子代个体\n"
    "    都可以从整个种群中随机选取两个不同的父代。\n"
    "\n"
    "语法:\n"
    "    NewChrom = cxriffle(OldChrom)\n"
    "    NewChrom = cxriffle(OldChrom, XOVR)\n"
    "    NewChrom = cxriffle(OldChrom, XOVR, Half_N)\n"
    "    NewChrom = cxriffle(OldChrom, XOVR, Half_N, GeneID)\n"
    "    NewChrom = cxriffle(OldChrom, XOVR, Half_N, GeneID, Parallel)\n"
    "\n"
    "输入参数:\n"
    "    OldChrom : array | list - 种群染色体矩阵(每行一个个体, 每列一个基因),\n"
    "                             或由多个种群染色体矩阵组成的列表OldChroms。\n"
    "                             注意: 列表中的矩阵不作合法性检查, 且列表形式不使用GeneID。\n"
    "    XOVR     : float - 交叉概率(crossover rate), 取值在[0, 1]之间, 缺省或为None时为0.7。\n"
    "    Half_N   : bool | int - 缺省或为None时为False。\n"
    "               为bool时: False表示每对父代保留两个子代, True表示只保留第一个子代;\n"
    "               为大于0的int时: 表示进行全局交叉, 其值为返回的子代个数,\n"
    "               超过种群个体数时取种群个体数; 全局交叉时XOVR不起作用。\n"
    "    GeneID   : array - 基因分组标记(gene ID), 缺省或为None时不分组。\n"
    "               一维数组, 每个基因对应一个标记, 标记相同的基因构成一组, 交叉时整组交换\n"
    "               (打乱的是基因组的顺序)。\n"
    "               例如8个基因分为3组: GeneID = np.array([1, 1, 1, 2, 2, 3, 3, 3])。\n"
    "    Parallel : bool - 是否采用并行计算的随机数方案, 缺省或为None时为False。\n"
    "\n"
    "输出参数:\n"
    "    NewChrom  : array - 交叉后得到的新种群染色体矩阵。\n"
    "    NewChroms : list  - OldChrom为列表时, 交叉后得到的新种群染色体矩阵列表。\n"
    "\n"
    "参考文献:\n"
    "    [1] Eshelman L J, Caruana R A, Schaffer J D. Biases in the crossover landscape[C]//\n"
    "        Proceedings of the Third International Conference on Genetic Algorithms.\n"
    "        1989: 10-19.\n"
    "\n"
    "Core version: 2.7";

// The frame names XOVR as the rate, with 0.7 as its default. It holds the _double and _int kernel
// sets in the same six-slot order as mixpick: pairwise, first child only, GeneID pairwise, GeneID
// first child only, global, and GeneID global.
static const mvx::cx::Frame kFrame{
    "cxriffle",
    "XOVR",
    0.7,
    "error in cxriffle: XOVR must be in [0,1]. (交叉概率XOVR必须在[0, 1]之间。)",
    "error in cxriffle: Parallel must be None, True or False. (传入参数Parallel必须是None,True或者False。)",
    {mvx::_cxriffle_double, mvx::_cxriffle_half_double, mvx::_cxriffle_geneId_double,
     mvx::_cxriffle_geneId_half_double, mvx::_cxriffle_double_gb, mvx::_cxriffle_geneId_double_gb},
    {mvx::_cxriffle_int, mvx::_cxriffle_half_int, mvx::_cxriffle_geneId_int, mvx::_cxriffle_geneId_half_int,
     mvx::_cxriffle_int_gb, mvx::_cxriffle_geneId_int_gb}};

// All argument binding and checking, kernel choice and result building happen in cx::crossover
// over kFrame.
static py::object cxriffle(py::args args, py::kwargs kw) { return mvx::cx::crossover(kFrame, args, kw); }

PYBIND11_MODULE(cxriffle, m) {
    // Runs once at module import, before the function is registered.
    mvx::import_numpy();
    // Registers cxriffle with kDoc as its help text.
    mvx::def(m, "cxriffle", &cxriffle, kDoc);
}
