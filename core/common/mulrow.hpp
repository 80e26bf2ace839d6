// m_mul_row_int: scale every row of a float64 matrix column-wise by an int32
// vector (the maxormins factors that bring objectives into the minimisation
// space).
//
// dst[i][j] = double(vec[j]) * src[i][j], row by row and column by column in
// ascending order.  Each element is read before it is written, so dst may be
// src.  mode 0 and 1 run the same loop; any other mode, and rows or cols
// below 1, leave dst untouched.  Positions are size_t, so a matrix of 2^32
// elements or more is addressed correctly.  The element loop is matcore's
// (common/matcore.hpp), polled, an element one step.
//
// Plain C++ over raw buffers, no Python.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/matcore.hpp"
#include "common/stopcheck.hpp"

namespace mvx {

inline void m_mul_row_int(const double* src, const int32_t* vec, double* dst, int rows, int cols, int mode,
                          const StopCheck& stop) {
    matcore::each(
        dst, rows, cols, mode, [=](size_t k, size_t, size_t j) { return static_cast<double>(vec[j]) * src[k]; }, stop);
}

}  // namespace mvx
