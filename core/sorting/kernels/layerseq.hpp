// Level kernel of layerseq for one or two objectives: efficient
// non-dominated sorting with sequential search over the distinct rows of an
// objective matrix in ascending lexicographic order.
//
// A candidate is compared only with the members a level holds so far,
// newest first; objective 1 is never compared.  Every comparison is the
// ordered x_i[k] >= x_j[k] (false when either is NaN).  With one objective
// a level's first member keeps every later row out; with two the newest
// member alone decides.
//
// The modules run these kernels for input of one or two objectives holding
// NaN (NaN-free input takes sorting::dominance_levels); from three
// objectives on they take sorting::cover_levels, which gives the levels of
// the scan of the members at a fraction of its work.  The scan itself, step
// by step, is the test suite's (core/testing/memberscan.hpp).
//
// Plain C++ over raw buffers, no Python.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/polled.hpp"
#include "common/stopcheck.hpp"
#include "sorting/kernels/assignlevels.hpp"

namespace mvx {
namespace seq {

// Two objectives: row p joins the first level whose newest member does not
// keep it out, whose objective 2 is greater than p's or NaN (level 1 when
// p's is NaN).  Found by descending a tree of maxima over the levels' newest
// values, NaN above every number and levels not yet opened at -inf: one
// descent and one update per row, NaN or not.
inline void layersort_two(const double* const* rowPtr, size_t N, int needCount, int needLevel, int32_t* levels,
                          int64_t* levelNo, const int32_t* rowCount, const StopCheck& stop) {
    *levelNo = 0;
    if (needCount <= 0) return;
    if (needLevel <= 0) {
        *levelNo = 1;
        return;
    }
    auto above = [](double a, double b) { return std::isnan(a) ? !std::isnan(b) : a > b; };
    size_t leaves = 1, depth = 0;  // leaf L is level L (0 unused); N rows open N levels at most
    for (; leaves <= N; ++depth) leaves *= 2;
    std::vector<double> top = polled_fill(2 * leaves, -HUGE_VAL, stop);
    std::vector<int64_t> count{0};  // rows per level, count[0] unused
    int32_t open = 0;
    // the descent and the update: a few steps a level of the tree
    polled_units(N, 4 * depth + 8, stop, [&](size_t i) {
        const double x = rowPtr[i][1];
        int32_t at = open + 1;
        if (std::isnan(x)) {
            at = 1;
        } else if (above(top[1], x)) {
            size_t node = 1;
            while (node < leaves) node = above(top[2 * node], x) ? 2 * node : 2 * node + 1;
            at = static_cast<int32_t>(node - leaves);
        }
        if (at > open) {
            if (open >= needLevel) return;  // no level left for the row
            ++open;
            count.push_back(0);
        }
        levels[i] = at;
        count[static_cast<size_t>(at)] += rowCount[i];
        size_t node = leaves + static_cast<size_t>(at);
        for (top[node] = x; node > 1; node /= 2) {
            const double u = top[node & ~size_t{1}], v = top[node | 1];
            top[node / 2] = above(v, u) ? v : u;
        }
    });
    sorting::cut_levels(levels, N, count, needCount, needLevel, levelNo, stop);
}

// Distinct rows rowPtr[0..N) in lexicographic order, M <= 2 objectives;
// the contract of tree::layersort.
inline void layersort(const double* const* rowPtr, size_t N, int M, int needCount, int needLevel, int32_t* levels,
                      int64_t* levelNo, const int32_t* rowCount, const StopCheck& stop) {
    if (M <= 1) sorting::one_objective_levels(N, needCount, needLevel, levels, levelNo, rowCount, stop);
    else layersort_two(rowPtr, N, needCount, needLevel, levels, levelNo, rowCount, stop);
}

}  // namespace seq
}  // namespace mvx
