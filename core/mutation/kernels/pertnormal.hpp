// Gaussian mutation (pertnormal): every gene mutates with its own probability
// pm[j] into a normal deviate around its old value (or, with Middle 1, around
// the midpoint of its column's widened bounds), then is guarded, repaired by
// FixType and rounded where discrete (mutation/kernels/fixvalue.hpp).
//
// The standard deviation s of column j, by the form of Sigma3:
//   bool, flag 1   min(|ub - x|, |x - lb|) / 3 of the old value x and the
//                  widened bounds (a NaN distance gives way to the other);
//   bool, flag 0   (ub - lb) / 6 of the widened bounds;
//   scalar         Sigma3 / 3, (Sigma3 + 0.499999) / 3 for a discrete column;
//   vector         sigma3[j] / 3, (sigma3[j] + 0.499999) / 3 where discrete.
// The bool forms always take a deviate; the others take none where s is not
// above 1e-15 (NaN included), leaving the gene at its centre.
//
// The draws of one gene: none for a guarded column; else u = rand() * 2^-31
// (it mutates when pm[j] > u), then U and V for a deviate that starts a fresh
// Box-Muller pair (common/gaussrand.hpp), then one draw when random repair
// moves the value.  Parallel false seeds once and runs one Gaussian state
// through the whole call; Parallel true reseeds with randDelta + i and starts
// a fresh pair before row i.
//
// Plain C++ over raw buffers, no Python.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/crand.hpp"
#include "common/gaussrand.hpp"
#include "mutation/kernels/genewise.hpp"

namespace mvx {
namespace pertnormal {

// The kernel family.  The Gaussian pair is the rows' state: Parallel false
// runs one through the whole call, Parallel true starts a fresh pair right
// after every row is seeded.  A mutating gene's step: a test of the pair's
// phase, and for a fresh pair two draws, a logarithm, a root and a sine; the
// pair's cosine without a draw.
template <pert::Form Kind>
inline void run(const pert::AroundArgs& args) {
    GaussState gs;
    pert::mutate_around<Kind>(
        args, [](const pert::Cols& c, size_t j) { return (c.ubs[j] - c.lbs[j]) / 6; },
        [](const pert::Cols& c, size_t j, double s) { return c.discrete(j) ? (s + kWidening) / 3 : s / 3; },
        2 * pert::kDrawSteps + 40,
        [](CRand& g, GaussState* pair, const pert::Around& sd, size_t j, double x) {
            const double c = sd.centre(j, x);
            const double s = sd.from_old ? sd.nearest(j, x) / 3 : sd.size[j];
            return (Kind == pert::kBool || s > repair::kTinyRange) ? c + s * gaussrand(g, *pair) : c;
        },
        [pair = &gs, fresh = args.Parallel](CRand&, size_t) {
            if (fresh) pair->reset();
            return pair;
        });
}

}  // namespace pertnormal

// The three kernels, by the form of Sigma3.

inline void _pertnormal_bool(const double* OldChrom, int Nind, int Lind, double* lbs, double* ubs,
                             const int32_t* varTypes, double* NewChrom, const double* pm, int Sigma3, int Middle,
                             int FixType, int randDelta, bool Parallel, const StopCheck& stop) {
    pertnormal::run<pert::kBool>({OldChrom, Nind, Lind, lbs, ubs, varTypes, NewChrom, pm, Sigma3, 0.0, nullptr, Middle,
                                  FixType, randDelta, Parallel, stop});
}

inline void _pertnormal_scalar(const double* OldChrom, int Nind, int Lind, double* lbs, double* ubs,
                               const int32_t* varTypes, double Sigma3, double* NewChrom, const double* pm, int Middle,
                               int FixType, int randDelta, bool Parallel, const StopCheck& stop) {
    pertnormal::run<pert::kScalar>({OldChrom, Nind, Lind, lbs, ubs, varTypes, NewChrom, pm, 0, Sigma3, nullptr, Middle,
                                    FixType, randDelta, Parallel, stop});
}

inline void _pertnormal_array(const double* OldChrom, int Nind, int Lind, double* lbs, double* ubs,
                              const int32_t* varTypes, double* NewChrom, const double* pm, const double* sigma3,
                              int Middle, int FixType, int randDelta, bool Parallel, const StopCheck& stop) {
    pertnormal::run<pert::kArray>({OldChrom, Nind, Lind, lbs, ubs, varTypes, NewChrom, pm, 0, 0.0, sigma3, Middle,
                                   FixType, randDelta, Parallel, stop});
}

}  // namespace mvx
