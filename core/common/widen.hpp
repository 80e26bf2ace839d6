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

}  // namespace mvx
