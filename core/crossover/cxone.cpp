// cxone: single-point crossover, the crossover frame bound to the single-point kernels.
#include "crossover/cxframe.hpp"
#include "crossover/kernels/cxone.hpp"

namespace py = pybind11;

// clang-format off
static const char* const kDoc =
    "cxone : function - 单点交叉(Single-point crossover)\n"
    "\n"
    "描述:\n"
    "    单点交叉: 在两个父代染色体上随机选取一个交叉点, 交换该点之后的全部基因,\n"
    "    返回交叉后得到的新种群染色体矩阵。\n"
    MVX_CX_DOC_LIST_CX
    MVX_CX_DOC_PAIRING
    "\n"
    MVX_CX_DOC_SYNTAX("cxone", "XOVR")
    "\n"
    MVX_CX_DOC_INPUT_OLDCHROM
    "    XOVR     : float - 交叉概率(crossover rate), 取值在[0, 1]之间, 缺省或为None时为0.7。\n"
    MVX_CX_DOC_INPUT_HALF_N(MVX_CX_DOC_XOVR_IDLE)
    MVX_CX_DOC_INPUT_GENEID("交叉点只落在组与组之间,\n"
                            "               各组按标记从小到大排列, 交叉时整组交换。\n")
    MVX_CX_DOC_INPUT_PARALLEL
    "\n"
    MVX_CX_DOC_OUTPUTS("交叉后")
    "\n"
    MVX_DOC_VERSION;
// clang-format on

static const mvx::cx::Frame kFrame{
    "cxone",
    "XOVR",
    0.7,
    "error in cxone: XOVR must be in [0,1]. (交叉概率XOVR必须在[0, 1]之间。)",
    "error in cxone: Parallel must be None, True or False. (传入参数Parallel必须是None,True或者False。)",
    {mvx::_cxone_double, mvx::_cxone_half_double, mvx::_cxone_geneId_double, mvx::_cxone_geneId_half_double,
     mvx::_cxone_double_gb, mvx::_cxone_geneId_double_gb},
    {mvx::_cxone_int, mvx::_cxone_half_int, mvx::_cxone_geneId_int, mvx::_cxone_geneId_half_int, mvx::_cxone_int_gb,
     mvx::_cxone_geneId_int_gb}};

// Argument handling, checking and kernel choice all happen in cx::call. kFrame has no eighth
// member, so the checks run in RateFirst order: rate, Parallel, Half_N. Whether the global kernels
// take the rate follows from the types of _cxone_double_gb and _cxone_geneId_double_gb.
static py::object cxone(py::args args, py::kwargs kw) { return mvx::cx::call(kFrame, args, kw); }

// Registers the entry point under the module's own name, with the help text assembled above from
// the shared MVX_CX_DOC macros.
MVX_MODULE(cxone, m) {
    mvx::def(m, "cxone", &cxone, kDoc);
}
