// layerseq's scan of the members, step by step, for the test suite
// (_sortpaths): the method itself, against which the modules' faster way to
// its levels (sorting::cover_levels) is checked.  The modules compile none
// of this.
//
// A candidate is compared only with the members a level holds so far,
// newest first; objective 1 is never compared.  Member j keeps row i out
// when x_i[k] >= x_j[k] for k = 2..M (ordered: false when either is NaN).
// With one or two objectives the scan reduces to the module's own kernels
// (seq::layersort).
//
// Plain C++ over raw buffers, no Python.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/stopcheck.hpp"
#include "testing/levelwalk.hpp"

namespace mvx {
namespace seq {

// Three objectives or more: the levels walked level by level, a candidate
// scanning up to every member of its level, each up to M - 1 values.
inline void layersort_scan(const double* const* rowPtr, size_t N, int M, int needCount, int needLevel, int32_t* levels,
                           int64_t* levelNo, const int32_t* rowCount, const StopCheck& stop) {
    const size_t m = static_cast<size_t>(M);
    std::vector<std::vector<int32_t>> members(1);  // per level, members[0] unused
    auto covers = [&](const double* xj, const double* xi) {
        for (size_t k = 1; k < m; ++k)
            if (!(xi[k] >= xj[k])) return false;
        return true;
    };
    auto keptOut = [&](int32_t level, int32_t i) {
        const std::vector<int32_t>& in = members[static_cast<size_t>(level)];
        const double* xi = rowPtr[i];
        for (size_t t = in.size(); t-- > 0;)
            if (covers(rowPtr[in[t]], xi)) return true;
        return false;
    };
    auto join = [&](int32_t level, int32_t i) {
        const size_t L = static_cast<size_t>(level);
        if (L == members.size()) members.emplace_back();
        members[L].push_back(i);
    };
    sorting::levels_by_level(N, needCount, needLevel, levels, levelNo, rowCount, m, stop, keptOut, join);
}

}  // namespace seq
}  // namespace mvx
