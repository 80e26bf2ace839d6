// Level kernel of layerseq: efficient non-dominated sorting with sequential
// search over the distinct rows of an objective matrix in ascending
// lexicographic order.
//
// A candidate is compared only with the members a level holds so far,
// newest first; objective 1 is never compared.  Every comparison is the
// ordered x_i[k] >= x_j[k] (false when either is NaN).  With two objectives
// the newest member alone decides; the levels can then be galloped over
// unless objective 2 holds a NaN (a NaN member keeps nothing out, and
// a level whose newest member is NaN can let in a row that an earlier level
// keeps out).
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

// Same contract as tree::layersort.
inline void layersort(const double* const* rowPtr, size_t N, int M, int needCount, int needLevel, int32_t* levels,
                      int64_t* levelNo, const int32_t* rowCount, const StopCheck& stop = StopCheck()) {
    const size_t m = M > 0 ? static_cast<size_t>(M) : 0;
    std::vector<std::vector<int32_t>> members(1);  // per level, members[0] unused (three objectives or more)
    std::vector<double> newest{0.0};                // per level, objective 2 of its newest member (two objectives)
    // Whether member j keeps row i out: x_i[k] >= x_j[k] for k = 2..M.
    auto covers = [&](const double* xj, const double* xi) {
        for (size_t k = 1; k < m; ++k)
            if (!(xi[k] >= xj[k])) return false;
        return true;
    };
    auto keptOut = [&](int32_t level, int32_t i) {
        if (m == 0) return false;
        if (m == 1) return true;  // a level holds one row
        if (m == 2) return rowPtr[i][1] >= newest[static_cast<size_t>(level)];
        const std::vector<int32_t>& in = members[static_cast<size_t>(level)];
        const double* xi = rowPtr[i];
        for (size_t t = in.size(); t-- > 0;)
            if (covers(rowPtr[in[t]], xi)) return true;
        return false;
    };
    auto join = [&](int32_t level, int32_t i) {
        const size_t L = static_cast<size_t>(level);
        if (m == 2) {
            if (L == newest.size()) newest.emplace_back();
            newest[L] = rowPtr[i][1];
            return;
        }
        if (L == members.size()) members.emplace_back();
        members[L].push_back(i);
    };
    sorting::Walk walk = m <= 2 ? sorting::Walk::gallop : sorting::Walk::by_level;
    for (size_t i = 0; i < N && m == 2 && walk == sorting::Walk::gallop; ++i)
        if (std::isnan(rowPtr[i][1])) walk = sorting::Walk::by_row;
    sorting::assign_levels(walk, N, needCount, needLevel, levels, levelNo, rowCount, stop, keptOut, join);
}

}  // namespace seq
}  // namespace mvx
