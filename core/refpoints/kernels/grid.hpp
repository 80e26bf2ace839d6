// The full grid of `n` values per axis in `dim` dimensions, one point per
// row: every combination of the values lins[0 .. n-1] on every axis.
//
// Row order: the index of column 1 varies slowest, then that of column 0,
// then columns 2, 3, ..., the last column fastest (for one dimension the
// values in order).  The point with value indices (b, a, c_2, ..., c_(dim-1))
// in columns (0, 1, 2, ..., dim-1) is row
//     a n^(dim-1) + b n^(dim-2) + c_2 n^(dim-3) + ... + c_(dim-1).
//
// Plain C++ over raw buffers, no Python.
#pragma once

#include <cstddef>
#include <cstring>
#include <vector>

namespace mvx {
namespace grid {

// Writes `rows` = n^dim rows of dim values into `out`.  n, dim >= 1.
inline void points(const double* lins, size_t n, size_t dim, double* out, size_t rows) {
    if (rows == 0 || dim == 0) return;
    // Columns from the slowest-varying to the fastest.
    std::vector<size_t> order(dim), idx(dim, 0);
    for (size_t k = 0; k < dim; ++k) order[k] = k;
    if (dim >= 2) order[0] = 1, order[1] = 0;
    for (size_t k = 0; k < dim; ++k) out[k] = lins[0];
    for (size_t r = 1; r < rows; ++r) {
        double* row = out + r * dim;
        std::memcpy(row, row - dim, dim * sizeof(double));
        // Odometer step: the fastest column advances, wrapping columns carry.
        for (size_t p = dim; p-- > 0;) {
            const size_t col = order[p];
            if (++idx[col] < n) {
                row[col] = lins[idx[col]];
                break;
            }
            idx[col] = 0;
            row[col] = lins[0];
        }
    }
}

}  // namespace grid
}  // namespace mvx
