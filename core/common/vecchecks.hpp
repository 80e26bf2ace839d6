// Element tests over a float64 vector (or a row-major matrix read as one),
// run by the operators on an argument after converting it to C-contiguous
// float64 and before any kernel: each returns 1 when some element fails the
// test, else 0.  Every test is a comparison that is false for NaN, so NaN
// elements pass, and an empty vector passes.
//
//   _checkA (also _checkD): an element below 0 (-0.0 passes).  Distribution
//       indices, exploitation parameters and other non-negative per-gene
//       values (mixgauss A, mixsimbin n, pertpower).
//   check_factors: an element below -0.25 or of 1.25 or more, the range of
//       the line and intermediate recombination factors (mixray's Alpha
//       vector, mixmid's Alpha matrix).
//
// A further test is one more line over any_element, for elements of any
// type (pertbreed's int32 Gradient too), which polls the stop check of a
// caller that scans a long array between blocks of elements
// (common/polled.hpp).
//
// Plain C++, no Python.
#pragma once

#include <cstddef>

#include "common/polled.hpp"

namespace mvx {

// 1 when bad(values[i]) holds for some i < n, scanning in order and stopping
// at the first.
template <typename T, typename Bad>
inline int any_element(const T* values, size_t n, Bad bad, const StopCheck& stop) {
    // an element: a read and a test
    const bool none = polled_blocks_while(n, 1, stop, [values, bad](Block b) {
        for (size_t i = b.lo; i < b.hi; ++i)
            if (bad(values[i])) return false;
        return true;
    });
    return none ? 0 : 1;
}

inline int _checkA(const double* values, size_t n, const StopCheck& stop) {
    return any_element(values, n, [](double x) { return x < 0.0; }, stop);
}
constexpr int (*_checkD)(const double*, size_t, const StopCheck&) = _checkA;

inline int check_factors(const double* values, size_t n, const StopCheck& stop) {
    return any_element(values, n, [](double x) { return x < -0.25 || x >= 1.25; }, stop);
}

}  // namespace mvx
