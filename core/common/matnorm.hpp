// _matrix_normalize: every row of a float64 matrix scaled to unit Euclidean
// length, the step before cosines between rows are taken as dot products.
//
// Row i of `dst` is row i of `src` divided by its norm sqrt(sum of squares,
// summed in column order), one division per element.  The norm of a row is
// complete before the row is written, so `dst` may be `src`.  Nothing guards
// the norm: a zero row becomes NaN, a NaN element makes its row NaN, an
// infinite one leaves NaN where the infinities were and 0 elsewhere.
//
// Modes 0 and 1 run the same serial loop; any other mode, and a row or column
// count of 0 or less, write nothing.  No allocation.  A row is a polled loop
// (common/polled.hpp) of m squares added, then m divisions by its norm, each
// weighed as a division (4 steps).
//
// Plain C++ over raw buffers, no Python.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "common/polled.hpp"
#include "common/stopcheck.hpp"

namespace mvx {

namespace matnorm {

// The one loop of both routines; norms (rows entries) receives each row's
// norm when it is not null.
inline void normalize_rows(const double* src, double* dst, double* norms, int rows, int cols, int mode,
                           const StopCheck& stop) {
    if (mode != 0 && mode != 1) return;
    if (rows <= 0) return;
    const size_t n = static_cast<size_t>(rows);
    if (cols <= 0) {
        if (norms) polled_blocks(n, 1, stop, [=](Block b) { std::fill(norms + b.lo, norms + b.hi, 0.0); });
        return;
    }
    const size_t m = static_cast<size_t>(cols);
    // Steps [0, m) of row i add its squares into the carried sum, which
    // becomes the norm; steps [m, 2m) divide by it.
    double carried = 0.0;
    carried = polled_rows_fold(Rows{n, 2 * m, 4, 4}, stop, carried, [=](double& s, size_t i, size_t from, size_t to) {
        const double* a = src + i * m;
        double* d = dst + i * m;
        if (from < m) {
            double sum = from == 0 ? 0.0 : s;
            for (size_t j = from, end = to < m ? to : m; j < end; ++j) sum += a[j] * a[j];
            s = to < m ? sum : std::sqrt(sum);
            if (to >= m && norms) norms[i] = s;
        }
        const double norm = s;
        for (size_t j = from > m ? from - m : 0; j + m < to; ++j) d[j] = a[j] / norm;
    });
}

}  // namespace matnorm

inline void _matrix_normalize(const double* src, double* dst, int rows, int cols, int mode, const StopCheck& stop) {
    matnorm::normalize_rows(src, dst, nullptr, rows, cols, mode, stop);
}

// _matrix_normalize that also writes each row's norm into norms (rows
// entries); with no columns every norm is 0.0 and dst is not touched.
inline void _matrix_normalize_and_get_norm(const double* src, double* dst, double* norms, int rows, int cols, int mode,
                                           const StopCheck& stop) {
    matnorm::normalize_rows(src, dst, norms, rows, cols, mode, stop);
}

}  // namespace mvx
