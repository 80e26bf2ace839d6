// cxframe: the Python-facing body shared by the crossover operators (cxtwo,
// cxriffle, cxone, cxrun, cxcoin, mixpick, cxflat, cxriffrun).  A module is
// this frame plus its row of differences (a Frame) and its twelve kernels.
//
// What the frame does for every module, in this order:
//   bind (OldChrom, <rate>, Half_N, GeneID, Parallel); read the rate once as
//   the double pc and check it, and Parallel (order per Frame::checks), then
//   Half_N; draw the seed; then either
//   - the list path (OldChrom a list): whole chromosomes are crossed by running
//     the module's int32 kernels without gene groups over an index matrix, or
//   - the matrix path: one-row copy; C-contiguous float64 or int32 population
//     (int64 converted, range-checked); any other element type gives None;
//     GeneID converted into a private int32 buffer of Lind IDs; result created
//     uninitialised; exactly one kernel called (none for zero columns).
//
// Usage, in core/crossover/<module>.cpp (kernels declared in
// core/crossover/kernels/<module>.hpp, namespace mvx):
//
//   #include "crossover/cxframe.hpp"
//   #include "crossover/kernels/cxfoo.hpp"
//
//   static const mvx::cx::Frame kFrame{
//       "cxfoo", "XOVR", 0.7,
//       "error in cxfoo: XOVR must be in [0,1]. (交叉概率XOVR必须在[0, 1]之间。)",
//       "error in cxfoo: Parallel must be None, True or False. (传入参数Parallel必须是None,True或者False。)",
//       {mvx::_cxfoo_double, mvx::_cxfoo_half_double, mvx::_cxfoo_geneId_double,
//        mvx::_cxfoo_geneId_half_double, mvx::_cxfoo_double_gb, mvx::_cxfoo_geneId_double_gb},
//       {mvx::_cxfoo_int, mvx::_cxfoo_half_int, mvx::_cxfoo_geneId_int,
//        mvx::_cxfoo_geneId_half_int, mvx::_cxfoo_int_gb, mvx::_cxfoo_geneId_int_gb}};
//       // optional 8th member: mvx::cx::Checks::ParallelFirst (cxriffrun)
//
//   static py::object cxfoo(py::args args, py::kwargs kw) { return mvx::cx::call(kFrame, args, kw); }
//
//   MVX_MODULE(cxfoo, m) {
//       mvx::def(m, "cxfoo", &cxfoo, kDoc);
//   }
//
// Whether the global kernels take the rate follows from their type: pass
// GlobalKernel/GlobalGroupKernel (no rate) or GlobalRateKernel/
// GlobalRateGroupKernel (rate after Parallel, before geneId).  The frame
// passes pc to them, also on the list path.
//
// Kernel contract (what the frame guarantees): src and dst are distinct
// C-contiguous, aligned buffers; 0 <= Nind, Lind <= 2^31 - 1 and Lind >= 1;
// Nind != 1; in global mode 0 <= Num <= Nind; geneId is a private buffer of
// exactly Lind int32 IDs that the kernel may reorder; Parallel is a bool.
#pragma once

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "host/host.hpp"
#include "host/pairing.hpp"
#include "host/realpop.hpp"

namespace mvx {
namespace cx {

// ------------------------------------------------------------ kernels --

template <typename T>
using PairKernel = void (*)(const T* OldChrom, int Nind, int Lind, T* NewChrom, int randDelta, bool Parallel, double pc,
                            const StopCheck& stop);
template <typename T>
using PairGroupKernel = void (*)(const T* OldChrom, int Nind, int Lind, T* NewChrom, int randDelta, bool Parallel,
                                 double pc, int32_t* geneId, const StopCheck& stop);
template <typename T>
using GlobalKernel = void (*)(const T* OldChrom, int Nind, int Lind, T* NewChrom, int Num, int randDelta, bool Parallel,
                              const StopCheck& stop);
template <typename T>
using GlobalGroupKernel = void (*)(const T* OldChrom, int Nind, int Lind, T* NewChrom, int Num, int randDelta,
                                   bool Parallel, int32_t* geneId, const StopCheck& stop);
template <typename T>
using GlobalRateKernel = void (*)(const T* OldChrom, int Nind, int Lind, T* NewChrom, int Num, int randDelta,
                                  bool Parallel, double pc, const StopCheck& stop);
template <typename T>
using GlobalRateGroupKernel = void (*)(const T* OldChrom, int Nind, int Lind, T* NewChrom, int Num, int randDelta,
                                       bool Parallel, double pc, int32_t* geneId, const StopCheck& stop);

// The six kernels of one element type, in the order: pairwise both children,
// pairwise first child, the same two over gene groups, global, global over
// gene groups.
template <typename T>
struct Kernels {
    PairKernel<T> full, half;
    PairGroupKernel<T> full_groups, half_groups;
    GlobalKernel<T> global = nullptr;
    GlobalGroupKernel<T> global_groups = nullptr;
    GlobalRateKernel<T> global_rate = nullptr;
    GlobalRateGroupKernel<T> global_rate_groups = nullptr;

    Kernels(PairKernel<T> f, PairKernel<T> h, PairGroupKernel<T> fg, PairGroupKernel<T> hg, GlobalKernel<T> g,
            GlobalGroupKernel<T> gg)
        : full(f), half(h), full_groups(fg), half_groups(hg), global(g), global_groups(gg) {}
    Kernels(PairKernel<T> f, PairKernel<T> h, PairGroupKernel<T> fg, PairGroupKernel<T> hg, GlobalRateKernel<T> g,
            GlobalRateGroupKernel<T> gg)
        : full(f), half(h), full_groups(fg), half_groups(hg), global_rate(g), global_rate_groups(gg) {}

    bool global_takes_rate() const { return global_rate != nullptr; }

    void pairwise(bool first_only, const T* src, int Nind, int Lind, T* dst, int randDelta, bool Parallel, double pc,
                  int32_t* geneId, const StopCheck& stop) const {
        if (geneId)
            (first_only ? half_groups : full_groups)(src, Nind, Lind, dst, randDelta, Parallel, pc, geneId, stop);
        else (first_only ? half : full)(src, Nind, Lind, dst, randDelta, Parallel, pc, stop);
    }
    void global_mode(const T* src, int Nind, int Lind, T* dst, int Num, int randDelta, bool Parallel, double pc,
                     int32_t* geneId, const StopCheck& stop) const {
        if (global_takes_rate()) {
            if (geneId) global_rate_groups(src, Nind, Lind, dst, Num, randDelta, Parallel, pc, geneId, stop);
            else global_rate(src, Nind, Lind, dst, Num, randDelta, Parallel, pc, stop);
        } else {
            if (geneId) global_groups(src, Nind, Lind, dst, Num, randDelta, Parallel, geneId, stop);
            else global(src, Nind, Lind, dst, Num, randDelta, Parallel, stop);
        }
    }
};

// ------------------------------------------------- per-module differences --

enum class Checks { RateFirst, ParallelFirst };

struct Frame {
    const char* name;          // function and module name, e.g. "cxtwo"
    const char* rate_name;     // "XOVR" or "RecOpt": second argument and keyword
    double rate_default;       // for a missing or None rate
    const char* rate_msg;      // RuntimeError for a rate outside [0, 1]
    const char* parallel_msg;  // RuntimeError for a Parallel that is not None or a bool
    Kernels<double> f64;
    Kernels<int32_t> i32;
    Checks checks = Checks::RateFirst;  // ParallelFirst: Parallel, rate, Half_N
};

// ------------------------------------------------------------- body --

namespace detail {

std::string message(const Frame& f, const char* text);
[[noreturn]] void value_error(const Frame& f, const char* text);

using cx::Pairing;

double checked_rate(const Frame& f, py::handle rate);
Pairing pairing(const Frame& f, py::handle h);

// A dimension handed to the kernels as a 32-bit int.
inline constexpr const char* kTooLarge = "OldChrom is too large: every dimension must be at most 2147483647.";
int dimension(const Frame& f, Py_ssize_t v);
int dimension(const Frame& f, py::handle d);

inline constexpr const char* kGeneIdNot1D = "GeneID must be a 1-D Numpy ndarray.";

// An int64 population as int32; genes outside the int32 range raise.
mvx::array_t<int32_t> int64_to_int32(const Frame& f, const mvx::array& pop, int Nind, int Lind);

// GeneID as the frame's own buffer of Lind int32 IDs (the caller's array is
// never handed to a kernel, which may reorder it).  An int64 array is
// converted here, as numpy's cast to int32 converts it (modulo 2^32).
std::vector<int32_t> gene_ids(const Frame& f, py::object gid, int Lind);

template <typename T>
py::object run_matrix(const Frame& f, const Kernels<T>& k, const mvx::array& pop, int Nind, int Lind, const Pairing& p,
                      const py::object& gid, bool Parallel, double pc, int randDelta) {
    const T* src = static_cast<const T*>(pop.data());
    std::vector<int32_t> ids;
    const bool groups = !gid.is_none();
    const int rows = clamp_rows(p, Nind);
    if (groups && !p.global) ids = gene_ids(f, gid, Lind);
    mvx::array_t<T> out = empty<T>(rows, Lind);
    if (groups && p.global) ids = gene_ids(f, gid, Lind);
    if (Lind == 0) return std::move(out);  // nothing to cross
    int32_t* geneId = groups ? ids.data() : nullptr;
    const StopCheck stop = interpreter_stop();
    if (p.global) k.global_mode(src, Nind, Lind, data(out), rows, randDelta, Parallel, pc, geneId, stop);
    else k.pairwise(p.first_only, src, Nind, Lind, data(out), randDelta, Parallel, pc, geneId, stop);
    return std::move(out);
}

py::object matrix_path(const Frame& f, const py::object& chrom, const Pairing& p, const py::object& gid, bool Parallel,
                       double pc, int randDelta);

// A list of matrices: the int32 kernels cross the Nind x ChromNum index
// matrix whose row r holds r, so every chromosome moves whole.
py::object list_path(const Frame& f, const py::list& chroms, const Pairing& p, bool Parallel, double pc, int randDelta);

}  // namespace detail

// The public function of a crossover module.
py::object call(const Frame& f, const py::args& args, const py::kwargs& kw);

}  // namespace cx
}  // namespace mvx

// ------------------------------------------------------- help texts --
//
// The passages the crossover help texts share, as string-literal macros so a
// module's kDoc stays one literal built by concatenation:
//
//   static const char* const kDoc =
//       "cxfoo : function - ...\n" "\n" "描述:\n" <own description lines>
//       MVX_CX_DOC_LIST_CX MVX_CX_DOC_PAIRING "\n"
//       MVX_CX_DOC_SYNTAX("cxfoo", "XOVR") "\n"
//       MVX_CX_DOC_INPUT_OLDCHROM <own rate lines>
//       MVX_CX_DOC_INPUT_HALF_N("。\n") MVX_CX_DOC_INPUT_GENEID_SWAP MVX_CX_DOC_INPUT_PARALLEL "\n"
//       MVX_CX_DOC_OUTPUTS("交叉后") "\n" MVX_DOC_VERSION;
//
// What differs between modules (title, description, the rate and its
// default, the group rule, recombination wording, references) stays in the
// module's own file.

// Description: OldChrom as a list of chromosome matrices.
#define MVX_CX_DOC_LIST \
    "    OldChrom也可以是一个列表, 其中每个元素是一个种群染色体矩阵, 对应多染色体个体的\n" \
    "    一条染色体, 例如 [Chrom1, Chrom2] 表示每个个体由Chrom1和Chrom2中的同一行共同组成。\n"
// ... crossed as whole chromosomes (all but cxflat and mixpick).
#define MVX_CX_DOC_LIST_CX \
    MVX_CX_DOC_LIST \
    "    此时交叉以整条染色体为单位进行: 交换的是整条染色体, 而不是染色体片段。\n"

// Description: how Half_N pairs the rows.  HALVES serves every module, HEAD
// every crossover (mixpick recombines), GLOBAL the two-parent global mode;
// MVX_CX_DOC_PAIRING is the three together.
#define MVX_CX_DOC_PAIRING_HEAD "    配对规则: 当Half_N为bool类型时, 种群的前一半个体依次与后一半个体配对交叉\n"
#define MVX_CX_DOC_PAIRING_HALVES \
    "    (第i个与第i + Nind//2个), 个体数为奇数时最后一个个体不参与配对;\n" \
    "    Half_N为False时返回的种群个体数与输入相同, 为True时只保留每对的第一个子代,\n"
#define MVX_CX_DOC_PAIRING_GLOBAL \
    "    返回Nind//2个个体(整除)。当Half_N为大于0的int时进行全局交叉: 每个子代个体\n" \
    "    都可以从整个种群中随机选取两个不同的父代。\n"
#define MVX_CX_DOC_PAIRING MVX_CX_DOC_PAIRING_HEAD MVX_CX_DOC_PAIRING_HALVES MVX_CX_DOC_PAIRING_GLOBAL

// clang-format off
// Syntax: NAME and RATE are string literals, e.g. ("cxfoo", "XOVR").
#define MVX_CX_DOC_SYNTAX(NAME, RATE) \
    "语法:\n" \
    "    NewChrom = " NAME "(OldChrom)\n" \
    "    NewChrom = " NAME "(OldChrom, " RATE ")\n" \
    "    NewChrom = " NAME "(OldChrom, " RATE ", Half_N)\n" \
    "    NewChrom = " NAME "(OldChrom, " RATE ", Half_N, GeneID)\n" \
    "    NewChrom = " NAME "(OldChrom, " RATE ", Half_N, GeneID, Parallel)\n"

// Inputs: the heading and OldChrom.
#define MVX_CX_DOC_INPUT_OLDCHROM \
    "输入参数:\n" \
    "    OldChrom : array | list - 种群染色体矩阵(每行一个个体, 每列一个基因),\n" \
    "                             或由多个种群染色体矩阵组成的列表OldChroms。\n" \
    "                             注意: 列表中的矩阵不作合法性检查, 且列表形式不使用GeneID。\n"

// Inputs: Half_N.  MVX_CX_DOC_INPUT_HALF_N_BOOL is its first two lines;
// MVX_CX_DOC_INPUT_HALF_N(TAIL) all four, TAIL ending the last one: "。\n",
// or MVX_CX_DOC_XOVR_IDLE where the global mode ignores the rate.
#define MVX_CX_DOC_INPUT_HALF_N_BOOL \
    "    Half_N   : bool | int - 缺省或为None时为False。\n" \
    "               为bool时: False表示每对父代保留两个子代, True表示只保留第一个子代;\n"
#define MVX_CX_DOC_INPUT_HALF_N(TAIL) \
    MVX_CX_DOC_INPUT_HALF_N_BOOL \
    "               为大于0的int时: 表示进行全局交叉, 其值为返回的子代个数,\n" \
    "               超过种群个体数时取种群个体数" TAIL
#define MVX_CX_DOC_XOVR_IDLE "; 全局交叉时XOVR不起作用。\n"

// Inputs: GeneID.  RULE completes the second line ("构成一组, " RULE) and
// ends with a newline; SWAP and SHUFFLED are the rules more modules share.
#define MVX_CX_DOC_INPUT_GENEID(RULE) \
    "    GeneID   : array - 基因分组标记(gene ID), 缺省或为None时不分组。\n" \
    "               一维数组, 每个基因对应一个标记, 标记相同的基因构成一组, " RULE \
    "               例如8个基因分为3组: GeneID = np.array([1, 1, 1, 2, 2, 3, 3, 3])。\n"
#define MVX_CX_DOC_INPUT_GENEID_SWAP MVX_CX_DOC_INPUT_GENEID("交叉时整组交换。\n")
#define MVX_CX_DOC_INPUT_GENEID_SHUFFLED \
    MVX_CX_DOC_INPUT_GENEID("交叉时整组交换\n" "               (打乱的是基因组的顺序)。\n")

// Inputs: Parallel.
#define MVX_CX_DOC_INPUT_PARALLEL "    Parallel : bool - 是否采用并行计算的随机数方案, 缺省或为None时为False。\n"

// Outputs: HOW says how the children came about, e.g. "交叉后".
#define MVX_CX_DOC_OUTPUTS(HOW) \
    "输出参数:\n" \
    "    NewChrom  : array - " HOW "得到的新种群染色体矩阵。\n" \
    "    NewChroms : list  - OldChrom为列表时, " HOW "得到的新种群染色体矩阵列表。\n"
// clang-format on
