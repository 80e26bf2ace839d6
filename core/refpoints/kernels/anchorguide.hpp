// Reference-vector-guided selection (anchorguide): the angle of each
// reference vector to its nearest neighbour, the zeroed diagonal of a
// self-cosine matrix, and the pick of one survivor per reference vector.
//
// Plain C++ over raw buffers, no Python.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/matcore.hpp"

namespace mvx {

// out[r] = acos(largest entry of row r of S) (a later entry wins only when
// strictly greater).
inline void calGamma(const double* S, int rows, int cols, double* out, int mode) {
    if ((mode != 0 && mode != 1) || rows <= 0 || cols <= 0) return;
    m_max_axis(S, rows, cols, 1, out, mode);
    for (size_t r = 0; r < static_cast<size_t>(rows); ++r) out[r] = std::acos(out[r]);
}

// The n diagonal entries of the n x n matrix a set to 0.0.
inline void modify_the_eye_elements(double* a, int n, int mode) {
    if ((mode != 0 && mode != 1) || n <= 0) return;
    const size_t m = static_cast<size_t>(n);
    for (size_t i = 0; i < m; ++i) a[i * (m + 1)] = 0.0;
}

// One survivor per group g (the individuals whose groupIdx is g, all
// associated with reference vector usedRefs[g]): among the feasible members
// (cvSum <= 1e-12) the smallest penalised distance
// (acos(1 - cosDist[i][r]) * anglePenalty[r] + 1) * transNorm[i]; when none
// is feasible, the smallest cvSum.  A later member wins only when strictly
// smaller; a single candidate is taken without computation.  groupIdx
// entries lie in [0, G), usedRefs entries in [0, K).
inline void cal_choose_flag(int32_t* flags, int N, int G, const int32_t* usedRefs, const int32_t* groupIdx,
                            const double* transNorm, const double* cvSum, const double* cosDist, int K,
                            const double* anglePenalty) {
    if (N <= 0 || G <= 0) return;
    const size_t n = static_cast<size_t>(N), g_count = static_cast<size_t>(G), k = static_cast<size_t>(K);
    // Members of every group in ascending row order (one counting pass).
    std::vector<size_t> start(g_count + 1, 0), members(n);
    for (size_t i = 0; i < n; ++i) ++start[static_cast<size_t>(groupIdx[i]) + 1];
    for (size_t g = 0; g < g_count; ++g) start[g + 1] += start[g];
    std::vector<size_t> fill(start.begin(), start.end() - 1);
    for (size_t i = 0; i < n; ++i) members[fill[static_cast<size_t>(groupIdx[i])]++] = i;

    for (size_t g = 0; g < g_count; ++g) {
        const size_t* first = members.data() + start[g];
        const size_t* last = members.data() + start[g + 1];
        if (first == last) continue;
        const size_t r = static_cast<size_t>(usedRefs[g]);
        size_t feasible = 0, only = 0;
        for (const size_t* p = first; p != last; ++p)
            if (cvSum[*p] <= 1e-12 && feasible++ == 0) only = *p;
        size_t pick;
        if (feasible == 1) {
            pick = only;
        } else if (feasible >= 2) {
            // The angle from the stored 1 - cosine, its argument held to [-1, 1]
            // (rounding may step past 1 for an individual on the reference
            // direction); NaN stays NaN.
            auto penalised = [&](size_t i) {
                double c = 1.0 - cosDist[i * k + r];
                if (c > 1.0) c = 1.0;
                else if (c < -1.0) c = -1.0;
                return (std::acos(c) * anglePenalty[r] + 1.0) * transNorm[i];
            };
            pick = only;
            double best = penalised(only);
            for (const size_t* p = first; p != last; ++p) {
                const size_t i = *p;
                if (i <= only || !(cvSum[i] <= 1e-12)) continue;
                const double d = penalised(i);
                if (d < best) {
                    best = d;
                    pick = i;
                }
            }
        } else {
            pick = *first;
            double best = cvSum[pick];
            for (const size_t* p = first + 1; p != last; ++p)
                if (cvSum[*p] < best) {
                    best = cvSum[*p];
                    pick = *p;
                }
        }
        flags[pick] = 1;
    }
}

}  // namespace mvx
