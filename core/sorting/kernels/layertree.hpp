// Level kernel of layertree for one or two objectives: tree-based efficient
// non-dominated sorting over the distinct rows of an objective matrix in
// ascending lexicographic order.
//
// Each level is a search tree whose root is the level's first row, and a
// candidate joins unless a row of the tree covers it: no smaller in
// objectives 2..M, by ordered comparisons (false with NaN).  Objective 1 is
// never compared: every row of a level's tree comes earlier in the
// lexicographic order than the candidate.  With one objective a level's
// tree is its first row, which keeps out every later one; with two a node
// has one child slot, so the tree is the chain of the level's rows.  The
// kernels below take the levels straight from that, by row
// (sorting::assign_levels).
//
// The modules run them for every input of one or two objectives; from three
// on they take sorting::dominance_levels (NaN-free) or sorting::cover_levels
// (with NaN), which give the levels of the search trees at a fraction of
// their work.  The trees themselves, step by step, are the test suite's
// (core/testing/searchtrees.hpp).
//
// Plain C++ over raw buffers, no Python.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/stopcheck.hpp"
#include "sorting/kernels/assignlevels.hpp"

namespace mvx {
namespace tree {

// Two objectives: the search walks a level's chain until a row whose
// objective 2 is no greater than the candidate's.  That row exists exactly
// when the smallest objective 2 of the level (NaN left aside) is no
// greater.  A row kept out of level k by a member q is kept out of level
// k - 1 by the member that kept q out, whose objective 2 is no greater than
// q's: the levels can be walked by row, NaN or not.
inline void layersort_two(const double* const* rowPtr, size_t N, int needCount, int needLevel, int32_t* levels,
                          int64_t* levelNo, const int32_t* rowCount, const StopCheck& stop) {
    std::vector<double> lowest{0.0};  // per level, lowest[0] unused
    sorting::assign_levels(
        N, needCount, needLevel, levels, levelNo, rowCount, stop,
        [&](int32_t level, int32_t p) { return rowPtr[p][1] >= lowest[static_cast<size_t>(level)]; },
        [&](int32_t level, int32_t p) {
            const double v = rowPtr[p][1];
            if (static_cast<size_t>(level) == lowest.size()) lowest.push_back(v);
            else if (!std::isnan(v) && !(v >= lowest[static_cast<size_t>(level)]))
                lowest[static_cast<size_t>(level)] = v;
        });
}

// Distinct rows rowPtr[0..N) in lexicographic order, M <= 2 objectives,
// rowCount multiplicities.  Writes the level of each distinct row into
// `levels` (all 0 on entry; 0 stays for unranked) and the last level number
// into *levelNo.
inline void layersort(const double* const* rowPtr, size_t N, int M, int needCount, int needLevel, int32_t* levels,
                      int64_t* levelNo, const int32_t* rowCount, const StopCheck& stop) {
    if (M <= 1) sorting::one_objective_levels(N, needCount, needLevel, levels, levelNo, rowCount, stop);
    else layersort_two(rowPtr, N, needCount, needLevel, levels, levelNo, rowCount, stop);
}

}  // namespace tree
}  // namespace mvx
