// Level kernel of layerelim: non-dominated sorting by elimination of
// dominated rows.  Rows are not merged: every row is compared and counted by
// itself.
//
// o dominates c when no objective has o greater than c and at least one has
// c greater than o; comparisons are ordered, so NaN counts as a tie.  The
// sort is defined pass by pass: each pass lists the rows still unranked and
// places every listed row that no listed row dominates.  So a row is placed
// in the first pass after all the rows that dominate it have been placed:
// its level is one more than the highest level among them (1 when none
// does), and a row that a cycle of the relation reaches (possible only with
// NaN) is never placed.  The kernel finds those levels directly, in two
// sweeps over the pairs of rows (O(N^2 M) comparisons, O(N) memory):
//   1. per row, the number of rows that dominate it;
//   2. the rows in the order they become free (all their dominators
//      placed): each placed row raises the level of the rows it dominates
//      and frees those whose count drops to 0.
// The rows never freed are those a cycle reaches.  Then the passes' stops:
// between two passes the sort ends once needNum rows are ranked, no pass
// runs above needLevel, and a pass that places nothing (only cycles left)
// leaves every later pass with the same list, so the sort ends as if it had
// run them all: levelNo = needLevel, the rest unranked.  The level counter
// is 64-bit.
//
// A sweep's row meets all N rows, a dominance test of up to M values each:
// the sweeps are loops over rows of N such items, a long row cut into
// pieces between polls.
//
// Plain C++ over raw buffers, no Python.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/polled.hpp"
#include "common/stopcheck.hpp"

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
                      int64_t* levelNo, const StopCheck& stop) {
    const size_t m = M > 0 ? static_cast<size_t>(M) : 0;
    int64_t L = *levelNo;
    if (L > needLevel || needNum <= 0) {  // no pass places anything
        *levelNo = L - 1;
        return;
    }
    const Rows pairs{N, N, m + 1};  // a sweep's rows
    // 1. dominators per row
    std::vector<int32_t> pending = polled_fill<int32_t>(N, 0, stop);
    polled_rows(pairs, stop, [rowPtr, m, p = pending.data()](size_t c, size_t from, size_t to) {
        const double* xc = rowPtr[c];
        int32_t count = 0;
        for (size_t o = from; o < to; ++o) count += dominates(rowPtr[o], xc, m);
        p[c] += count;
    });
    // 2. the rows in the order they become free, each with its level: the
    // t-th freed row meets every row still pending (only rows that a cycle
    // reaches are never freed, and they come last)
    std::vector<int32_t> freed = polled_fill<int32_t>(N, 0, stop);
    size_t nfreed = 0;
    polled_units(N, 1, stop, [&nfreed, levels, f = freed.data(), p = pending.data()](size_t c) {
        if (p[c] == 0) {
            levels[c] = 1;
            f[nfreed++] = static_cast<int32_t>(c);
        }
    });
    nfreed = polled_rows_fold(pairs, stop, nfreed,
                              [rowPtr, m, levels, f = freed.data(), p = pending.data()](size_t& nf, size_t t,
                                                                                        size_t from, size_t to) {
                                  if (t >= nf) return;
                                  const double* xo = rowPtr[f[t]];
                                  const int32_t next = levels[f[t]] + 1;
                                  for (size_t c = from; c < to; ++c)
                                      if (p[c] > 0 && dominates(xo, rowPtr[c], m)) {
                                          levels[c] = std::max(levels[c], next);
                                          if (--p[c] == 0) f[nf++] = static_cast<int32_t>(c);
                                      }
                              });
    // 3. the passes' stops: rows per level (a row that a cycle reaches has
    // none), then the levels the passes reach
    std::vector<int64_t> count(1, 0);  // count[k]: rows of level k, count[0] unused
    polled_units(N, 2, stop, [&](size_t c) {
        if (pending[c] > 0) {
            levels[c] = 0;
        } else if (levels[c] > 0) {
            const size_t k = static_cast<size_t>(levels[c]);
            if (k >= count.size()) count.resize(k + 1, 0);
            ++count[k];
        }
    });
    // a pass a step, up to one past the top level
    struct Passes {
        int64_t L, ranked;
    } passes{L, 0};
    polled_while(count.size() + 1, 1, stop,
                 [&p = passes, top = static_cast<int64_t>(count.size()) - 1, needLevel, needNum,
                  c = count.data()](size_t) {
                     if (p.L > needLevel || p.ranked >= needNum) return false;
                     if (p.L > top) {  // a pass that places nothing
                         p.L = static_cast<int64_t>(needLevel) + 1;
                         return false;
                     }
                     p.ranked += c[p.L++];
                     return true;
                 });
    *levelNo = passes.L - 1;
    polled_blocks(N, 1, stop, [levels, cut = *levelNo](Block b) {
        for (size_t c = b.lo; c < b.hi; ++c)
            if (levels[c] > cut) levels[c] = 0;
    });
}

}  // namespace elim
}  // namespace mvx
