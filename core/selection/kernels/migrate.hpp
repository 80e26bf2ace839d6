// Index arithmetic of the migration plan (migrate): emigrant counts, source
// populations and the members that stay; and the sample without replacement
// of numpy's legacy generator (RandomState.choice(n, m, replace=False)),
// drawn through the generator's 32-bit draw that the caller hands in.
// Long loops poll the stop check.
//
// Plain C++ over raw buffers, no Python.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/polled.hpp"
#include "common/stopcheck.hpp"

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
    for (int64_t i = 0; i < SUBPOP; ++i)
        fromPlaces[i] = static_cast<int32_t>(((i + step[i]) % SUBPOP + SUBPOP) % SUBPOP);
}

// The positions 0..n-1 not in out[0..m), ascending, shifted by base (the
// members that stay when the emigrants leave).
inline std::vector<int64_t> others(const int64_t* out, size_t m, int64_t n, int64_t base,
                                   const StopCheck& stop = StopCheck()) {
    std::vector<char> gone = polled_fill<char>(static_cast<size_t>(n), 0, stop);
    for (const auto [lo, hi] : blocks(m, stop)) {
        for (size_t k = lo; k < hi; ++k) gone[static_cast<size_t>(out[k])] = 1;
    }
    std::vector<int64_t> stay;
    stay.reserve(static_cast<size_t>(n));
    for (const auto [lo, hi] : blocks(static_cast<size_t>(n), stop)) {
        for (size_t p = lo; p < hi; ++p)
            if (!gone[p]) stay.push_back(base + static_cast<int64_t>(p));
    }
    return stay;
}

// to += from[0..n) + shift, appended in chunks between polls (fresh memory
// is slow to fill).
template <typename T>
inline void append_shifted(std::vector<int64_t>& to, const T* from, size_t n, int64_t shift, const StopCheck& stop) {
    to.reserve(to.size() + n);
    for (const auto [lo, hi] : blocks(n, stop)) {
        for (size_t k = lo; k < hi; ++k) to.push_back(static_cast<int64_t>(from[k]) + shift);
    }
}

// A 32-bit draw of a generator: next(state).
struct Draw32 {
    uint32_t (*next)(void* state);
    void* state;
    uint32_t operator()() const { return next(state); }
};

// numpy's bounded draw random_interval(max) for max below 2^32: draws
// masked to the smallest all-ones mask covering max, until one is <= max.
inline uint32_t random_interval(const Draw32& draw, uint32_t max) {
    if (max == 0) return 0;
    uint32_t mask = max;
    mask |= mask >> 1;
    mask |= mask >> 2;
    mask |= mask >> 4;
    mask |= mask >> 8;
    mask |= mask >> 16;
    uint32_t v;
    while ((v = draw() & mask) > max) {
    }
    return v;
}

// The first m of numpy's legacy permutation of 0 .. n - 1 (1 <= n <= 2^32,
// m <= n): 0 .. n - 1 shuffled by j = random_interval(i), swap(i, j) for
// i = n - 1 down to 1.  These are the draws and the values of
// RandomState.choice(n, m, replace=False), which takes permutation(n)[:m].
inline std::vector<uint32_t> legacy_sample(size_t n, size_t m, const Draw32& draw, const StopCheck& stop) {
    std::vector<uint32_t> a;
    a.reserve(n);
    for (const auto [lo, hi] : blocks(n, stop)) {
        for (size_t k = lo; k < hi; ++k) a.push_back(static_cast<uint32_t>(k));
    }
    for (const auto [lo, hi] : blocks(n - 1, stop)) {
        for (size_t t = lo; t < hi; ++t) {
            const size_t i = n - 1 - t;
            const size_t j = random_interval(draw, static_cast<uint32_t>(i));
            const uint32_t x = a[i];
            a[i] = a[j];
            a[j] = x;
        }
    }
    a.resize(m);
    return a;
}

}  // namespace mvx
