// The level assignment of layertree's and layerseq's kernels for one or two
// objectives.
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
// A row's level depends only on the rows before it, so each row is taken
// once, in ascending order, and given the first level that does not keep it
// out, found by galloping (levels 1, 2, 4, ... then bisection): valid when a
// row kept out of level k is kept out of every level before k too, as with
// the kernels' tests here.  The cut by needCount is applied afterwards.  A
// row costs the tests of its gallop and bisection.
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

// The cut by needCount over complete levels 1..count.size() - 1, count[k]
// the rows ranked at level k: levelNo becomes the first level whose
// completion ranks needCount rows, and the rows above it go back to 0; with
// no such level, needLevel + 1 (the cap stopped the sort).
inline void cut_levels(int32_t* levels, size_t N, const std::vector<int64_t>& count, int needCount, int needLevel,
                       int64_t* levelNo, const StopCheck& stop) {
    int64_t ranked = 0;
    size_t top = 0;  // the level found, 0 for none
    polled_while(count.size() - 1, 1, stop, [&](size_t k) {
        ranked += count[k + 1];
        if (ranked >= needCount) top = k + 1;
        return top == 0;
    });
    if (top == 0) {
        *levelNo = static_cast<int64_t>(needLevel) + 1;
        return;
    }
    *levelNo = static_cast<int64_t>(top);
    polled_blocks(N, 1, stop, [levels, cut = static_cast<int32_t>(top)](Block b) {
        for (size_t i = b.lo; i < b.hi; ++i)
            if (levels[i] > cut) levels[i] = 0;
    });
}

// Each row takes the first level that does not keep it out, found by
// galloping; the cut comes afterwards.
template <typename KeptOut, typename Join>
inline void assign_levels(size_t N, int needCount, int needLevel, int32_t* levels, int64_t* levelNo,
                          const int32_t* rowCount, const StopCheck& stop, KeptOut&& keptOut, Join&& join) {
    *levelNo = 0;
    if (needCount <= 0) return;
    if (needLevel <= 0) {
        *levelNo = 1;
        return;
    }
    std::vector<int64_t> count{0};  // rows ranked per level, count[0] unused
    int32_t open = 0;               // levels opened so far
    // a gallop and a bisection over up to 2^31 levels: about 64 tests
    polled_units(N, 64, stop, [&](size_t i) {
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
        if (at > open) {
            if (open >= needLevel) return;  // no level left for p
            ++open;
            count.push_back(0);
        }
        levels[p] = at;
        count[static_cast<size_t>(at)] += rowCount[p];
        join(at, p);
    });
    cut_levels(levels, N, count, needCount, needLevel, levelNo, stop);
}

// One objective (or none, which leaves a single distinct row): the first
// row of a level keeps every later one out.
inline void one_objective_levels(size_t N, int needCount, int needLevel, int32_t* levels, int64_t* levelNo,
                                 const int32_t* rowCount, const StopCheck& stop) {
    assign_levels(
        N, needCount, needLevel, levels, levelNo, rowCount, stop, [](int32_t, int32_t) { return true; },
        [](int32_t, int32_t) {});
}

}  // namespace sorting
}  // namespace mvx
