// cxrun: exponential crossover, the crossover frame bound to the run kernels
// (whose global kernels take the rate too).
#include "crossover/cxframe.hpp"
#include "crossover/kernels/cxrun.hpp"
#include "host/docrefs.hpp"

namespace py = pybind11;

// Adjacent string literals and the MVX_*_DOC macros are joined at compile time into one docstring,
// so every macro used here must expand to string literals.
static const char* const kDoc =
    "cxrun : function - 指数交叉(Exponential crossover)\n"
    "\n"
    "描述:\n"
    "    指数交叉: 每对父代都进行交叉。随机选取一个起始位置, 从该位置起(越过最后一个位置后\n"
    "    回到第一个位置)连续交换L个基因, 其余基因保持不变; L服从截断于染色体长度的几何分布:\n"
    "    每交换一个基因后, 以概率XOVR继续交换下一个基因。返回交叉后得到的新种群染色体矩阵。\n"
    MVX_CX_DOC_LIST_CX
    MVX_CX_DOC_PAIRING
    "\n"
    MVX_CX_DOC_SYNTAX("cxrun", "XOVR")
    "\n"
    MVX_CX_DOC_INPUT_OLDCHROM
    "    XOVR     : float - 交叉概率(crossover rate), 取值在[0, 1]之间, 缺省或为None时为0.7。\n"
    "               它是连续交换下一个基因的概率, 决定交换基因个数的分布, 而不是每对父代是否交叉的概率。\n"
    MVX_CX_DOC_INPUT_HALF_N("。\n")
    MVX_CX_DOC_INPUT_GENEID("交叉时整组交换\n"
                            "               (按标记从小到大的顺序连续交换若干组)。\n")
    MVX_CX_DOC_INPUT_PARALLEL
    "\n"
    MVX_CX_DOC_OUTPUTS("交叉后")
    "\n"
    "参考文献:\n"
    MVX_DOC_REF_STORN_PRICE
    "\n"
    MVX_DOC_VERSION;

// The frame holds the function name, the rate keyword, the default rate of 0.7 and the two error
// messages. It then lists six float64 kernels and six int32 kernels. Both files list the kernels
// in the same slot order: pairwise, first child only, gene groups, gene groups with the first
// child only, global, and global with gene groups.
static const mvx::cx::Frame kFrame{
    "cxrun",
    "XOVR",
    0.7,
    "error in cxrun: XOVR must be in [0,1]. (交叉概率XOVR必须在[0, 1]之间。)",
    "error in cxrun: Parallel must be None, True or False. (传入参数Parallel必须是None, True或者False。)",
    {mvx::_cxrun_double, mvx::_cxrun_half_double, mvx::_cxrun_geneId_double, mvx::_cxrun_geneId_half_double,
     mvx::_cxrun_double_gb, mvx::_cxrun_geneId_double_gb},
    {mvx::_cxrun_int, mvx::_cxrun_half_int, mvx::_cxrun_geneId_int, mvx::_cxrun_geneId_half_int, mvx::_cxrun_int_gb,
     mvx::_cxrun_geneId_int_gb}};

// The wrapper does nothing with the arguments itself; all of their handling is done by
// mvx::cx::call, which receives kFrame.
static py::object cxrun(py::args args, py::kwargs kw) { return mvx::cx::call(kFrame, args, kw); }

MVX_MODULE(cxrun, m) {
    // kDoc points at a string literal with static storage duration, so the docstring pointer stays
    // valid for as long as the module is loaded.
    mvx::def(m, "cxrun", &cxrun, kDoc);
}
