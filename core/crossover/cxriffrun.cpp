// cxriffrun: shuffled exponential crossover.  The crossover frame with its
// three differences: Parallel is checked before XOVR, the Parallel message
// has no blank after the comma, and every kernel (the global ones too) takes
// the rate.
#include "crossover/cxframe.hpp"
#include "crossover/kernels/cxriffrun.hpp"

namespace py = pybind11;

// The Half_N entry ends with a plain 。 instead of MVX_CX_DOC_XOVR_IDLE, and the outputs passage
// describes the children with 经指数交叉 rather than 交叉后.
static const char* const kDoc =
    "cxriffrun : function - 洗牌指数交叉(Shuffled exponential crossover)\n"
    "\n"
    "描述:\n"
    "    洗牌指数交叉: 每对父代都进行交叉。先把基因位置随机打乱顺序, 在打乱后的顺序中\n"
    "    随机选取一个起始位置, 从该位置起(循环地)连续交换L个位置上的基因, 其余基因保持不变;\n"
    "    L服从截断于染色体长度的几何分布: 每交换一个基因后, 以概率XOVR继续交换下一个。\n"
    "    由于顺序已被打乱, 交换的基因分散在染色体的随机位置上, 而不是彼此相邻。\n"
    "    该方法是差分进化中指数交叉[1]的洗牌版本。\n"
    MVX_CX_DOC_LIST_CX
    MVX_CX_DOC_PAIRING
    "\n"
    MVX_CX_DOC_SYNTAX("cxriffrun", "XOVR")
    "\n"
    MVX_CX_DOC_INPUT_OLDCHROM
    "    XOVR     : float - 交叉概率(crossover rate), 取值在[0, 1]之间, 缺省或为None时为0.7。\n"
    "               它是连续交换下一个基因的概率, 决定交换基因个数的分布, 而不是每对父代是否交叉的概率。\n"
    MVX_CX_DOC_INPUT_HALF_N("。\n")
    MVX_CX_DOC_INPUT_GENEID_SHUFFLED
    MVX_CX_DOC_INPUT_PARALLEL
    "\n"
    MVX_CX_DOC_OUTPUTS("经指数交叉")
    "\n"
    "参考文献:\n"
    "    [1] Zaharie D. Influence of crossover on the behavior of differential evolution\n"
    "        algorithms[J]. Applied Soft Computing, 2009, 9(3): 1126-1138.\n"
    "\n"
    MVX_DOC_VERSION;

// The eighth member, Checks::ParallelFirst, makes cx::call check Parallel, then XOVR, then Half_N,
// so a bad Parallel raises before a bad XOVR.
static const mvx::cx::Frame kFrame{
    "cxriffrun",
    "XOVR",
    0.7,
    "error in cxriffrun: XOVR must be in [0,1]. (交叉概率XOVR必须在[0, 1]之间。)",
    "error in cxriffrun: Parallel must be None, True or False. (传入参数Parallel必须是None,True或者False。)",
    {mvx::_cxriffrun_double, mvx::_cxriffrun_half_double, mvx::_cxriffrun_geneId_double,
     mvx::_cxriffrun_geneId_half_double, mvx::_cxriffrun_double_gb, mvx::_cxriffrun_geneId_double_gb},
    {mvx::_cxriffrun_int, mvx::_cxriffrun_half_int, mvx::_cxriffrun_geneId_int, mvx::_cxriffrun_geneId_half_int,
     mvx::_cxriffrun_int_gb, mvx::_cxriffrun_geneId_int_gb},
    mvx::cx::Checks::ParallelFirst};

// Which Kernels constructor kFrame picks, and so whether cx::call passes pc to the global kernels,
// follows from the types of _cxriffrun_double_gb and _cxriffrun_geneId_double_gb.
static py::object cxriffrun(py::args args, py::kwargs kw) { return mvx::cx::call(kFrame, args, kw); }

// Registers cxriffrun under its module name with the help text above.
MVX_MODULE(cxriffrun, m) {
    mvx::def(m, "cxriffrun", &cxriffrun, kDoc);
}
