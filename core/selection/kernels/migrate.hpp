// Index arithmetic of the migration plan (migrate): emigrant counts, source
// populations and the members that stay.  The random choices themselves are
// numpy's, made by the caller.
//
// Plain C++ over raw buffers, no Python.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace mvx {

// MigNum of a population of n: n times the rate in 32-bit float arithmetic,
// truncated toward zero; at least 1 (a NaN rate gives 1) and at most n (the
// float product can exceed n above 2^24).
inline int64_t mig_num(int64_t n, float MIGR) {
    const float p = static_cast<float>(n) * MIGR;
    if (std::isnan(p)) return 1;
    int64_t t = static_cast<double>(p) >= static_cast<double>(n) ? n : static_cast<int64_t>(p);
    return t < 1 ? 1 : t;
}

// fromPlaces[i] = (i + step[i]) mod SUBPOP, never negative (|step[i]| < SUBPOP).
inline void from_places(const int64_t* step, int32_t* fromPlaces, int64_t SUBPOP) {
    for (int64_t i = 0; i < SUBPOP; ++i) fromPlaces[i] = static_cast<int32_t>(((i + step[i]) % SUBPOP + SUBPOP) % SUBPOP);
}

// The positions 0..n-1 not in out[0..m), ascending, shifted by base (the
// members that stay when the emigrants leave).
inline std::vector<int64_t> others(const int64_t* out, size_t m, int64_t n, int64_t base) {
    std::vector<char> gone(static_cast<size_t>(n), 0);
    for (size_t k = 0; k < m; ++k) gone[static_cast<size_t>(out[k])] = 1;
    std::vector<int64_t> stay;
    stay.reserve(static_cast<size_t>(n));
    for (int64_t p = 0; p < n; ++p)
        if (!gone[static_cast<size_t>(p)]) stay.push_back(base + p);
    return stay;
}

}  // namespace mvx
