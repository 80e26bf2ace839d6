// round(): halves away from zero, as the C library rounds, inlined.
//
// Without SSE4.1 std::round is a library call per element; for |v| < 2^52
// the truncation is exact and the dropped part decides the step away from
// zero.  Larger magnitudes are whole already, and NaN and infinities pass
// through, as std::round leaves them.  The sign is kept (round(-0.3) is -0.0).
//
// Plain C++, no Python.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

namespace mvx {

inline double round_half_away(double v) {
    const double a = std::fabs(v);
    const bool small = a < 4503599627370496.0;  // 2^52
    const double t = static_cast<double>(static_cast<int64_t>(small ? a : 0.0));
    const double h = (a - t) - 0.5;
    uint64_t hbits;
    std::memcpy(&hbits, &h, sizeof h);
    const double up = static_cast<double>(static_cast<int64_t>(~hbits >> 63));  // 1 when the part is >= 0.5
    const double r = std::copysign(t + up, v);
    return small ? r : v;
}

}  // namespace mvx
