// cxcoin: binomial crossover, the crossover frame bound to the binomial kernels.
#include "crossover/cxframe.hpp"
#include "crossover/kernels/cxcoin.hpp"

namespace py = pybind11;

// clang-format off
static const char* const kDoc =
    "cxcoin : function - 二项式分布交叉(Binomial distribution crossover)\n"
    "\n"
    "描述:\n"
    "    二项式分布交叉: 在每个子代上随机选取一个必交换的位置, 该位置的基因一定来自另一个父代;\n"
    "    其余每个位置的基因以概率XOVR来自另一个父代, 否则来自自身的父代,\n"
    "    返回交叉后得到的新种群染色体矩阵。XOVR是每个基因的交换概率, 不是每对父代是否交叉的概率。\n"
    MVX_CX_DOC_LIST_CX
    MVX_CX_DOC_PAIRING
    "    参考文献: R. Storn, K. Price. Differential Evolution - A Simple and Efficient Heuristic\n"
    "    for Global Optimization over Continuous Spaces. Journal of Global Optimization,\n"
    "    1997, 11(4): 341-359.\n"
    "\n"
    MVX_CX_DOC_SYNTAX("cxcoin", "XOVR")
    "\n"
    MVX_CX_DOC_INPUT_OLDCHROM
    "    XOVR     : float - 交叉概率(crossover rate), 即每个基因的交换概率,\n"
    "               取值在[0, 1]之间, 缺省或为None时为0.7。\n"
    MVX_CX_DOC_INPUT_HALF_N("。\n")
    MVX_CX_DOC_INPUT_GENEID_SWAP
    MVX_CX_DOC_INPUT_PARALLEL
    "\n"
    MVX_CX_DOC_OUTPUTS("交叉后")
    "\n"
    MVX_DOC_VERSION;
// clang-format on

static const mvx::cx::Frame kFrame{
    "cxcoin",
    "XOVR",
    0.7,
    "error in cxcoin: XOVR must be in [0,1]. (交叉概率XOVR必须在[0, 1]之间。)",
    "error in cxcoin: Parallel must be None, True or False. (传入参数Parallel必须是None,True或者False。)",
    {mvx::_cxcoin_double, mvx::_cxcoin_half_double, mvx::_cxcoin_geneId_double, mvx::_cxcoin_geneId_half_double,
     mvx::_cxcoin_double_gb, mvx::_cxcoin_geneId_double_gb},
    {mvx::_cxcoin_int, mvx::_cxcoin_half_int, mvx::_cxcoin_geneId_int, mvx::_cxcoin_geneId_half_int,
     mvx::_cxcoin_int_gb, mvx::_cxcoin_geneId_int_gb}};

// cx::call does all the work: it binds OldChrom, XOVR (default 0.7 from kFrame), Half_N, GeneID
// and Parallel, draws one seed offset, and sends a list to list_path and any other OldChrom to
// matrix_path, where float64 genes go to the six float64 kernels above and int32 or narrowed int64
// genes to the six int kernels.
static py::object cxcoin(py::args args, py::kwargs kw) { return mvx::cx::call(kFrame, args, kw); }

// kDoc's stated default of 0.7 must change together with kFrame's, since cx::call takes the
// default from the frame, not from the text.
MVX_MODULE(cxcoin, m) {
    mvx::def(m, "cxcoin", &cxcoin, kDoc);
}
