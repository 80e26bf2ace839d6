// The int32 range, as the kernels and their hosts test values against it.
//
// Sizes and counts cross the kernel boundary as C ints (32 bits); float64
// values become int32 by truncation toward zero (numpy's cast) or by
// rounding halves away from zero (the discrete columns).  Each test below is
// false for NaN.
//
// Plain C++, no Python.
#pragma once

#include <cstdint>

namespace mvx {

// The largest C int a kernel takes: 2^31 - 1.
inline constexpr int32_t kIntMax = INT32_MAX;

// Whether v truncated toward zero is an int32.
inline bool truncates_to_int32(double v) { return v > -2147483649.0 && v < 2147483648.0; }

// Whether v rounded halves away from zero is an int32.
inline bool rounds_to_int32(double v) { return v > -2147483648.5 && v < 2147483647.5; }

}  // namespace mvx
