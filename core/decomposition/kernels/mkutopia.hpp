// _mkutopia, _mkutopia_reverse: the ideal point carried from one generation
// to the next.  For every objective j the previous value stays unless the
// candidate is strictly better (smaller, or larger in the reverse form); a
// NaN on either side makes the comparison false, so the candidate is taken.
//
// Modes 0 and 1 run the same loop; any other mode, and M of 0 or less, write
// nothing.
//
// Plain C++ over raw buffers, no Python.
#pragma once

#include <cstddef>

namespace mvx {

template <bool Reverse>
inline void mkutopia_merge(const double* candidate, int M, const double* previous, double* out, int mode) {
    if ((mode != 0 && mode != 1) || M < 1) return;
    const size_t m = static_cast<size_t>(M);
    for (size_t j = 0; j < m; ++j) {
        const double p = previous[j], c = candidate[j];
        const bool keep = Reverse ? c <= p : p <= c;
        out[j] = keep ? p : c;
    }
}

inline void _mkutopia(const double* candidate, int M, const double* previous, double* out, int mode) {
    mkutopia_merge<false>(candidate, M, previous, out, mode);
}

inline void _mkutopia_reverse(const double* candidate, int M, const double* previous, double* out, int mode) {
    mkutopia_merge<true>(candidate, M, previous, out, mode);
}

}  // namespace mvx
