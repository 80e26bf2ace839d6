// Reference-point niche selection (anchorniche): extreme points, intercepts,
// distances to reference lines and the niche choice in the critical level.
//
// Plain C++ over raw buffers, no Python.  Every routine takes the mode last:
// 0 and 1 run the same loop, any other value writes nothing.  Running
// extremes start at the first element and pass on only to a strictly smaller
// (greater) element, so ties keep the earliest and a later NaN never wins.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "common/crand.hpp"
#include "common/stopcheck.hpp"

namespace mvx {

namespace niche {
inline bool mode_ok(int mode) { return mode == 0 || mode == 1; }
// The cost of one step of the niche choice (a set update) in simple steps.
inline constexpr size_t kStepCost = 16;
inline size_t count(int n) { return n > 0 ? static_cast<size_t>(n) : 0; }
}  // namespace niche

// idx[j]: the row whose achievement scalarising value for axis j (weight 1 on
// j, 1e-6 on the others) is smallest.
//
// The value of row i for axis j is the running maximum that starts at x_j and
// takes x_k / 1e-6 for k = j + 1, ..., M - 1, 0, ..., j - 1: NaN when x_j is
// NaN, else the largest of x_j and the scaled entries that are not NaN.  The
// largest scaled entry off axis j is the row's largest one, or its second
// largest on the axis that holds the largest, so a row takes O(M), not
// O(M^2).  (Which of two zeros of opposite sign is kept does not matter: the
// value is only compared.)
inline void cal_extreme(const double* src, int rows, int cols, int32_t* idx, int mode,
                        const StopCheck& stop = StopCheck()) {
    if (!niche::mode_ok(mode) || cols < 1) return;
    const size_t n = niche::count(rows), m = static_cast<size_t>(cols);
    if (n <= 1) {
        for (size_t j = 0; j < m; ++j) idx[j] = 0;
        return;
    }
    std::vector<double> best(m);
    for (const Block b : blocks(n, stop, StopCheck::kEvery / (m + 1)))
        for (size_t i = b.lo; i < b.hi; ++i) {
            const double* s = src + i * m;
            // top: the largest scaled entry (first position at) and the largest of
            // the others; -inf where there is none.
            double top = -INFINITY, second = -INFINITY;
            size_t at = m;
            for (size_t k = 0; k < m; ++k) {
                const double w = s[k] / 1e-6;
                if (std::isnan(w)) continue;
                if (at == m || w > top) {
                    second = at == m ? second : top;
                    top = w;
                    at = k;
                } else if (w > second) {
                    second = w;
                }
            }
            for (size_t j = 0; j < m; ++j) {
                const double off = j == at ? second : top;
                const double v = std::isnan(s[j]) || !(off > s[j]) ? s[j] : off;
                if (i == 0 || v < best[j]) {
                    best[j] = v;
                    idx[j] = static_cast<int32_t>(i);
                }
            }
        }
}

// out[j] = 1 / h, h the column maximum (raised by 1e-6 when at most 1e-6).
inline void cal_a(const double* src, double* out, int rows, int cols, int mode, const StopCheck& stop = StopCheck()) {
    if (!niche::mode_ok(mode) || rows < 1 || cols < 1) return;
    const size_t n = static_cast<size_t>(rows), m = static_cast<size_t>(cols);
    for (size_t j = 0; j < m; ++j) {
        double h = src[j];
        for (const Block b : blocks(n - 1, stop))
            for (size_t i = b.lo + 1; i < b.hi + 1; ++i)
                if (src[i * m + j] > h) h = src[i * m + j];
        if (h <= 1e-6) h += 1e-6;
        out[j] = 1.0 / h;
    }
}

// out[i] = |x_i| * omc(i, assoc[i]): the distance of candidate i from the
// line of its reference point.  A slightly negative 1 - cos^2 (rounding) is
// taken as 0; NaN stays NaN.
inline void cal_d(const double* x, const double* omc, const int32_t* assoc, double* out, int rows, int cols, int nref,
                  int mode, const StopCheck& stop = StopCheck()) {
    if (!niche::mode_ok(mode) || rows < 1) return;
    const size_t n = static_cast<size_t>(rows), m = niche::count(cols), r = niche::count(nref);
    for (const Block b : blocks(n, stop, StopCheck::kEvery / (m + 1)))
        for (size_t i = b.lo; i < b.hi; ++i) {
            double s = 0.0;
            for (size_t j = 0; j < m; ++j) s += x[i * m + j] * x[i * m + j];
            double c = omc[i * r + static_cast<size_t>(assoc[i])];
            if (c < 0.0) c = 0.0;
            out[i] = std::sqrt(s * c);
        }
}

// c -> 1 - c * c, in place.
inline void do_one_minus_cos_square(double* a, int rows, int cols, int mode, const StopCheck& stop = StopCheck()) {
    if (!niche::mode_ok(mode) || rows < 1 || cols < 1) return;
    const size_t n = static_cast<size_t>(rows) * static_cast<size_t>(cols);
    for (const Block b : blocks(n, stop))
        for (size_t k = b.lo; k < b.hi; ++k) a[k] = 1.0 - a[k] * a[k];
}

// The niche choice: K survivors of the N2 critical-level individuals go one by
// one to the lowest-indexed available reference point with the smallest
// niche count; at niche count 0 the member nearest its line is taken, else
// its first member.  critChoose[k] becomes 1 for each chosen k.  The C
// library generator is seeded with `seed` and nothing is drawn.
// Returns false, having chosen fewer than K, when the guarantees do not hold
// (NR >= 1, N2 >= K, every assocRef entry in [0, NR)).  Polls `stop` (K runs
// to the size of a population).
inline bool cal_Crichoose(int32_t* critChoose, int K, int N1, int N2, int NR, const int32_t* assocRef,
                          const double* perpDist, int seed, const StopCheck& stop = StopCheck()) {
    {
        CRand g(static_cast<uint32_t>(seed));
    }
    const size_t n1 = niche::count(N1), n2 = niche::count(N2);
    if (NR < 1) return K <= 0;
    const size_t nr = static_cast<size_t>(NR);
    for (size_t i = 0; i < n1 + n2; ++i)
        if (assocRef[i] < 0 || static_cast<size_t>(assocRef[i]) >= nr) return false;
    if (K <= 0) return true;
    if (static_cast<size_t>(K) > n2) return false;

    std::vector<size_t> niche_count(nr, 0);
    for (size_t i = 0; i < n1; ++i) ++niche_count[static_cast<size_t>(assocRef[i])];
    // Members of each reference point, ascending (bucketed by a counting pass).
    std::vector<size_t> start(nr + 1, 0), members(n2), next(nr, 0);
    for (size_t k = 0; k < n2; ++k) ++start[static_cast<size_t>(assocRef[n1 + k]) + 1];
    for (size_t r = 0; r < nr; ++r) start[r + 1] += start[r];
    for (size_t k = 0; k < n2; ++k) {
        const size_t r = static_cast<size_t>(assocRef[n1 + k]);
        members[start[r] + next[r]++] = k;
    }
    std::vector<size_t> first(start.begin(), start.end() - 1);  // first member not yet looked at
    std::set<std::pair<size_t, size_t>> order;                 // (niche count, reference index)
    for (size_t r = 0; r < nr; ++r) order.emplace(niche_count[r], r);

    StopMeter meter(stop);
    for (int chosen = 0; chosen < K;) {
        meter.add(niche::kStepCost);
        if (order.empty()) return false;
        const auto [cnt, r] = *order.begin();
        while (first[r] < start[r + 1] && critChoose[members[first[r]]] != 0) ++first[r];
        if (first[r] == start[r + 1]) {
            order.erase(order.begin());
            continue;
        }
        size_t pick = members[first[r]];
        if (cnt == 0 && start[r + 1] - first[r] >= 2) {
            double best = perpDist[n1 + pick];
            for (size_t p = first[r] + 1; p < start[r + 1]; ++p) {
                const size_t k = members[p];
                if (critChoose[k] == 0 && perpDist[n1 + k] < best) {
                    best = perpDist[n1 + k];
                    pick = k;
                }
            }
        }
        critChoose[pick] = 1;
        order.erase(order.begin());
        order.emplace(cnt + 1, r);
        ++chosen;
    }
    return true;
}

}  // namespace mvx
