// Level kernel of layerseq: efficient non-dominated sorting with sequential
// search over the distinct rows of an objective matrix in ascending
// lexicographic order.
//
// A candidate is compared only with the members a level holds so far,
// newest first; objective 1 is never compared.  Every comparison is the
// ordered x_i[k] >= x_j[k] (false when either is NaN).  With two objectives
// the newest member alone decides.
//
// The module runs this kernel for one or two objectives and input holding
// NaN.  From three objectives on it takes sorting::cover_levels, which gives
// the levels of the scan of the members at a fraction of its work; the scan
// remains as the method itself, step by step, for the tests (_sortpaths).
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
namespace seq {

// Two objectives: row p joins the first level whose newest member does not
// keep it out, whose objective 2 is greater than p's or NaN (level 1 when
// p's is NaN).  Found by descending a tree of maxima over the levels' newest
// values, NaN above every number and levels not yet opened at -inf: one
// descent per row, NaN or not.
inline void layersort_two(const double* const* rowPtr, size_t N, int needCount, int needLevel, int32_t* levels,
                          int64_t* levelNo, const int32_t* rowCount, const StopCheck& stop) {
    *levelNo = 0;
    if (needCount <= 0) return;
    if (needLevel <= 0) {
        *levelNo = 1;
        return;
    }
    auto above = [](double a, double b) { return std::isnan(a) ? !std::isnan(b) : a > b; };
    size_t leaves = 1;  // leaf L is level L (0 unused); N rows open N levels at most
    while (leaves <= N) leaves *= 2;
    std::vector<double> top(2 * leaves, -HUGE_VAL);
    std::vector<int64_t> count{0};  // rows per level, count[0] unused
    int32_t open = 0;
    for (const Block b : blocks(N, stop, StopCheck::kEvery / 64))
        for (size_t i = b.lo; i < b.hi; ++i) {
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
                if (open >= needLevel) continue;  // no level left for the row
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
        }
    sorting::cut_levels(levels, N, count, needCount, needLevel, levelNo);
}

// Same contract as tree::layersort.
inline void layersort(const double* const* rowPtr, size_t N, int M, int needCount, int needLevel, int32_t* levels,
                      int64_t* levelNo, const int32_t* rowCount, const StopCheck& stop = StopCheck()) {
    if (M == 2) return layersort_two(rowPtr, N, needCount, needLevel, levels, levelNo, rowCount, stop);
    const size_t m = M > 0 ? static_cast<size_t>(M) : 0;
    std::vector<std::vector<int32_t>> members(1);  // per level, members[0] unused (three objectives or more)
    // Whether member j keeps row i out: x_i[k] >= x_j[k] for k = 2..M.
    auto covers = [&](const double* xj, const double* xi) {
        for (size_t k = 1; k < m; ++k)
            if (!(xi[k] >= xj[k])) return false;
        return true;
    };
    auto keptOut = [&](int32_t level, int32_t i) {
        if (m == 0) return false;
        if (m == 1) return true;  // a level holds one row
        const std::vector<int32_t>& in = members[static_cast<size_t>(level)];
        const double* xi = rowPtr[i];
        for (size_t t = in.size(); t-- > 0;)
            if (covers(rowPtr[in[t]], xi)) return true;
        return false;
    };
    auto join = [&](int32_t level, int32_t i) {
        if (m <= 1) return;
        const size_t L = static_cast<size_t>(level);
        if (L == members.size()) members.emplace_back();
        members[L].push_back(i);
    };
    const sorting::Walk walk = m <= 1 ? sorting::Walk::by_row : sorting::Walk::by_level;
    sorting::assign_levels(walk, N, needCount, needLevel, levels, levelNo, rowCount, stop, keptOut, join);
}

}  // namespace seq
}  // namespace mvx
