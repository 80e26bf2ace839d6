// The distinct rows of a float64 matrix in ascending lexicographic order (by
// column 0, ties by column 1, and so on), with each row's distinct row and
// each distinct row's multiplicity and first occurrence: numpy's unique over
// rows, sorted stably.
//
// Values order as numpy sorts them: ascending, -0.0 and 0.0 alike, NaN after
// every number and alike.  Rows are equal when every pair of entries compares
// equal, so -0.0 equals 0.0 and a row holding NaN equals no row: it is a
// distinct row of its own.  Two rows that hold NaN at the same places and
// are equal elsewhere sort alike without being equal; their order is then
// the sort's own choice, in which numpy's unstable sort and this stable one
// may differ (nan_rows_alike finds them).
//
// The rows are sorted by the high half of column 0's key first (a radix
// sort, stable, so equal keys keep the row order); runs that tie there are
// then sorted by the whole row, ties by row number, so each run of equal
// rows starts with its first occurrence.  A comparison of two rows reads up
// to m values of each.
//
// Plain C++ over raw buffers, no Python.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/polled.hpp"
#include "common/stopcheck.hpp"
#include "sorting/kernels/keysort.hpp"

namespace mvx {
namespace sorting {

inline bool has_nan(const double* a, size_t count, const StopCheck& stop) {
    return !polled_blocks_while(count, 1, stop, [a](Block b) {
        for (size_t k = b.lo; k < b.hi; ++k)
            if (std::isnan(a[k])) return false;
        return true;
    });
}

struct RowUnique {
    std::vector<size_t> first;    // per distinct row: its first occurrence (a row number)
    std::vector<int32_t> counts;  // per distinct row: how many rows equal it
    std::vector<size_t> back;     // per row: the index of its distinct row
};

namespace rowunique {

// Whether u sorts before v; with Nan, NaN after every number.
template <bool Nan>
inline bool before(double u, double v) {
    if constexpr (Nan) return u < v || (std::isnan(v) && !std::isnan(u));
    else return u < v;
}

// A value's key for the radix sort: order_key, NaN above every number.
template <bool Nan>
inline uint64_t key_of(double v) {
    if constexpr (Nan) return std::isnan(v) ? ~uint64_t{0} : order_key(v);
    else return order_key(v);
}

// The order of rows x and y of m values at a: by their values, then by
// their row numbers.
template <bool Nan>
struct RowLess {
    const double* a;
    size_t m;
    bool operator()(size_t x, size_t y) const {
        const double *p = a + x * m, *q = a + y * m;
        for (size_t k = 0; k < m; ++k) {
            if (before<Nan>(p[k], q[k])) return true;
            if (before<Nan>(q[k], p[k])) return false;
        }
        return x < y;
    }
};

template <bool Nan>
inline RowUnique unique(const double* a, size_t n, size_t m, const StopCheck& stop) {
    std::vector<uint64_t> key, key2;
    std::vector<size_t> order, order2;
    polled_size(key, n, stop);
    polled_size(order, n, stop);
    polled_units(n, 2, stop, [a, m, k = key.data(), o = order.data()](size_t r) {
        k[r] = m ? key_of<Nan>(a[r * m]) : 0;
        o[r] = r;
    });
    key_sort(key, order, key2, order2, 32, stop);
    StopMeter meter(stop);
    high_half_runs(key, meter, [&meter, less = RowLess<Nan>{a, m}, o = order.data(), m](size_t s, size_t e) {
        polled_sort(o + s, o + e, m + 1, meter, less);
    });
    RowUnique u;
    polled_size(u.back, n, stop);
    // a row compared with the distinct row before it: m values
    polled_units(n, m + 4, stop, [&u, a, m, o = order.data()](size_t s) {
        const size_t r = o[s];
        const double *x = a + r * m, *last = s == 0 ? x : a + u.first.back() * m;
        if (s == 0 || !std::equal(x, x + m, last)) {
            u.first.push_back(r);
            u.counts.push_back(0);
        }
        ++u.counts.back();
        u.back[r] = u.first.size() - 1;
    });
    return u;
}

}  // namespace rowunique

// `a` holds n rows of m values, row-major and contiguous; `nan` whether it
// holds NaN.
inline RowUnique unique_rows(const double* a, size_t n, size_t m, bool nan, const StopCheck& stop) {
    return nan ? rowunique::unique<true>(a, n, m, stop) : rowunique::unique<false>(a, n, m, stop);
}

// Whether two rows holding NaN sort alike (NaN at the same places, equal
// elsewhere): the rows holding NaN sorted, then compared side by side.  A
// row is scanned for NaN, a pair of rows compared: m values.
inline bool nan_rows_alike(const double* a, size_t n, size_t m, const StopCheck& stop) {
    std::vector<size_t> rows;
    polled_units(n, m, stop, [&rows, a, m](size_t r) {
        if (std::any_of(a + r * m, a + (r + 1) * m, [](double v) { return std::isnan(v); })) rows.push_back(r);
    });
    if (rows.size() < 2) return false;
    StopMeter meter(stop);
    polled_sort(rows.begin(), rows.end(), m + 1, meter, rowunique::RowLess<true>{a, m});
    // the loop ends at the first pair alike
    return !polled_while(rows.size() - 1, m, stop, [r = rows.data(), a, m](size_t t) {
        const double *x = a + r[t] * m, *y = a + r[t + 1] * m;
        for (size_t k = 0; k < m; ++k)
            if (!(x[k] == y[k] || (std::isnan(x[k]) && std::isnan(y[k])))) return true;
        return false;
    });
}

}  // namespace sorting
}  // namespace mvx
