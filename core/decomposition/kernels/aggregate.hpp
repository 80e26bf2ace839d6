// The row loop shared by the decomposition aggregations: result row i is
// value(f, w, z, Lind) of objective row f = F + i * fstep and weight row
// w = W + i * Lind.  fstep is Lind when objective row i goes with weight row
// i, and 0 when one objective row is aggregated against every weight row.
//
// With no objectives (Lind of 0 or less) every result row is NaN.  Modes 0
// and 1 run the same loop; any other mode, and a row count of 0 or less,
// write nothing.
//
// Plain C++ over raw buffers, no Python.
#pragma once

#include <cstddef>
#include <limits>

#include "common/stopcheck.hpp"

namespace mvx {

template <typename RowValue>
inline void aggregate_rows(const double* F, size_t fstep, int rows, int Lind, const double* W, const double* z,
                           double* out, int mode, RowValue value, const StopCheck& stop) {
    if ((mode != 0 && mode != 1) || rows < 1) return;
    const size_t n = static_cast<size_t>(rows);
    if (Lind < 1) {
        for (const auto [lo, hi] : blocks(n, stop)) {
            for (size_t i = lo; i < hi; ++i) out[i] = std::numeric_limits<double>::quiet_NaN();
        }
        return;
    }
    const size_t m = static_cast<size_t>(Lind);
    for (const auto [lo, hi] : blocks(n, stop, StopCheck::kEvery / m)) {  // rows of m steps
        for (size_t i = lo; i < hi; ++i) out[i] = value(F + i * fstep, W + i * m, z, m);
    }
}

// fstep of the paired form (objective row i with weight row i).
inline size_t paired_rows(int Lind) { return Lind > 0 ? static_cast<size_t>(Lind) : 0; }

}  // namespace mvx
