// Native steps of nichegap: the crowding distance of a population, level by
// level.
//
// Rows with equal level values (exact float64 equality) form one level; the
// levels run in ascending value, a largest infinite value being left out.
// Within a level every objective is sorted stably (NaN last); the members at
// the two ends of the sorted order get +inf in that objective and every
// interior member the term (next - previous) / (last - first + 1e-6), written
// straight into the member's own slot.  A member's distance is the sum of its
// terms, objectives added in ascending order from 0 (m_sum_axis).  Rows of
// no processed level keep 0.
//
// Plain C++ over raw buffers, no Python.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "common/matcore.hpp"
#include "common/stopcheck.hpp"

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
                     const StopCheck& stop = StopCheck()) {
    std::fill(dis, dis + N, 0.0);
    if (N == 0) return;
    std::vector<Key> byLevel(N);
    for (size_t p = 0; p < N; ++p) byLevel[p] = Key{lv[p], static_cast<uint32_t>(p)};
    // the sorts poll about every StopCheck::kEvery comparisons
    size_t compared = 0;
    auto less = [&](const Key& a, const Key& b) {
        stop.at(++compared);
        return key_less(a, b);
    };
    std::sort(byLevel.begin(), byLevel.end(), less);
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<Key> keys;
    std::vector<double> terms, sums;
    for (size_t start = 0; start < N;) {
        size_t end = start + 1;
        while (end < N && byLevel[end].v == byLevel[start].v) ++end;
        if (end == N && std::isinf(byLevel[start].v)) break;  // the largest value, infinite: unranked rows
        const size_t n = end - start;
        terms.assign(M * n, 0.0);
        keys.resize(n);
        for (size_t r = 0; r < M; ++r) {
            for (size_t k = 0; k < n; ++k) keys[k] = Key{X.at(rows[byLevel[start + k].k], r), static_cast<uint32_t>(k)};
            std::sort(keys.begin(), keys.end(), less);
            double* t = terms.data() + r * n;
            calSums(keys.data(), n, t, mode);
            t[keys[0].k] = inf;
            t[keys[n - 1].k] = inf;
        }
        sums.resize(n);
        m_sum_axis(terms.data(), static_cast<int>(M), static_cast<int>(n), 0, sums.data(), mode);
        for (size_t k = 0; k < n; ++k) dis[byLevel[start + k].k] = sums[k];
        start = end;
    }
}

}  // namespace crowd
}  // namespace mvx
