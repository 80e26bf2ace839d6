// Elite copy selection: the position of the first maximum of a float64
// column, as numpy's argmax finds it (the first NaN wins over every number).
//
// Plain C++ over raw buffers, no Python.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstring>

namespace mvx {

// n >= 1 values, `stride` bytes apart.
inline size_t first_argmax(const char* base, std::ptrdiff_t stride, size_t n) {
    size_t b = 0;
    double m;
    std::memcpy(&m, base, sizeof m);
    if (std::isnan(m)) return 0;
    for (size_t i = 1; i < n; ++i) {
        double v;
        std::memcpy(&v, base + static_cast<std::ptrdiff_t>(i) * stride, sizeof v);
        if (std::isnan(v)) return i;
        if (v > m) {
            m = v;
            b = i;
        }
    }
    return b;
}

}  // namespace mvx
