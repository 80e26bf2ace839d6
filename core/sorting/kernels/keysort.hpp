// Sorting doubles by their order as unsigned keys: a stable radix sort, a
// byte at a time, that passes over the bytes all keys share.
//
// Plain C++ over raw buffers, no Python.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <tuple>
#include <utility>
#include <vector>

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

// Sorts key[] ascending by its bits from `fromBit` up (a multiple of 8),
// carrying row[] along; keys equal in those bits keep their order.  key2 and
// row2 are scratch.  Polls `stop` before each pass.
template <typename Row>
inline void key_sort(std::vector<uint64_t>& key, std::vector<Row>& row, std::vector<uint64_t>& key2,
                     std::vector<Row>& row2, unsigned fromBit = 0, const StopCheck& stop = StopCheck()) {
    const size_t n = key.size();
    if (n == 0) return;
    key2.resize(n);
    row2.resize(n);
    for (unsigned shift = fromBit; shift < 64; shift += 8) {
        stop.poll();
        size_t hist[257] = {0};
        for (size_t i = 0; i < n; ++i) ++hist[((key[i] >> shift) & 255) + 1];
        if (hist[((key[0] >> shift) & 255) + 1] == n) continue;
        for (size_t d = 1; d < 257; ++d) hist[d] += hist[d - 1];
        for (size_t i = 0; i < n; ++i) {
            const size_t at = hist[(key[i] >> shift) & 255]++;
            key2[at] = key[i];
            row2[at] = row[i];
        }
        key.swap(key2);
        row.swap(row2);
    }
}

// Sorts the run [s, e) of key[] by the whole key, carrying row[] along.
template <typename Row>
inline void sort_run(std::vector<uint64_t>& key, std::vector<Row>& row, size_t s, size_t e) {
    std::vector<std::pair<uint64_t, Row>> run(e - s);
    for (size_t t = s; t < e; ++t) run[t - s] = {key[t], row[t]};
    std::sort(run.begin(), run.end());
    for (size_t t = s; t < e; ++t) std::tie(key[t], row[t]) = run[t - s];
}

}  // namespace sorting
}  // namespace mvx
