// The widening of discrete columns, shared by population creation and bound
// repair.
//
// A discrete column's bounds are widened by 0.499999 on both sides (lb
// first, then ub), so that rounding, halves away from zero, a value inside
// the widened bounds never leaves the original whole bounds, and every whole
// value between them is reached.
//
// Plain C++ over raw buffers, no Python.
#pragma once

#include <cmath>
#include <cstddef>
#include <vector>

#include "common/polled.hpp"

namespace mvx {

inline constexpr double kWidening = 0.499999;

// The widened bounds of one discrete column, in place.
inline void widen_bounds(double& lb, double& ub) {
    lb = lb - kWidening;
    ub = ub + kWidening;
}

// Widens the bounds of every column j with discrete(j) true, in place, and
// stores each column's range |ub - lb| of its (widened) bounds.
template <typename IsDiscrete>
inline void widen_columns(double* lbs, double* ubs, double* range, size_t n, IsDiscrete&& discrete) {
    for (size_t j = 0; j < n; ++j) {
        if (discrete(j)) widen_bounds(lbs[j], ubs[j]);
        range[j] = std::fabs(ubs[j] - lbs[j]);
    }
}

// widen_columns over n columns between polls of `stop`, the ranges returned.
template <typename IsDiscrete>
inline std::vector<double> widened_ranges(double* lbs, double* ubs, size_t n, IsDiscrete discrete,
                                          const StopCheck& stop) {
    std::vector<double> range;
    range.reserve(n);
    // a column: its widening, its range written into fresh memory
    polled_blocks(n, 4, stop, [&](Block b) {
        range.resize(b.hi);
        widen_columns(lbs + b.lo, ubs + b.lo, range.data() + b.lo, b.hi - b.lo,
                      [&discrete, lo = b.lo](size_t j) { return discrete(lo + j); });
    });
    return range;
}

}  // namespace mvx
