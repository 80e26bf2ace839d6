// The level assignment that layertree and layerseq share.
//
// Their levels are defined level by level: level k is built over the rows
// not in levels 1..k-1, in ascending row order, and a candidate joins when
// the kernel's test finds no member of level k before it keeping it out.
// After each level the sort stops once the rows ranked (duplicates counted
// through rowCount) reach needCount, and it never builds a level above
// needLevel.  levelNo ends as 0 (needCount 0 or less), needLevel + 1 (the
// cap stopped the sort; 1 for a needLevel of 0 or less) or the level whose
// completion ranked needCount rows or more.  It is 64-bit, so needLevel =
// 2^31 - 1 cannot overflow it.
//
// The kernel supplies `keptOut(level, p)`, its test of row p against the
// members `level` holds so far, and `join(level, p)`, which adds p to the
// level (a level number one past the last opens a new level with p first).
//
// Two equivalent ways to get there:
//   - by level: one pass over the unranked rows per level, the way the
//     levels are defined; a level's members stay hot in the cache while its
//     candidates are tested, and the sort stops as soon as needCount is met.
//   - by row: a row's level depends only on the rows before it, so each row
//     is taken once, in ascending order, and given the first level that does
//     not keep it out, found by galloping (levels 1, 2, 4, ... then
//     bisection).  Valid when a row kept out of level k is kept out of every
//     level before k too, as with a transitive test.  The cut by needCount
//     is applied afterwards.
//
// The walks poll the stop check about every StopCheck::kEvery tests.
//
// Plain C++ over raw buffers, no Python.
#pragma once

#include <cstddef>
#include <cstdint>
#include <numeric>
#include <vector>

#include "common/stopcheck.hpp"

namespace mvx {
namespace sorting {

enum class Walk { by_level, by_row };

// The cut by needCount over complete levels 1..count.size() - 1, count[k]
// the rows ranked at level k: levelNo becomes the first level whose
// completion ranks needCount rows, and the rows above it go back to 0; with
// no such level, needLevel + 1 (the cap stopped the sort).
inline void cut_levels(int32_t* levels, size_t N, const std::vector<int64_t>& count, int needCount, int needLevel,
                       int64_t* levelNo) {
    int64_t ranked = 0;
    for (size_t k = 1; k < count.size(); ++k) {
        ranked += count[k];
        if (ranked >= needCount) {
            *levelNo = static_cast<int64_t>(k);
            for (size_t i = 0; i < N; ++i)
                if (levels[i] > static_cast<int32_t>(k)) levels[i] = 0;
            return;
        }
    }
    *levelNo = static_cast<int64_t>(needLevel) + 1;
}

// By level: one pass over the unranked rows per level.
template <typename KeptOut, typename Join>
inline void levels_by_level(size_t N, int needCount, int needLevel, int32_t* levels, int64_t* levelNo,
                            const int32_t* rowCount, const StopCheck& stop, KeptOut&& keptOut, Join&& join) {
    StopMeter meter(stop);
    std::vector<int32_t> rest(N);
    std::iota(rest.begin(), rest.end(), 0);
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
        size_t k = ++head;
        meter.add(rest.size() - head);
        for (size_t s = head; s < rest.size(); ++s) {
            const int32_t p = rest[s];
            if (keptOut(L, p)) {
                rest[k++] = p;
            } else {
                levels[p] = L;
                join(L, p);
                ranked += rowCount[p];
            }
        }
        rest.resize(k);
        if (ranked >= needCount) return;
    }
}

// By row: each row takes the first level that does not keep it out, found by
// galloping; the cut comes afterwards.
template <typename KeptOut, typename Join>
inline void levels_by_row(size_t N, int needCount, int needLevel, int32_t* levels, int64_t* levelNo,
                          const int32_t* rowCount, const StopCheck& stop, KeptOut&& keptOut, Join&& join) {
    if (needLevel <= 0) {
        *levelNo = 1;
        return;
    }
    StopMeter meter(stop);
    std::vector<int64_t> count{0};  // rows ranked per level, count[0] unused
    int32_t open = 0;               // levels opened so far
    for (size_t i = 0; i < N; ++i) {
        const int32_t p = static_cast<int32_t>(i);
        int32_t lo = 0, hi = open + 1;  // kept out of every level <= lo; hi takes p
        for (int32_t k = 1; k <= open;) {
            if (!keptOut(k, p)) {
                hi = k;
                break;
            }
            lo = k;
            k = k > open / 2 ? open + 1 : 2 * k;
        }
        while (hi - lo > 1) {
            const int32_t mid = lo + (hi - lo) / 2;
            if (keptOut(mid, p)) lo = mid;
            else hi = mid;
        }
        const int32_t at = hi;  // the first level that takes p; open + 1 for a new one
        meter.add(64);          // about the tests of a gallop
        if (at > open) {
            if (open >= needLevel) continue;  // no level left for p
            ++open;
            count.push_back(0);
        }
        levels[p] = at;
        count[static_cast<size_t>(at)] += rowCount[p];
        join(at, p);
    }
    cut_levels(levels, N, count, needCount, needLevel, levelNo);
}

template <typename KeptOut, typename Join>
inline void assign_levels(Walk walk, size_t N, int needCount, int needLevel, int32_t* levels, int64_t* levelNo,
                          const int32_t* rowCount, const StopCheck& stop, KeptOut&& keptOut, Join&& join) {
    *levelNo = 0;
    if (needCount <= 0) return;
    if (walk == Walk::by_level)
        levels_by_level(N, needCount, needLevel, levels, levelNo, rowCount, stop, keptOut, join);
    else levels_by_row(N, needCount, needLevel, levels, levelNo, rowCount, stop, keptOut, join);
}

}  // namespace sorting
}  // namespace mvx
