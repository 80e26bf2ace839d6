// The Python-facing steps the real-valued recombination operators (mixray,
// mixmid, mixgauss, mixsimbin) share once their own arguments are checked:
// the seed draw, the float64 population, the result
// and the call of one kernel by pairing mode.
//
//   const auto run = mvx::recomb::start("mixfoo", chrom, shape, pairing, pc);
//   mvx::recomb::run_per_gene(run, vec, Parallel, _mixfoo, _mixfoo_half, _mixfoo_gb);   // per-gene vector kernels
//   mvx::recomb::run_line(run, alpha, Parallel, kLineKernels);                          // factor kernels
//   return run.out;
#pragma once

#include "crossover/cxframe.hpp"
#include "host/realpop.hpp"
#include "host/vecarg.hpp"

namespace mvx {
namespace recomb {

struct Run {
    PopShape shape;
    cx::Pairing pairing;
    double pc;
    int randDelta;
    mvx::array_t<double> pop;  // C-contiguous float64, Nind x Lind
    int rows;                 // result rows
    mvx::array_t<double> out;  // uninitialised, rows x Lind

    const double* src() const { return pop.data(); }
    double* dst() { return data(out); }
};

// The rate pc (cx::checked_rate), the seed, the population made C-contiguous float64 (after
// the seed: a failed conversion has drawn it), the result allocated.
Run start(const char* name, py::handle chrom, const PopShape& s, const cx::Pairing& p, double pc);

// Kernels over a per-gene vector (mixgauss A, mixsimbin n).
using GenePairKernel = void (*)(const double* OldChrom, int Nind, int Lind, double* NewChrom, const double* v,
                                int randDelta, double pc, bool Parallel, const StopCheck&);
using GeneGlobalKernel = void (*)(const double* OldChrom, int Nind, int Lind, double* NewChrom, int rows,
                                  const double* v, int randDelta, bool Parallel, const StopCheck&);

void run_per_gene(Run& r, const mvx::array_t<double>& v, bool Parallel, GenePairKernel full, GenePairKernel half,
                  GeneGlobalKernel global);

// The nine kernels of a line recombination (mixray; mixmid, whose scalar
// pairwise kernels are mixray's): random, array and scalar factors, each
// pairwise with both children, with the first child only, and global.
struct LineKernels {
    using Pair = void (*)(const double*, int, int, double*, int, bool, double, const StopCheck&);
    using PairArray = void (*)(const double*, int, int, double*, const double*, int, bool, double, const StopCheck&);
    using PairScalar = void (*)(const double*, int, int, double*, int, bool, double, double, const StopCheck&);
    using Global = void (*)(const double*, int, int, double*, int, int, bool, const StopCheck&);
    using GlobalArray = void (*)(const double*, int, int, double*, int, const double*, int, bool, const StopCheck&);
    using GlobalScalar = void (*)(const double*, int, int, double*, int, int, bool, double, const StopCheck&);
    Pair full, half;
    PairArray full_array, half_array;
    PairScalar full_scalar, half_scalar;
    Global global;
    GlobalScalar global_scalar;
    GlobalArray global_array;
};

void run_line(Run& r, const VecArg<double>& alpha, bool Parallel, const LineKernels& k);

// The body of a line recombination operator (mixray, mixmid): Parallel,
// shape, the one-row return (a copy, or with `one_row_self` the object
// itself), RecOpt, Half_N, Alpha (a vector of Nind factors, or with
// `alpha_matrix` an Nind x Lind matrix), then the kernel.
struct LineOperator {
    const char* name;
    const char* parallel_msg;
    const char* rate_msg;
    VecRule<double> alpha;
    bool alpha_matrix;
    bool one_row_self;
    LineKernels kernels;
};

py::object call(const LineOperator& op, const py::args& args, const py::kwargs& kw);

}  // namespace recomb
}  // namespace mvx

// ------------------------------------------------------- help texts --
// Passages the four help texts share.  KIND is "重组" (mixray, mixmid) or
// "交叉" (mixgauss, mixsimbin); RATE the rate's name, RATE_PADDED the same
// padded to the column of the argument list.

// clang-format off
// Description: pairing by Half_N, up to the global mode's first words.
#define MVX_RECOMB_DOC_PAIRING(KIND) \
    "    配对规则: 当Half_N为bool类型时, 种群的前一半个体依次与后一半个体配对" KIND "\n" \
    MVX_CX_DOC_PAIRING_HALVES \
    "    返回Nind//2个个体(整除)。当Half_N为大于0的int时进行全局" KIND ": 子代个体的每个基因\n"

#define MVX_RECOMB_DOC_SYNTAX(NAME, RATE, EXTRA) \
    "语法:\n" \
    "    NewChrom = " NAME "(OldChrom)\n" \
    "    NewChrom = " NAME "(OldChrom, " RATE ")\n" \
    "    NewChrom = " NAME "(OldChrom, " RATE ", Half_N)\n" \
    "    NewChrom = " NAME "(OldChrom, " RATE ", Half_N, " EXTRA ")\n" \
    "    NewChrom = " NAME "(OldChrom, " RATE ", Half_N, " EXTRA ", Parallel)\n"

// Inputs: OldChrom, the rate (RATE_TEXT: what it is, e.g. "重组概率(recombination rate)")
// and Half_N.
#define MVX_RECOMB_DOC_INPUTS(RATE_PADDED, RATE, RATE_TEXT, KIND) \
    "输入参数:\n" \
    "    OldChrom : array - 种群染色体矩阵(每行一个个体, 每列一个基因)。\n" \
    "    " RATE_PADDED ": float - " RATE_TEXT ", 取值在[0, 1]之间, 缺省或为None时为0.7。\n" \
    MVX_CX_DOC_INPUT_HALF_N_BOOL \
    "               为大于0的int时: 表示进行全局" KIND ", 其值为返回的子代个数,\n" \
    "               超过种群个体数时取种群个体数; 全局" KIND "时" RATE "不起作用。\n"

// Parallel, the output and the version.
#define MVX_RECOMB_DOC_END(KIND) \
    MVX_CX_DOC_INPUT_PARALLEL \
    "\n" \
    "输出参数:\n" \
    "    NewChrom : array - " KIND "后得到的新种群染色体矩阵。\n" \
    "\n" \
    MVX_DOC_VERSION
// clang-format on
