// The level-by-level walk of layertree's search trees and layerseq's scan
// of the members (core/testing/searchtrees.hpp, memberscan.hpp), for the
// test suite: the levels taken the way they are defined, one pass over the
// unranked rows per level.  A level's members stay hot in the cache while
// its candidates are tested, and the sort stops as soon as needCount is met.
//
// The contract is sorting::assign_levels's (sorting/kernels/assignlevels.hpp),
// whose walk by row gives the same levels where a row kept out of level k is
// kept out of every level before k.  A candidate's test costs up to
// `memberCost` steps per member the level holds.
//
// Plain C++ over raw buffers, no Python.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/polled.hpp"
#include "common/stopcheck.hpp"

namespace mvx {
namespace sorting {

template <typename KeptOut, typename Join>
inline void levels_by_level(size_t N, int needCount, int needLevel, int32_t* levels, int64_t* levelNo,
                            const int32_t* rowCount, size_t memberCost, const StopCheck& stop, KeptOut&& keptOut,
                            Join&& join) {
    *levelNo = 0;
    if (needCount <= 0) return;
    StopMeter meter(stop);
    std::vector<int32_t> rest = polled_fill<int32_t>(N, 0, stop);
    polled_units(N, 1, stop, [r = rest.data()](size_t i) { r[i] = static_cast<int32_t>(i); });
    size_t head = 0;  // rest[head..] are the unranked rows
    int64_t ranked = 0;
    while (head < rest.size()) {
        ++*levelNo;
        if (*levelNo > needLevel) return;
        const int32_t L = static_cast<int32_t>(*levelNo);
        const int32_t first = rest[head];
        levels[first] = L;
        join(L, first);
        ranked += rowCount[first];
        size_t members = 1, k = ++head;
        for (size_t s = head; s < rest.size(); ++s) {
            meter.add(members * memberCost + 1);
            const int32_t p = rest[s];
            if (keptOut(L, p)) {
                rest[k++] = p;
            } else {
                levels[p] = L;
                join(L, p);
                ranked += rowCount[p];
                ++members;
            }
        }
        rest.resize(k);
        if (ranked >= needCount) return;
    }
}

}  // namespace sorting
}  // namespace mvx
