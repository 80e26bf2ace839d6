// Index arithmetic of the migration plan (migrate): emigrant counts, source
// populations and the members that stay; and the sample without replacement
// of numpy's legacy generator (RandomState.choice(n, m, replace=False)),
// drawn through the generator's 32-bit draw that the caller hands in.
// Long loops go through the polled loop (common/polled.hpp); the comments say what
// a unit costs in steps.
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

// fromPlaces[i] = (i + step[i]) mod SUBPOP, never negative, for any step
// (reduced first, so that no sum overflows): three 64-bit remainders, about
// 32 steps each.
inline void from_places(const int64_t* step, int32_t* fromPlaces, int64_t SUBPOP, const StopCheck& stop) {
    polled_units(SUBPOP > 0 ? static_cast<size_t>(SUBPOP) : 0, 96, stop, [step, fromPlaces, SUBPOP](size_t k) {
        const int64_t i = static_cast<int64_t>(k);
        fromPlaces[k] = static_cast<int32_t>(((i + step[k] % SUBPOP) % SUBPOP + SUBPOP) % SUBPOP);
    });
}

// The positions 0..n-1 not in out[0..m), ascending, shifted by base (the
// members that stay when the emigrants leave): a mark written at a random
// place per emigrant, a test and a value kept per position.
inline std::vector<int64_t> others(const int64_t* out, size_t m, int64_t n, int64_t base, const StopCheck& stop) {
    std::vector<char> gone = polled_fill<char>(static_cast<size_t>(n), 0, stop);
    polled_units(m, 16, stop, [out, marks = gone.data()](size_t k) { marks[static_cast<size_t>(out[k])] = 1; });
    std::vector<int64_t> stay;
    stay.reserve(static_cast<size_t>(n));
    polled_units(static_cast<size_t>(n), 2, stop, [marks = gone.data(), base, &stay](size_t p) {
        if (!marks[p]) stay.push_back(base + static_cast<int64_t>(p));
    });
    return stay;
}

// to += from[0..n) + shift, a value written per entry, between polls (fresh
// memory is slow to fill).
template <typename T>
inline void append_shifted(std::vector<int64_t>& to, const T* from, size_t n, int64_t shift, const StopCheck& stop) {
    to.reserve(to.size() + n);
    polled_units(n, 1, stop, [from, shift, &to](size_t k) { to.push_back(static_cast<int64_t>(from[k]) + shift); });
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
// A swap is one or two draws through the caller's function (about 8 steps
// each) and an exchange with a place at random.
inline std::vector<uint32_t> legacy_sample(size_t n, size_t m, const Draw32& draw, const StopCheck& stop) {
    std::vector<uint32_t> a;
    a.reserve(n);
    polled_units(n, 1, stop, [&a](size_t k) { a.push_back(static_cast<uint32_t>(k)); });
    polled_units(n - 1, 32, stop, [n, draw, p = a.data()](size_t t) {
        const size_t i = n - 1 - t;
        const size_t j = random_interval(draw, static_cast<uint32_t>(i));
        const uint32_t x = p[i];
        p[i] = p[j];
        p[j] = x;
    });
    a.resize(m);
    return a;
}

}  // namespace mvx
