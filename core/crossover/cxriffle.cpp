// cxriffle: shuffle crossover, the crossover frame bound to the shuffle kernels.
#include "crossover/cxframe.hpp"
#include "crossover/kernels/cxriffle.hpp"

namespace py = pybind11;

// The help text is one concatenated literal: the module's own description, then the shared list,
// pairing, syntax and input passages. The Half_N entry ends with MVX_CX_DOC_XOVR_IDLE, and GeneID
// uses the SHUFFLED rule.
static const char* const kDoc =
    "cxriffle : function - 洗牌交叉(Shuffle crossover)\n"
    "\n"
    "描述:\n"
    "    洗牌交叉: 把基因位置随机打乱顺序, 在打乱后的顺序中随机选取一个切点,\n"
    "    交换切点之后的各位置上的基因(每个基因留在原来的位置上), 至少交换一个位置,\n"
    "    也至少保留一个位置; 返回交叉后得到的新种群染色体矩阵。\n"
    MVX_CX_DOC_LIST_CX
    MVX_CX_DOC_PAIRING
    "\n"
    MVX_CX_DOC_SYNTAX("cxriffle", "XOVR")
    "\n"
    MVX_CX_DOC_INPUT_OLDCHROM
    "    XOVR     : float - 交叉概率(crossover rate), 取值在[0, 1]之间, 缺省或为None时为0.7。\n"
    MVX_CX_DOC_INPUT_HALF_N(MVX_CX_DOC_XOVR_IDLE)
    MVX_CX_DOC_INPUT_GENEID_SHUFFLED
    MVX_CX_DOC_INPUT_PARALLEL
    "\n"
    MVX_CX_DOC_OUTPUTS("交叉后")
    "\n"
    "参考文献:\n"
    "    [1] Eshelman L J, Caruana R A, Schaffer J D. Biases in the crossover landscape[C]//\n"
    "        Proceedings of the Third International Conference on Genetic Algorithms.\n"
    "        1989: 10-19.\n"
    "\n"
    MVX_DOC_VERSION;

// The kernel rows follow the Kernels constructor order: full, half, full over groups, half over
// groups, global, global over groups. With no eighth member, the checks run rate first.
static const mvx::cx::Frame kFrame{
    "cxriffle",
    "XOVR",
    0.7,
    "error in cxriffle: XOVR must be in [0,1]. (交叉概率XOVR必须在[0, 1]之间。)",
    "error in cxriffle: Parallel must be None, True or False. (传入参数Parallel必须是None,True或者False。)",
    {mvx::_cxriffle_double, mvx::_cxriffle_half_double, mvx::_cxriffle_geneId_double, mvx::_cxriffle_geneId_half_double,
     mvx::_cxriffle_double_gb, mvx::_cxriffle_geneId_double_gb},
    {mvx::_cxriffle_int, mvx::_cxriffle_half_int, mvx::_cxriffle_geneId_int, mvx::_cxriffle_geneId_half_int,
     mvx::_cxriffle_int_gb, mvx::_cxriffle_geneId_int_gb}};

// Forwards the call unchanged to cx::call, which does all binding, checking and dispatch.
static py::object cxriffle(py::args args, py::kwargs kw) { return mvx::cx::call(kFrame, args, kw); }

MVX_MODULE(cxriffle, m) {
    mvx::def(m, "cxriffle", &cxriffle, kDoc);
}
