// cxflat: uniform crossover, the crossover frame bound to the uniform
// crossover kernels.
#include "crossover/cxframe.hpp"
#include "crossover/kernels/cxflat.hpp"

namespace py = pybind11;

// clang-format off
static const char* const kDoc =
    "cxflat : function - 均匀分布交叉(Uniform distribution crossover)\n"
    "\n"
    "描述:\n"
    "    均匀分布交叉: 两个父代在每个基因位置上以交叉概率XOVR交换该位置的基因, 否则各自保留,\n"
    "    因此同一对父代的两个子代互补。返回交叉后得到的新种群染色体矩阵。\n"
    MVX_CX_DOC_LIST
    "    此时交叉以整条染色体为单位进行: 交换的是整条染色体, 而不是染色体中的基因。\n"
    MVX_CX_DOC_PAIRING_HEAD
    MVX_CX_DOC_PAIRING_HALVES
    "    返回Nind//2个个体(整除)。当Half_N为大于0的int时进行全局交叉: 子代个体的每个基因\n"
    "    (或每组基因)都取自从整个种群中随机选取的一个个体。\n"
    "\n"
    MVX_CX_DOC_SYNTAX("cxflat", "XOVR")
    "\n"
    MVX_CX_DOC_INPUT_OLDCHROM
    "    XOVR     : float - 交叉概率(crossover rate), 即每个基因位置发生交换的概率,\n"
    "               取值在[0, 1]之间, 缺省或为None时为0.5。\n"
    MVX_CX_DOC_INPUT_HALF_N(MVX_CX_DOC_XOVR_IDLE)
    MVX_CX_DOC_INPUT_GENEID_SWAP
    MVX_CX_DOC_INPUT_PARALLEL
    "\n"
    MVX_CX_DOC_OUTPUTS("交叉后")
    "\n"
    MVX_DOC_VERSION;
// clang-format on

static const mvx::cx::Frame kFrame{
    "cxflat",
    "XOVR",
    0.5,
    "error in cxflat: XOVR must be in [0,1]. (交叉概率XOVR必须在[0, 1]之间。)",
    "error in cxflat: Parallel must be None, True or False. (传入参数Parallel必须是None,True或者False。)",
    {mvx::_cxflat_double, mvx::_cxflat_half_double, mvx::_cxflat_geneId_double, mvx::_cxflat_geneId_half_double,
     mvx::_cxflat_double_gb, mvx::_cxflat_geneId_double_gb},
    {mvx::_cxflat_int, mvx::_cxflat_half_int, mvx::_cxflat_geneId_int, mvx::_cxflat_geneId_half_int,
     mvx::_cxflat_int_gb, mvx::_cxflat_geneId_int_gb}};

// Shares cx::call with cxcoin; only kFrame differs, giving a 0.5 default and the uniform kernels.
// For a list OldChroms, matrix j is indexed by column j of the picked row indices, so whole
// chromosomes move between individuals rather than genes, and a list whose first matrix has one
// row comes back as a shallow list copy.
static py::object cxflat(py::args args, py::kwargs kw) { return mvx::cx::call(kFrame, args, kw); }

// As in cxcoin, the 0.5 in kDoc and the 0.5 in kFrame are kept equal only by hand.
MVX_MODULE(cxflat, m) {
    mvx::def(m, "cxflat", &cxflat, kDoc);
}
