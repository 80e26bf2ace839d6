// The level loop that layertree and layerseq share: levels are built one at
// a time from 1 upward over the distinct rows, each level whole, until the
// rows ranked (duplicates counted through rowCount) reach needCount or the
// next level number exceeds needLevel.
//
// `build(rest, level)` builds one level: `rest` lists the unranked distinct
// rows in ascending order; it writes `level` into `levels` for every row that
// joins and returns how many joined.  The first row of `rest` always joins.
//
// levelNo ends as 0 (needCount 0 or less), needLevel + 1 (the cap stopped the
// sort) or the level whose completion ranked needCount rows or more.  It is a
// 64-bit counter, so needLevel = 2^31 - 1 cannot overflow it.
//
// Plain C++ over raw buffers, no Python.
#pragma once

#include <cstddef>
#include <cstdint>
#include <numeric>
#include <vector>

namespace mvx {
namespace sorting {

template <typename Build>
inline void level_loop(size_t N, int needCount, int needLevel, int32_t* levels, int64_t* levelNo,
                       const int32_t* rowCount, Build&& build) {
    if (needCount <= 0) return;
    std::vector<int32_t> rest(N);
    std::iota(rest.begin(), rest.end(), 0);
    size_t head = 0;  // rest[head..] are the unranked rows
    int64_t ranked = 0;
    while (head < rest.size()) {
        ++*levelNo;
        if (*levelNo > needLevel) return;
        const int32_t level = static_cast<int32_t>(*levelNo);
        const size_t joined = build(rest.data() + head, rest.size() - head, level);
        if (joined == 1) {  // the first row alone: no compaction needed
            ranked += rowCount[rest[head++]];
        } else {
            size_t k = head;
            for (size_t s = head; s < rest.size(); ++s) {
                const int32_t r = rest[s];
                if (levels[r] == 0)
                    rest[k++] = r;
                else
                    ranked += rowCount[r];
            }
            rest.resize(k);
        }
        if (ranked >= needCount) return;
    }
}

}  // namespace sorting
}  // namespace mvx
