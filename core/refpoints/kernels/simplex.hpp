// The points of the unit simplex whose coordinates are whole multiples of
// 1/H: every vector (g_1, ..., g_D) of non-negative integers summing to H,
// one row each, coordinates mapped through a table of H + 1 values.
//
// Rows come in ascending lexicographic order of (g_1, ..., g_D), from
// (0, ..., 0, H) to (H, 0, ..., 0), the order in which the (D-1)-subsets of
// {0, ..., H + D - 2} yield them as gaps (stars and bars).
//
// Plain C++ over raw buffers, no Python.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "common/polled.hpp"
#include "common/stopcheck.hpp"
#include "common/uint128.hpp"

namespace mvx {
namespace simplex {

// C(H + D - 1, D - 1), the number of rows for H divisions in D >= 1
// dimensions; 0 when the count (or H + D) passes `limit`.  A step is a
// 128-bit product and division (D may run to a billion).
inline size_t count(size_t H, size_t D, size_t limit, const StopCheck& stop) {
    if (D == 0 || H > limit || D > limit - H) return 0;
    uint128 c = 1;
    const bool fits = polled_while(D - 1, 8, stop, [H, limit, &c](size_t k) {
        c = c * (H + k + 1) / (k + 1);  // C(H + i, i) for i = k + 1, exact at every step
        return c <= limit;
    });
    return fits ? static_cast<size_t>(c) : 0;
}

// Writes `rows` = count(H, D) rows of D values into `out`: entry j of a row
// is value[g_j].  D >= 1.  A row is a unit of 2 D steps: the copy of the
// previous row and the search for the part to move (billions of rows are
// legal).
inline void lattice(size_t H, size_t D, const double* value, double* out, size_t rows, const StopCheck& stop) {
    if (rows == 0) return;
    std::vector<size_t> g(D, 0);
    g[D - 1] = H;
    for (size_t j = 0; j < D; ++j) out[j] = value[g[j]];
    const size_t last = D - 1;
    polled_units(rows - 1, 2 * D, stop, [&](size_t k) MVX_STOP_INLINE {
        double* row = out + (k + 1) * D;
        std::memcpy(row, row - D, D * sizeof(double));
        // Next vector: raise the rightmost g_k (k < D) that has a positive
        // part after it, moving one unit off that part and the rest of the
        // tail into g_D.
        if (g[last] > 0) {
            ++g[last - 1];
            --g[last];
            row[last - 1] = value[g[last - 1]];
            row[last] = value[g[last]];
        } else {
            size_t p = last - 1;
            while (g[p] == 0) --p;  // p >= 1 while rows remain
            ++g[p - 1];
            g[last] = g[p] - 1;
            g[p] = 0;
            row[p - 1] = value[g[p - 1]];
            row[p] = value[0];
            row[last] = value[g[last]];
        }
    });
}

}  // namespace simplex
}  // namespace mvx
