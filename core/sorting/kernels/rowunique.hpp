// The distinct rows of a float64 matrix in ascending lexicographic order (by
// column 0, ties by column 1, and so on), with each row's distinct row and
// each distinct row's multiplicity and first occurrence.
//
// Rows are equal when every pair of entries compares equal (so -0.0 equals
// 0.0).  The order is a strict weak ordering only without NaN: callers check
// has_nan first and leave rows holding NaN to numpy.
//
// Plain C++ over raw buffers, no Python.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/stopcheck.hpp"
#include "sorting/kernels/keysort.hpp"

namespace mvx {
namespace sorting {

inline bool has_nan(const double* a, size_t count) {
    for (size_t k = 0; k < count; ++k)
        if (std::isnan(a[k])) return true;
    return false;
}

struct RowUnique {
    std::vector<size_t> first;    // per distinct row: its first occurrence (a row number)
    std::vector<int32_t> counts;  // per distinct row: how many rows equal it
    std::vector<size_t> back;     // per row: the index of its distinct row
};

// `a` holds n rows of m values, row-major and contiguous, without NaN.
// Polls `stop` about every StopCheck::kEvery rows.
inline RowUnique unique_rows(const double* a, size_t n, size_t m, const StopCheck& stop = StopCheck()) {
    auto row = [=](size_t r) { return a + r * m; };
    // Sorted by the high half of column 0's key first (a radix sort, stable,
    // so equal keys keep the row order); runs that tie there are then sorted
    // by the whole row, ties by row number, so each run of equal rows starts
    // with its first occurrence.
    std::vector<uint64_t> key(n), key2;
    std::vector<size_t> order(n), order2;
    for (size_t r = 0; r < n; ++r) {
        key[r] = m ? order_key(a[r * m]) : 0;
        order[r] = r;
    }
    key_sort(key, order, key2, order2, 32, stop);
    auto row_less = [&](size_t x, size_t y) {
        const double *p = row(x), *q = row(y);
        for (size_t k = 0; k < m; ++k) {
            if (p[k] < q[k]) return true;
            if (q[k] < p[k]) return false;
        }
        return x < y;
    };
    StopMeter meter(stop);
    for (size_t s = 0; s < n;) {
        size_t e = s + 1;
        while (e < n && key[e] >> 32 == key[s] >> 32) ++e;
        meter.add((e - s) * 16);  // a sort of the run, or a row passed over
        if (e - s > 1)
            std::sort(order.begin() + static_cast<std::ptrdiff_t>(s), order.begin() + static_cast<std::ptrdiff_t>(e),
                      row_less);
        s = e;
    }
    RowUnique u;
    u.back.resize(n);
    for (size_t s = 0; s < n; ++s) {
        stop.at(s * 4);
        const size_t r = order[s];
        if (s == 0 || !std::equal(row(r), row(r) + m, row(u.first.back()))) {
            u.first.push_back(r);
            u.counts.push_back(0);
        }
        ++u.counts.back();
        u.back[r] = u.first.size() - 1;
    }
    return u;
}

}  // namespace sorting
}  // namespace mvx
