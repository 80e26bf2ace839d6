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
// count of 0 or less, write nothing.  No allocation.
//
// Plain C++ over raw buffers, no Python.
#pragma once

#include <cmath>
#include <cstddef>

namespace mvx {

namespace matnorm {

// The one loop of both routines; norms (rows entries) receives each row's
// norm when it is not null.
inline void normalize_rows(const double* src, double* dst, double* norms, int rows, int cols, int mode) {
    if (mode != 0 && mode != 1) return;
    if (rows <= 0) return;
    const size_t n = static_cast<size_t>(rows);
    if (cols <= 0) {
        if (norms)
            for (size_t i = 0; i < n; ++i) norms[i] = 0.0;
        return;
    }
    const size_t m = static_cast<size_t>(cols);
    for (size_t i = 0; i < n; ++i) {
        const double* s = src + i * m;
        double* d = dst + i * m;
        double sum = 0.0;
        for (size_t j = 0; j < m; ++j) sum += s[j] * s[j];
        const double norm = std::sqrt(sum);
        for (size_t j = 0; j < m; ++j) d[j] = s[j] / norm;
        if (norms) norms[i] = norm;
    }
}

}  // namespace matnorm

inline void _matrix_normalize(const double* src, double* dst, int rows, int cols, int mode) {
    matnorm::normalize_rows(src, dst, nullptr, rows, cols, mode);
}

// _matrix_normalize that also writes each row's norm into norms (rows
// entries); with no columns every norm is 0.0 and dst is not touched.
inline void _matrix_normalize_and_get_norm(const double* src, double* dst, double* norms, int rows, int cols,
                                           int mode) {
    matnorm::normalize_rows(src, dst, norms, rows, cols, mode);
}

}  // namespace mvx
