// The full grid of `n` values per axis in `dim` dimensions, one point per
// row: every combination of the values lins[0 .. n-1] on every axis, lins
// being numpy's linspace(0, 1, n).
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
#include <vector>

#include "common/polled.hpp"
#include "common/stopcheck.hpp"

namespace mvx {
namespace grid {

// numpy's linspace(0, 1, n) for n >= 2: value k is k * (1 / (n - 1)), the
// last one exactly 1.  A value is a step (a column of billions is legal).
inline void linspace(double* out, size_t n, const StopCheck& stop) {
    const double step = 1.0 / static_cast<double>(n - 1);
    polled_blocks(n, 1, stop, [out, step](Block b) {
        for (size_t k = b.lo; k < b.hi; ++k) out[k] = static_cast<double>(k) * step;
    });
    out[n - 1] = 1.0;
}

// Writes `rows` = n^dim rows of dim values into `out`.  n >= 2, dim >= 1.
// A unit is n rows that share all columns but the fastest: n dim values
// written, then a step of the odometer over the slower columns.
inline void points(size_t n, size_t dim, double* out, size_t rows, const StopCheck& stop) {
    if (rows == 0 || dim == 0) return;
    if (dim == 1) return linspace(out, rows, stop);
    std::vector<double> lins(n);
    linspace(lins.data(), n, stop);
    // Columns from the slowest-varying to the fastest; the fastest one runs
    // through lins within each block of n rows that share the other columns.
    std::vector<size_t> order(dim), idx(dim, 0);
    for (size_t k = 0; k < dim; ++k) order[k] = k;
    order[0] = 1, order[1] = 0;
    const size_t fast = order[dim - 1];
    std::vector<double> prefix(dim, lins[0]);
    polled_units(rows / n, (n + 1) * dim, stop,
                 [=, lins = lins.data(), order = order.data(), idx = idx.data(), prefix = prefix.data()](size_t unit) {
                     // the unit's n rows column by column: lins down the fastest
                     // column, the prefix down every other
                     double* const rows_of = out + unit * n * dim;
                     for (size_t k = 0; k < dim; ++k) {
                         double* col = rows_of + k;
                         if (k == fast) {
                             for (size_t t = 0; t < n; ++t) col[t * dim] = lins[t];
                         } else {
                             const double v = prefix[k];
                             for (size_t t = 0; t < n; ++t) col[t * dim] = v;
                         }
                     }
                     // Odometer step over the slower columns.
                     for (size_t p = dim - 1; p-- > 0;) {
                         const size_t col = order[p];
                         if (++idx[col] < n) {
                             prefix[col] = lins[idx[col]];
                             break;
                         }
                         idx[col] = 0;
                         prefix[col] = lins[0];
                     }
                 });
}

}  // namespace grid
}  // namespace mvx
