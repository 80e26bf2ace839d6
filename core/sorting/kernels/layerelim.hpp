// Level kernel of layerelim: non-dominated sorting by elimination of
// dominated rows.  Rows are not merged; each pass compares every pair of the
// rows still unranked, and those no other listed row dominates form the next
// level.
//
// o dominates c when no objective has o greater than c and at least one has
// c greater than o; comparisons are ordered, so NaN counts as a tie.  Once a
// pass places no row (only NaN cycles do that) every later pass would find
// the same list, so the sort ends as if it had run them all: levelNo =
// needLevel, the rest unranked.  The level counter is 64-bit.
//
// Plain C++ over raw buffers, no Python.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace mvx {
namespace elim {

inline bool dominates(const double* o, const double* c, size_t m) {
    bool better = false;
    for (size_t k = 0; k < m; ++k) {
        if (o[k] > c[k]) return false;
        if (c[k] > o[k]) better = true;
    }
    return better;
}

// rowPtr[0..N) the rows, M objectives; `levels` all 0 on entry; *levelNo is 1
// on entry and the last level number used on return.
inline void layersort(const double* const* rowPtr, size_t N, int M, int needNum, int needLevel, int32_t* levels,
                      int64_t* levelNo) {
    const size_t m = M > 0 ? static_cast<size_t>(M) : 0;
    int64_t L = *levelNo;
    std::vector<int32_t> remainIdx;
    remainIdx.reserve(N);
    for (size_t r = 0; r < N; ++r) remainIdx.push_back(static_cast<int32_t>(r));
    while (L <= needLevel) {
        size_t j = 0;
        for (const int32_t r : remainIdx)
            if (levels[r] == 0) remainIdx[j++] = r;
        remainIdx.resize(j);
        if (static_cast<int64_t>(N - j) >= needNum) break;
        size_t placed = 0;
        for (size_t k = 0; k < j; ++k) {
            const double* c = rowPtr[remainIdx[k]];
            bool beaten = false;
            for (size_t l = 0; l < j && !beaten; ++l) beaten = dominates(rowPtr[remainIdx[l]], c, m);
            if (!beaten) {
                levels[remainIdx[k]] = static_cast<int32_t>(L);
                ++placed;
            }
        }
        if (placed == 0) {
            L = static_cast<int64_t>(needLevel) + 1;
            break;
        }
        ++L;
    }
    *levelNo = L - 1;
}

}  // namespace elim
}  // namespace mvx
