// cxtwo: two-point crossover, the crossover frame bound to the two-point kernels.
#include "crossover/cxframe.hpp"
#include "crossover/kernels/cxtwo.hpp"

namespace py = pybind11;

// clang-format off
static const char* const kDoc =
    "cxtwo : function - 两点交叉(Double-point crossover)\n"
    "\n"
    "描述:\n"
    "    两点交叉: 在两个父代染色体上随机选取两个交叉点, 交换两点之间(含两点)的基因,\n"
    "    返回交叉后得到的新种群染色体矩阵。\n"
    MVX_CX_DOC_LIST_CX
    MVX_CX_DOC_PAIRING
    "\n"
    MVX_CX_DOC_SYNTAX("cxtwo", "XOVR")
    "\n"
    MVX_CX_DOC_INPUT_OLDCHROM
    "    XOVR     : float - 交叉概率(crossover rate), 取值在[0, 1]之间, 缺省或为None时为0.7。\n"
    MVX_CX_DOC_INPUT_HALF_N(MVX_CX_DOC_XOVR_IDLE)
    MVX_CX_DOC_INPUT_GENEID_SWAP
    MVX_CX_DOC_INPUT_PARALLEL
    "\n"
    MVX_CX_DOC_OUTPUTS("交叉后")
    "\n"
    MVX_DOC_VERSION;
// clang-format on

static const mvx::cx::Frame kFrame{
    "cxtwo",
    "XOVR",
    0.7,
    "error in cxtwo: XOVR must be in [0,1]. (交叉概率XOVR必须在[0, 1]之间。)",
    "error in cxtwo: Parallel must be None, True or False. (传入参数Parallel必须是None, True或者False。)",
    {mvx::_cxtwo_double, mvx::_cxtwo_half_double, mvx::_cxtwo_geneId_double, mvx::_cxtwo_geneId_half_double,
     mvx::_cxtwo_double_gb, mvx::_cxtwo_geneId_double_gb},
    {mvx::_cxtwo_int, mvx::_cxtwo_half_int, mvx::_cxtwo_geneId_int, mvx::_cxtwo_geneId_half_int, mvx::_cxtwo_int_gb,
     mvx::_cxtwo_geneId_int_gb}};

// This is the same thin wrapper as cxrun's. The kernels, the 0.7 default for XOVR and the messages
// for a bad XOVR or Parallel all live in kFrame, so changes to them belong there and not here.
static py::object cxtwo(py::args args, py::kwargs kw) { return mvx::cx::call(kFrame, args, kw); }

// This defines the module cxtwo; its body registers one function on m.
MVX_MODULE(cxtwo, m) {
    // The Python name "cxtwo" here is separate from the name string in kFrame, so both must be
    // changed together. kDoc has static storage, so passing its pointer is enough.
    mvx::def(m, "cxtwo", &cxtwo, kDoc);
}
