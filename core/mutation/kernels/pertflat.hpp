// Uniform mutation (pertflat): every gene mutates with its probability pm[j]
// into a uniform draw from [c - a, c + a), then, mutated or not, is guarded,
// repaired by FixType and rounded where discrete
// (mutation/kernels/fixvalue.hpp).
//
// The centre c: the old value x, or with Middle 1 the midpoint
// (lb + ub) / 2 of the column's widened bounds.  The radius a, by the form
// of Alpha:
//   bool, flag 1   min(|ub - x|, |x - lb|) of the old value and the widened
//                  bounds (a NaN distance gives way to the other);
//   bool, flag 0   (ub - lb) / 2 of the widened bounds;
//   scalar         alpha, alpha + 0.5 on a discrete column;
//   vector         alpha[j], alpha[j] + 0.5 on a discrete column.
// The candidate is (c - a) + (r * (a + a)) * 2^-31 for one draw r.
//
// The draws of one gene: none for a guarded column; else u (it mutates when
// pm[j] > u), r when it mutates, then one draw when random repair moves the
// value.  Parallel false seeds once (also with no rows); true reseeds with
// randDelta + i right before row i.
//
// Plain C++ over raw buffers, no Python.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/crand.hpp"
#include "mutation/kernels/genewise.hpp"

namespace mvx {
namespace pertflat {

// The kernel family.  A mutating gene's step: one draw.
template <pert::Form Kind>
inline void run(const pert::AroundArgs& args) {
    pert::mutate_around<Kind>(
        args, [](const pert::Cols& c, size_t j) { return (c.ubs[j] - c.lbs[j]) * 0.5; },
        [](const pert::Cols& c, size_t j, double a) { return c.discrete(j) ? a + 0.5 : a; }, pert::kDrawSteps,
        [](CRand& g, pert::NoRowState&, const pert::Around& radius, size_t j, double x) {
            const double a = radius.from_old ? radius.nearest(j, x) : radius.size[j];
            const double t = radius.centre(j, x) - a;
            return t + (static_cast<double>(g.next()) * (a + a)) * CRand::kScale;
        });
}

}  // namespace pertflat

// The three kernels, by the form of Alpha.

inline void _pertflat_bool(const double* OldChrom, int Nind, int Lind, double* lbs, double* ubs,
                           const int32_t* varTypes, double* NewChrom, const double* pm, int Alpha, int Middle,
                           int FixType, int randDelta, bool Parallel, const StopCheck& stop) {
    pertflat::run<pert::kBool>({OldChrom, Nind, Lind, lbs, ubs, varTypes, NewChrom, pm, Alpha, 0.0, nullptr, Middle,
                                FixType, randDelta, Parallel, stop});
}

inline void _pertflat_scalar(const double* OldChrom, int Nind, int Lind, double* lbs, double* ubs,
                             const int32_t* varTypes, double* NewChrom, const double* pm, double Alpha, int Middle,
                             int FixType, int randDelta, bool Parallel, const StopCheck& stop) {
    pertflat::run<pert::kScalar>({OldChrom, Nind, Lind, lbs, ubs, varTypes, NewChrom, pm, 0, Alpha, nullptr, Middle,
                                  FixType, randDelta, Parallel, stop});
}

inline void _pertflat_array(const double* OldChrom, int Nind, int Lind, double* lbs, double* ubs,
                            const int32_t* varTypes, double* NewChrom, const double* pm, const double* Alpha,
                            int Middle, int FixType, int randDelta, bool Parallel, const StopCheck& stop) {
    pertflat::run<pert::kArray>({OldChrom, Nind, Lind, lbs, ubs, varTypes, NewChrom, pm, 0, 0.0, Alpha, Middle, FixType,
                                 randDelta, Parallel, stop});
}

}  // namespace mvx
