// Native steps of nichegap: the crowding distance of a population, level by
// level.
//
// Rows with equal level values (exact float64 equality) form one level; the
// levels run in ascending value, a largest infinite value being left out.
// Within a level every objective is sorted stably (NaN last); the members at
// the two ends of the sorted order get +inf in that objective and every
// interior member the term (next - previous) / (last - first + 1e-6), written
// straight into the member's own slot.  A member's distance is the sum of its
// terms, objectives added in ascending order from 0 (as m_sum_axis adds the
// rows of a matrix of them).  Rows of no processed level keep 0.  mode is
// Parallel's flag, 0 or 1, which changes nothing.
//
// The sorts count their comparisons; an objective of a level costs a few
// steps a member (its value read, its term written and added).
//
// Plain C++ over raw buffers, no Python.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "common/polled.hpp"
#include "common/stopcheck.hpp"
#include "sorting/kernels/keysort.hpp"

namespace mvx {
namespace crowd {

// A strided float64 matrix: element (i, j) at base + i*rs + j*cs bytes.
struct View {
    const char* base;
    std::ptrdiff_t rs, cs;
    double at(size_t i, size_t j) const {
        return *reinterpret_cast<const double*>(base + static_cast<std::ptrdiff_t>(i) * rs +
                                                static_cast<std::ptrdiff_t>(j) * cs);
    }
};

struct Key {
    double v;
    uint32_t k;  // the member's slot
};

// numpy's ascending order, made stable by the slot: NaN after every number.
inline bool key_less(const Key& a, const Key& b) {
    if (a.v < b.v) return true;
    if (b.v < a.v) return false;
    const bool an = std::isnan(a.v), bn = std::isnan(b.v);
    if (an != bn) return bn;
    return a.k < b.k;
}

// The interior terms of one objective of one level: `keys` holds the level's
// n values in ascending stable order with their member slots; dst[slot] gets
// each member's term (interior members only; n below 3 writes nothing).
// mode 0 and 1 run the same loop; any other mode writes nothing.
inline void calSums(const Key* keys, size_t n, double* dst, int mode) {
    if ((mode != 0 && mode != 1) || n < 3) return;
    const double span = keys[n - 1].v - keys[0].v + 1e-6;
    for (size_t k = 1; k + 1 < n; ++k) dst[keys[k].k] = (keys[k + 1].v - keys[k - 1].v) / span;
}

// Crowding distance of the population made of rows rows[0..N) of X, M
// objectives, whose level values are lv[0..N) (no NaN: the caller refuses
// them).  dis[p] for population row p.
inline void nichegap(View X, const size_t* rows, size_t N, size_t M, const double* lv, double* dis, int mode,
                     const StopCheck& stop) {
    polled_blocks(N, 1, stop, [dis](Block b) { std::fill(dis + b.lo, dis + b.hi, 0.0); });
    if (N == 0) return;
    StopMeter meter(stop);  // the sorts' comparisons, the levels and their objectives
    auto less = [](const Key& a, const Key& b) { return key_less(a, b); };
    std::vector<Key> byLevel = polled_fill(N, Key{}, stop), keys;
    polled_units(N, 1, stop, [lv, k = byLevel.data()](size_t p) { k[p] = Key{lv[p], static_cast<uint32_t>(p)}; });
    polled_sort(byLevel.begin(), byLevel.end(), 1, meter, less);
    const double inf = std::numeric_limits<double>::infinity();
    // a level's terms of one objective, and their sums over the objectives
    // in ascending order from 0 (all 0 between levels)
    std::vector<double> terms, sums;
    const Key* const members = byLevel.data();
    for (size_t start = 0; start < N;) {
        size_t end = start + 1;
        while (end < N && byLevel[end].v == byLevel[start].v) ++end;
        meter.add(end - start);
        if (end == N && std::isinf(byLevel[start].v)) break;  // the largest value, infinite: unranked rows
        const size_t n = end - start;
        if (keys.size() < n) {
            sorting::polled_size(keys, n, stop);
            sorting::polled_size(terms, n, stop);
            sorting::polled_size(sums, n, stop);
        }
        const Key* const level = members + start;
        Key* const kd = keys.data();
        double* const t = terms.data();
        double* const sd = sums.data();
        for (size_t r = 0; r < M; ++r) {
            // a member's value read and its term cleared, then its term written and added
            polled_blocks(n, 3, stop, [X, rows, level, kd, t, r](Block b) {
                for (size_t k = b.lo; k < b.hi; ++k) {
                    kd[k] = Key{X.at(rows[level[k].k], r), static_cast<uint32_t>(k)};
                    t[k] = 0.0;
                }
            });
            polled_sort(kd, kd + n, 1, meter, less);
            meter.add(n + 16);  // calSums, and the objective's own few steps
            calSums(kd, n, t, mode);
            t[kd[0].k] = inf;
            t[kd[n - 1].k] = inf;
            polled_blocks(n, 1, stop, [t, sd](Block b) {
                for (size_t k = b.lo; k < b.hi; ++k) sd[k] += t[k];
            });
        }
        polled_blocks(n, 2, stop, [dis, level, sd](Block b) {
            for (size_t k = b.lo; k < b.hi; ++k) {
                dis[level[k].k] = sd[k];
                sd[k] = 0.0;  // for the next level
            }
        });
        start = end;
    }
}

}  // namespace crowd
}  // namespace mvx
