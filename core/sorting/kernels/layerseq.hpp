// Level kernel of layerseq: efficient non-dominated sorting with sequential
// search over the distinct rows of an objective matrix in ascending
// lexicographic order.
//
// A candidate is compared only with the members of the level being built,
// newest first; objective 1 is never compared.  Every comparison is the
// ordered x_i[k] >= x_j[k] (false when either is NaN).  With two objectives
// the newest member alone decides.
//
// Plain C++ over raw buffers, no Python.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "sorting/kernels/levelloop.hpp"

namespace mvx {
namespace seq {

// Same contract as tree::layersort.
inline void layersort(const double* const* rowPtr, size_t N, int M, int needCount, int needLevel, int32_t* levels,
                      int64_t* levelNo, const int32_t* rowCount) {
    const size_t m = M > 0 ? static_cast<size_t>(M) : 0;
    std::vector<int32_t> members;
    // Whether member j keeps row i out: x_i[k] >= x_j[k] for k = 2..M.
    auto covers = [&](const double* xj, const double* xi) {
        for (size_t k = 1; k < m; ++k)
            if (!(xi[k] >= xj[k])) return false;
        return true;
    };
    sorting::level_loop(N, needCount, needLevel, levels, levelNo, rowCount,
                        [&](const int32_t* rest, size_t n, int32_t L) {
        members.clear();
        for (size_t s = 0; s < n; ++s) {
            const int32_t i = rest[s];
            bool joins;
            if (m == 0) {
                joins = true;
            } else if (members.empty()) {
                joins = true;
            } else if (m == 1) {
                joins = false;
            } else if (m == 2) {
                joins = !(rowPtr[i][1] >= rowPtr[members.back()][1]);
            } else {
                joins = true;
                const double* xi = rowPtr[i];
                for (size_t t = members.size(); t-- > 0;)
                    if (covers(rowPtr[members[t]], xi)) {
                        joins = false;
                        break;
                    }
            }
            if (joins) {
                levels[i] = L;
                members.push_back(i);
            }
        }
        return members.size();
    });
}

}  // namespace seq
}  // namespace mvx
