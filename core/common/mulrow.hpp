// m_mul_row_int: scale every row of a float64 matrix column-wise by an int32
// vector (the maxormins factors that bring objectives into the minimisation
// space).
//
// dst[i][j] = double(vec[j]) * src[i][j], row by row and column by column in
// ascending order.  Each element is read before it is written, so dst may be
// src.  mode 0 and 1 run the same loop; any other mode, and rows or cols
// below 1, leave dst untouched.  Positions are size_t, so a matrix of 2^32
// elements or more is addressed correctly.
//
// Plain C++ over raw buffers, no Python.
#pragma once

#include <cstddef>
#include <cstdint>

namespace mvx {

inline void m_mul_row_int(const double* src, const int32_t* vec, double* dst, int rows, int cols, int mode) {
    if ((mode != 0 && mode != 1) || rows < 1 || cols < 1) return;
    const size_t n = static_cast<size_t>(rows), m = static_cast<size_t>(cols);
    for (size_t i = 0; i < n; ++i) {
        const double* s = src + i * m;
        double* d = dst + i * m;
        for (size_t j = 0; j < m; ++j) d[j] = static_cast<double>(vec[j]) * s[j];
    }
}

}  // namespace mvx
