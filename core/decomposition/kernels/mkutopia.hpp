// _mkutopia, _mkutopia_reverse: the ideal point carried from one generation
// to the next.  For every objective j the previous value stays unless the
// candidate is strictly better (smaller, or larger in the reverse form); a
// NaN on either side makes the comparison false, so the candidate is taken.
//
// Modes 0 and 1 run the same loop; any other mode, and M of 0 or less, write
// nothing.  The objectives are a polled loop (common/polled.hpp), a step each.
//
// Plain C++ over raw buffers, no Python.
#pragma once

#include <cstddef>

#include "common/polled.hpp"
#include "common/stopcheck.hpp"

namespace mvx {

template <bool Reverse>
inline void mkutopia_merge(const double* candidate, int M, const double* previous, double* out, int mode,
                           const StopCheck& stop) {
    if ((mode != 0 && mode != 1) || M < 1) return;
    polled_blocks(static_cast<size_t>(M), 1, stop, [=](Block b) {
        for (size_t j = b.lo; j < b.hi; ++j) {
            const double p = previous[j], c = candidate[j];
            const bool keep = Reverse ? c <= p : p <= c;
            out[j] = keep ? p : c;
        }
    });
}

inline void _mkutopia(const double* candidate, int M, const double* previous, double* out, int mode,
                      const StopCheck& stop) {
    mkutopia_merge<false>(candidate, M, previous, out, mode, stop);
}

inline void _mkutopia_reverse(const double* candidate, int M, const double* previous, double* out, int mode,
                              const StopCheck& stop) {
    mkutopia_merge<true>(candidate, M, previous, out, mode, stop);
}

}  // namespace mvx
