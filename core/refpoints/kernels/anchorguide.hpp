// Reference-vector-guided selection (anchorguide): the angle of each
// reference vector to its nearest neighbour, the zeroed diagonal of a
// self-cosine matrix, and the pick of one survivor per reference vector.
//
// Plain C++ over raw buffers, no Python.  The loops are polled
// (common/polled.hpp); an arc cosine weighs kAcosSteps.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/matcore.hpp"
#include "common/polled.hpp"
#include "common/stopcheck.hpp"

namespace mvx {

namespace guide {
// An arc cosine, in steps.
inline constexpr size_t kAcosSteps = 32;

// A group's pick as its members come in ascending row order: among the
// feasible ones (the first, `pick`, then a later one with a strictly smaller
// penalised distance, `best`, once there are two), else the one with the
// smallest cvSum (`cv_pick`, `cv_best`; a later one when strictly smaller).
struct GroupPick {
    size_t members = 0, feasible = 0;
    size_t pick = 0, cv_pick = 0;
    double best = 0.0, cv_best = 0.0;
};
}  // namespace guide

// out[r] = acos(largest entry of row r of S) (a later entry wins only when
// strictly greater).
inline void calGamma(const double* S, int rows, int cols, double* out, int mode, const StopCheck& stop) {
    if ((mode != 0 && mode != 1) || rows <= 0 || cols <= 0) return;
    m_max_axis(S, rows, cols, 1, out, mode, stop);
    polled_units(static_cast<size_t>(rows), guide::kAcosSteps, stop, [out](size_t r) { out[r] = std::acos(out[r]); });
}

// The n diagonal entries of the n x n matrix a set to 0.0 (each on a row of
// its own: a few steps).
inline void modify_the_eye_elements(double* a, int n, int mode, const StopCheck& stop) {
    if ((mode != 0 && mode != 1) || n <= 0) return;
    const size_t m = static_cast<size_t>(n);
    polled_units(m, 4, stop, [a, m](size_t i) { a[i * (m + 1)] = 0.0; });
}

// One survivor per group g (the individuals whose groupIdx is g, all
// associated with reference vector usedRefs[g]): among the feasible members
// (cvSum <= 1e-12) the smallest penalised distance
// (acos(1 - cosDist[i][r]) * anglePenalty[r] + 1) * transNorm[i]; when none
// is feasible, the smallest cvSum.  A later member wins only when strictly
// smaller; a single candidate is taken without computation.  groupIdx
// entries lie in [0, G), usedRefs entries in [0, K).  One pass over the
// individuals in row order, which meets every group's members in ascending
// order, each weighed as an arc cosine.
inline void cal_choose_flag(int32_t* flags, int N, int G, const int32_t* usedRefs, const int32_t* groupIdx,
                            const double* transNorm, const double* cvSum, const double* cosDist, int K,
                            const double* anglePenalty, const StopCheck& stop) {
    if (N <= 0 || G <= 0) return;
    const size_t n = static_cast<size_t>(N), g_count = static_cast<size_t>(G), k = static_cast<size_t>(K);
    std::vector<guide::GroupPick> groups = polled_fill(g_count, guide::GroupPick{}, stop);
    // The angle from the stored 1 - cosine, its argument held to [-1, 1]
    // (rounding may step past 1 for an individual on the reference
    // direction); NaN stays NaN.
    auto penalised = [=](size_t i, size_t r) {
        double c = 1.0 - cosDist[i * k + r];
        if (c > 1.0) c = 1.0;
        else if (c < -1.0) c = -1.0;
        return (std::acos(c) * anglePenalty[r] + 1.0) * transNorm[i];
    };
    polled_units(n, guide::kAcosSteps, stop, [&, p = groups.data()](size_t i) {
        guide::GroupPick& g = p[static_cast<size_t>(groupIdx[i])];
        if (g.members++ == 0 || cvSum[i] < g.cv_best) {
            g.cv_best = cvSum[i];
            g.cv_pick = i;
        }
        if (!(cvSum[i] <= 1e-12)) return;
        if (g.feasible++ == 0) {
            g.pick = i;
            return;
        }
        const size_t r = static_cast<size_t>(usedRefs[groupIdx[i]]);
        if (g.feasible == 2) g.best = penalised(g.pick, r);
        const double d = penalised(i, r);
        if (d < g.best) {
            g.best = d;
            g.pick = i;
        }
    });
    polled_units(g_count, 1, stop, [&, p = groups.data()](size_t g) {
        if (p[g].members != 0) flags[p[g].feasible != 0 ? p[g].pick : p[g].cv_pick] = 1;
    });
}

}  // namespace mvx
