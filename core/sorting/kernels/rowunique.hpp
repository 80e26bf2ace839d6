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
inline RowUnique unique_rows(const double* a, size_t n, size_t m) {
    auto row = [=](size_t r) { return a + r * m; };
    // The first column travels with the row number, so most comparisons
    // touch no row; ties by row number, so each run of equal rows starts
    // with its first occurrence.
    struct Key {
        double v;
        size_t r;
    };
    std::vector<Key> order(n);
    for (size_t r = 0; r < n; ++r) order[r] = Key{m ? a[r * m] : 0.0, r};
    std::sort(order.begin(), order.end(), [&](const Key& x, const Key& y) {
        if (x.v < y.v) return true;
        if (y.v < x.v) return false;
        const double *p = row(x.r), *q = row(y.r);
        for (size_t k = 1; k < m; ++k) {
            if (p[k] < q[k]) return true;
            if (q[k] < p[k]) return false;
        }
        return x.r < y.r;
    });
    RowUnique u;
    u.back.resize(n);
    for (size_t s = 0; s < n; ++s) {
        const size_t r = order[s].r;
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
