// Order crossover of permutation rows (cxorder): a child keeps its parent K's
// genes between two cut points and fills its other positions, left to right,
// with the donor D's genes that are not in that segment, in D's order.
// Surplus donor genes (rows may hold different subsets of Lb..Ub) are
// dropped.
//
// Plain C++ over raw buffers, no Python.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#include "common/crand.hpp"
#include "common/permcheck.hpp"
#include "common/seeding.hpp"
#include "crossover/kernels/genegroups.hpp"

namespace mvx {
namespace ox {

// The child of keeping parent K and donor D over lo..hi; `segment` is a
// scratch map, empty on entry and on return.
inline void child(const int32_t* K, const int32_t* D, size_t L, size_t lo, size_t hi, perm::PositionMap& segment,
                  int32_t* out) {
    for (size_t j = lo; j <= hi; ++j) {
        out[j] = K[j];
        segment.set(K[j], static_cast<int32_t>(j));
    }
    size_t free = 0;
    if (free == lo) free = hi + 1;
    for (size_t j = 0; j < L && free < L; ++j) {
        if (segment.at(D[j]) != -1) continue;
        out[free++] = D[j];
        if (free == lo) free = hi + 1;
    }
    segment.reset();
}

inline void pairwise(const int32_t* src, int Nind, int Lind, int Lb, int Ub, int32_t* dst, double pc, int randDelta,
                     int Parallel, bool first_only, const StopCheck& stop) {
    const size_t L = cx::extent(Lind);
    perm::PositionMap segment(Lb, Ub, L);
    cx::for_each_pair(src, Nind, Lind, dst, randDelta, Parallel != 0, first_only, stop,
                      [&](CRand& g, const int32_t* a, const int32_t* b, int32_t* ca, int32_t* cb) {
                          if (!(pc > g.uniform())) {
                              cx::copy_rows(a, ca, 1, L);
                              if (cb) cx::copy_rows(b, cb, 1, L);
                              return;
                          }
                          if (L < 2) {  // first-child kernel only: the partner's gene
                              if (L == 1) ca[0] = b[0];
                              return;
                          }
                          size_t lo, hi;
                          perm::cut_points(g, Lind, lo, hi);
                          child(a, b, L, lo, hi, segment, ca);
                          if (cb) child(b, a, L, lo, hi, segment, cb);
                      });
}

}  // namespace ox

// Pairwise, both children (Nind >= 2, Lind >= 2).
inline void _cxorder(const int32_t* src, int Nind, int Lind, int Lb, int Ub, int32_t* dst, double pc, int randDelta,
                     int Parallel, const StopCheck& stop = StopCheck()) {
    ox::pairwise(src, Nind, Lind, Lb, Ub, dst, pc, randDelta, Parallel, false, stop);
}

// Pairwise, first child only (Nind >= 2, Lind >= 1).
inline void _cxorder_half(const int32_t* src, int Nind, int Lind, int Lb, int Ub, int32_t* dst, double pc,
                          int randDelta, int Parallel, const StopCheck& stop = StopCheck()) {
    ox::pairwise(src, Nind, Lind, Lb, Ub, dst, pc, randDelta, Parallel, true, stop);
}

// Global mode, Half_N rows (Nind >= 2, Lind >= 1, 1 <= Half_N <= Nind).  With
// Parallel 0 one draw is discarded right after seeding.
inline void _cxorder_gb(const int32_t* src, int Nind, int Lind, int Lb, int Ub, int32_t* dst, int Half_N, int randDelta,
                        int Parallel, const StopCheck& stop = StopCheck()) {
    const size_t L = cx::extent(Lind), rows = cx::extent(Half_N);
    perm::PositionMap segment(Lb, Ub, L);
    Seeder<> seeder(randDelta, Parallel != 0);
    if (Parallel == 0 && rows != 0) (void)seeder.at(0).next();
    seeded_blocks(seeder, rows, rows_per_poll(L), stop, [&](CRand& g, size_t m) {
        size_t p1, p2;
        draw_parents(g, Nind, p1, p2);
        int32_t* out = cx::row(dst, m, L);
        if (L < 2) {
            cx::copy_rows(cx::row(src, p1, L), out, 1, L);
            return;
        }
        size_t lo, hi;
        perm::cut_points(g, Lind, lo, hi);
        ox::child(cx::row(src, p1, L), cx::row(src, p2, L), L, lo, hi, segment, out);
    });
}

}  // namespace mvx
