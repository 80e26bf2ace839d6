// Reference-point niche selection (anchorniche): extreme points, intercepts,
// distances to reference lines and the niche choice in the critical level.
//
// Plain C++ over raw buffers, no Python.  Every routine takes the mode last
// but for the stop check: 0 and 1 run the same loop, any other value writes
// nothing.  Running extremes start at the first element and pass on only to
// a strictly smaller (greater) element, so ties keep the earliest and a later
// NaN never wins.  The loops are polled (common/polled.hpp): a row of the
// objectives costs its M entries, a division or a square root a few steps,
// an update of the niche counts a few hundred.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "common/crand.hpp"
#include "common/matcore.hpp"
#include "common/polled.hpp"
#include "common/stopcheck.hpp"

namespace mvx {

namespace niche {
inline bool mode_ok(int mode) { return mode == 0 || mode == 1; }
// A division or a square root, in steps.
inline constexpr size_t kDivSteps = 4;
// An update of the niche counts: an erase and an insertion in a tree of NR
// nodes (a node freed and one allocated, a walk down the tree).
inline constexpr size_t kSetSteps = 256;
inline size_t count(int n) { return n > 0 ? static_cast<size_t>(n) : 0; }

// The largest scaled entry x_k / 1e-6 of a row (first position at, m when
// there is none) and the largest of the others; -inf where there is none.
struct Top {
    double top, second;
    size_t at;
};
}  // namespace niche

// idx[j]: the row whose achievement scalarising value for axis j (weight 1 on
// j, 1e-6 on the others) is smallest.
//
// The value of row i for axis j is the running maximum that starts at x_j and
// takes x_k / 1e-6 for k = j + 1, ..., M - 1, 0, ..., j - 1: NaN when x_j is
// NaN, else the largest of x_j and the scaled entries that are not NaN.  The
// largest scaled entry off axis j is the row's largest one, or its second
// largest on the axis that holds the largest, so a row takes O(M), not
// O(M^2): M steps that find them, then M that compare the row's values.
// (Which of two zeros of opposite sign is kept does not matter: the value is
// only compared.)
inline void cal_extreme(const double* src, int rows, int cols, int32_t* idx, int mode, const StopCheck& stop) {
    if (!niche::mode_ok(mode) || cols < 1) return;
    const size_t n = niche::count(rows), m = static_cast<size_t>(cols);
    if (n <= 1) {
        polled_blocks(m, 1, stop, [idx](Block b) { std::fill(idx + b.lo, idx + b.hi, 0); });
        return;
    }
    std::vector<double> values = polled_fill(m, 0.0, stop);
    double* best = values.data();
    niche::Top carried{};
    carried = polled_rows_fold(Rows{n, 2 * m, niche::kDivSteps}, stop, std::move(carried),
                               [=](niche::Top& t, size_t i, size_t from, size_t to) {
                                   const double* s = src + i * m;
                                   niche::Top r = from == 0 ? niche::Top{-INFINITY, -INFINITY, m} : t;
                                   for (size_t k = from, end = to < m ? to : m; k < end; ++k) {
                                       const double w = s[k] / 1e-6;
                                       if (std::isnan(w)) continue;
                                       if (r.at == m || w > r.top) {
                                           r.second = r.at == m ? r.second : r.top;
                                           r.top = w;
                                           r.at = k;
                                       } else if (w > r.second) {
                                           r.second = w;
                                       }
                                   }
                                   t = r;
                                   for (size_t j = from > m ? from - m : 0; j + m < to; ++j) {
                                       const double off = j == r.at ? r.second : r.top;
                                       const double v = std::isnan(s[j]) || !(off > s[j]) ? s[j] : off;
                                       if (i == 0 || v < best[j]) {
                                           best[j] = v;
                                           idx[j] = static_cast<int32_t>(i);
                                       }
                                   }
                               });
}

// out[j] = 1 / h, h the column maximum (raised by 1e-6 when at most 1e-6).
inline void cal_a(const double* src, double* out, int rows, int cols, int mode, const StopCheck& stop) {
    if (!niche::mode_ok(mode) || rows < 1 || cols < 1) return;
    m_max_axis(src, rows, cols, 0, out, mode, stop);
    polled_units(static_cast<size_t>(cols), niche::kDivSteps, stop, [out](size_t j) {
        double h = out[j];
        if (h <= 1e-6) h += 1e-6;
        out[j] = 1.0 / h;
    });
}

// out[i] = |x_i| * omc(i, assoc[i]): the distance of candidate i from the
// line of its reference point.  A slightly negative 1 - cos^2 (rounding) is
// taken as 0; NaN stays NaN.
inline void cal_d(const double* x, const double* omc, const int32_t* assoc, double* out, int rows, int cols, int nref,
                  int mode, const StopCheck& stop) {
    if (!niche::mode_ok(mode) || rows < 1) return;
    const size_t n = static_cast<size_t>(rows), m = niche::count(cols), r = niche::count(nref);
    double carried = 0.0;
    carried = polled_rows_fold(Rows{n, m, 1, niche::kDivSteps}, stop, carried,
                               [=](double& s, size_t i, size_t from, size_t to) {
                                   const double* row = x + i * m;
                                   if (from == 0) s = 0.0;
                                   for (size_t j = from; j < to; ++j) s += row[j] * row[j];
                                   if (to == m) {
                                       double c = omc[i * r + static_cast<size_t>(assoc[i])];
                                       if (c < 0.0) c = 0.0;
                                       out[i] = std::sqrt(s * c);
                                   }
                               });
}

// c -> 1 - c * c, in place.
inline void do_one_minus_cos_square(double* a, int rows, int cols, int mode, const StopCheck& stop) {
    if (!niche::mode_ok(mode) || rows < 1 || cols < 1) return;
    const size_t n = static_cast<size_t>(rows) * static_cast<size_t>(cols);
    polled_blocks(n, 1, stop, [a](Block b) {
        for (size_t k = b.lo; k < b.hi; ++k) a[k] = 1.0 - a[k] * a[k];
    });
}

// The niche choice: K survivors of the N2 critical-level individuals go one by
// one to the lowest-indexed available reference point with the smallest
// niche count; at niche count 0 the member nearest its line is taken, else
// its first member.  critChoose[k] becomes 1 for each chosen k.  The C
// library generator is seeded with `seed` and nothing is drawn.
// Returns false, having chosen fewer than K, when the guarantees do not hold
// (NR >= 1, N2 >= K, every assocRef entry in [0, NR)).
inline bool cal_Crichoose(int32_t* critChoose, int K, int N1, int N2, int NR, const int32_t* assocRef,
                          const double* perpDist, int seed, const StopCheck& stop) {
    {
        CRand g(static_cast<uint32_t>(seed));
    }
    const size_t n1 = niche::count(N1), n2 = niche::count(N2);
    if (NR < 1) return K <= 0;
    const size_t nr = static_cast<size_t>(NR);
    if (!polled_while(n1 + n2, 1, stop,
                      [=](size_t i) { return assocRef[i] >= 0 && static_cast<size_t>(assocRef[i]) < nr; }))
        return false;
    if (K <= 0) return true;

    std::vector<size_t> niche_count = polled_fill<size_t>(nr, 0, stop);
    polled_units(n1, 1, stop, [assocRef, c = niche_count.data()](size_t i) { ++c[static_cast<size_t>(assocRef[i])]; });
    // The members of reference point r are members[start[r] .. start[r + 1]),
    // ascending (bucketed by a counting pass, filled in from the end of each
    // bucket); first[r] is the first member not yet looked at.
    std::vector<size_t> start = polled_fill<size_t>(nr + 1, 0, stop), first = polled_fill<size_t>(nr, 0, stop);
    std::vector<size_t> members = polled_fill<size_t>(n2, 0, stop);
    const int32_t* crit = assocRef + n1;
    polled_units(n2, 1, stop, [crit, s = start.data()](size_t k) { ++s[static_cast<size_t>(crit[k]) + 1]; });
    polled_units(nr, 1, stop, [s = start.data(), f = first.data()](size_t r) { f[r] = s[r + 1] += s[r]; });
    polled_units(n2, 1, stop, [crit, n2, f = first.data(), m = members.data()](size_t k) {
        const size_t last = n2 - 1 - k;
        m[--f[static_cast<size_t>(crit[last])]] = last;
    });
    std::set<std::pair<size_t, size_t>> order;  // (niche count, reference index)
    polled_units(nr, niche::kSetSteps, stop, [&](size_t r) { order.emplace(niche_count[r], r); });

    StopMeter meter(stop);
    for (int chosen = 0; chosen < K;) {
        meter.add(niche::kSetSteps);
        if (order.empty()) return false;
        const auto [cnt, r] = *order.begin();
        const size_t passed = first[r];
        while (first[r] < start[r + 1] && critChoose[members[first[r]]] != 0) ++first[r];
        meter.add(first[r] - passed);
        if (first[r] == start[r + 1]) {
            order.erase(order.begin());
            continue;
        }
        size_t pick = members[first[r]];
        if (cnt == 0 && start[r + 1] - first[r] >= 2) {
            meter.add(start[r + 1] - first[r]);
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
