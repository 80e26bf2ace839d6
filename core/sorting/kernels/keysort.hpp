// Sorting doubles by their order as unsigned keys: a stable radix sort, a
// byte at a time, that passes over the bytes all keys share.
//
// A pass reads every key for its histogram (a step a key) and then moves
// every key and its row (a few steps: two scattered writes); a run sorted by
// comparisons counts them on the caller's StopMeter.
//
// Plain C++ over raw buffers, no Python.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <tuple>
#include <utility>
#include <vector>

#include "common/polled.hpp"
#include "common/stopcheck.hpp"

namespace mvx {
namespace sorting {

// An unsigned key in the order of the doubles, -0.0 and 0.0 one key (no NaN).
inline uint64_t order_key(double v) {
    if (v == 0.0) v = 0.0;
    uint64_t u;
    std::memcpy(&u, &v, sizeof u);
    return (u >> 63) ? ~u : u | (uint64_t{1} << 63);
}

// `v` made n zeros (value-initialised, block by block between polls) unless
// it holds n values already: scratch that is written before it is read, or
// zeros where it grows.  A resize in blocks keeps the small vectors of short
// calls as cheap as one value-initialising constructor.
template <typename T>
inline void polled_size(std::vector<T>& v, size_t n, const StopCheck& stop) {
    if (v.size() == n) return;
    v.clear();
    v.reserve(n);
    polled_blocks(n, 1, stop, [&v](Block b) { v.resize(b.hi); });
}

// Sorts key[] ascending by its bits from `fromBit` up (a multiple of 8),
// carrying row[] along; keys equal in those bits keep their order.  key2 and
// row2 are scratch.
template <typename Row>
inline void key_sort(std::vector<uint64_t>& key, std::vector<Row>& row, std::vector<uint64_t>& key2,
                     std::vector<Row>& row2, unsigned fromBit, const StopCheck& stop) {
    const size_t n = key.size();
    if (n == 0) return;
    polled_size(key2, n, stop);
    polled_size(row2, n, stop);
    for (unsigned shift = fromBit; shift < 64; shift += 8) {
        size_t hist[257] = {0};
        const uint64_t* k = key.data();
        polled_blocks(n, 1, stop, [&hist, k, shift](Block b) {
            for (size_t i = b.lo; i < b.hi; ++i) ++hist[((k[i] >> shift) & 255) + 1];
        });
        if (hist[((k[0] >> shift) & 255) + 1] == n) continue;
        for (size_t d = 1; d < 257; ++d) hist[d] += hist[d - 1];
        const Row* r = row.data();
        uint64_t* k2 = key2.data();
        Row* r2 = row2.data();
        polled_blocks(n, 4, stop, [&hist, k, r, k2, r2, shift](Block b) {
            for (size_t i = b.lo; i < b.hi; ++i) {
                const size_t at = hist[(k[i] >> shift) & 255]++;
                k2[at] = k[i];
                r2[at] = r[i];
            }
        });
        key.swap(key2);
        row.swap(row2);
    }
}

// f(s, e) for each run [s, e) of two keys of key[] or more that share their
// high half, in order; each key a step on `meter`.
template <typename F>
inline void high_half_runs(const std::vector<uint64_t>& key, StopMeter& meter, F&& f) {
    const uint64_t* k = key.data();
    const size_t n = key.size();
    for (size_t s = 0; s < n;) {
        size_t e = s + 1;
        while (e < n && k[e] >> 32 == k[s] >> 32) ++e;
        meter.add(e - s);
        if (e - s > 1) f(s, e);
        s = e;
    }
}

// Sorts the run [s, e) of key[] by the whole key, carrying row[] along; each
// comparison a step on `meter`.
template <typename Row>
inline void sort_run(std::vector<uint64_t>& key, std::vector<Row>& row, size_t s, size_t e, StopMeter& meter) {
    std::vector<std::pair<uint64_t, Row>> run(e - s);
    for (size_t t = s; t < e; ++t) run[t - s] = {key[t], row[t]};
    polled_sort(run.begin(), run.end(), 1, meter, std::less<>());
    for (size_t t = s; t < e; ++t) std::tie(key[t], row[t]) = run[t - s];
}

}  // namespace sorting
}  // namespace mvx
