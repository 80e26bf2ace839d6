// Order crossover of permutation rows (cxorder): a child keeps its parent K's
// genes between two cut points and fills its other positions, left to right,
// with the donor D's genes that are not in that segment, in D's order.
// Surplus donor genes (rows may hold different subsets of Lb..Ub) are
// dropped.
//
// A child is 3 L items of the polled loop: [0, L) the segment kept and
// mapped, [L, 2L) the donor's genes walked, [2L, 3L) the map cleared; a pair
// with both children is the first child's items, then the second's.
//
// Plain C++ over raw buffers, no Python.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "common/crand.hpp"
#include "common/permcheck.hpp"
#include "common/polled.hpp"
#include "common/seeding.hpp"
#include "crossover/kernels/genegroups.hpp"

namespace mvx {
namespace ox {

// The draws of a crossing (whether a pair crosses, a global row's parents,
// the segment lo..hi) and the next free position of the child being filled.
struct Crossing {
    bool cross = true;
    size_t p1 = 0, p2 = 0, lo = 0, hi = 0, free = 0;
};

// Items [from, to) of the child of keeping parent K and donor D over lo..hi;
// `segment` is a scratch map, empty on entry and after the last item.
inline void child(const int32_t* K, const int32_t* D, size_t L, Crossing& c, perm::PositionMap& segment, int32_t* out,
                  size_t from, size_t to) {
    const size_t lo = c.lo, hi = c.hi;
    cx::phases(
        from, to, L,
        [&](size_t x, size_t y) {
            for (size_t j = std::max(x, lo), end = std::min(y, hi + 1); j < end; ++j) {
                out[j] = K[j];
                segment.set(K[j], static_cast<int32_t>(j));
            }
        },
        L,
        [&](size_t x, size_t y) {
            size_t free = x == 0 ? (lo == 0 ? hi + 1 : 0) : c.free;
            for (size_t j = x; j < y && free < L; ++j) {
                if (segment.at(D[j]) != -1) continue;
                out[free++] = D[j];
                if (free == lo) free = hi + 1;
            }
            c.free = free;
        },
        L, [&](size_t x, size_t y) { segment.clear(K, std::max(x, lo), std::min(y, hi + 1)); });
}

// Items [from, to) of a crossing of rows of L >= 2 genes: the child of a and
// b into ca, then, unless cb is null, the child of b and a into cb.
inline void children(const int32_t* a, const int32_t* b, size_t L, Crossing& c, perm::PositionMap& segment, int32_t* ca,
                     int32_t* cb, size_t from, size_t to) {
    cx::phases(
        from, to, 3 * L, [&](size_t x, size_t y) { child(a, b, L, c, segment, ca, x, y); }, cb ? 3 * L : 0,
        [&](size_t x, size_t y) { child(b, a, L, c, segment, cb, x, y); });
}

// A crossing's items weigh a map step each.
inline cx::Work crossing_work(size_t L, bool first_only) {
    return cx::Work{first_only ? 3 * L : 6 * L, 4, cx::kStartSteps};
}

inline void pairwise(const int32_t* src, int Nind, int Lind, int Lb, int Ub, int32_t* dst, double pc, int randDelta,
                     int Parallel, bool first_only, const StopCheck& stop) {
    const size_t L = cx::extent(Lind);
    perm::PositionMap segment(Lb, Ub, L, stop);
    cx::for_each_pair(
        src, Nind, Lind, dst, randDelta, Parallel != 0, first_only, crossing_work(L, first_only), stop,
        [pc, Lind, L](CRand& g, size_t) {
            Crossing c;
            c.cross = pc > g.uniform();
            if (c.cross && L >= 2) perm::cut_points(g, Lind, c.lo, c.hi);
            return c;
        },
        [s = &segment, L](CRand&, Crossing& c, const int32_t* a, const int32_t* b, int32_t* ca, int32_t* cb,
                          size_t from, size_t to) {
            if (!c.cross) {
                to = std::min(to, L);
                cx::copy_genes(a, ca, from, to);
                if (cb) cx::copy_genes(b, cb, from, to);
                return;
            }
            if (L < 2) {  // first-child kernel only, a whole row: the partner's gene
                if (L == 1) ca[0] = b[0];
                return;
            }
            children(a, b, L, c, *s, ca, cb, from, to);
        });
}

}  // namespace ox

// Pairwise, both children (Nind >= 2, Lind >= 2).
inline void _cxorder(const int32_t* src, int Nind, int Lind, int Lb, int Ub, int32_t* dst, double pc, int randDelta,
                     int Parallel, const StopCheck& stop) {
    ox::pairwise(src, Nind, Lind, Lb, Ub, dst, pc, randDelta, Parallel, false, stop);
}

// Pairwise, first child only (Nind >= 2, Lind >= 1).
inline void _cxorder_half(const int32_t* src, int Nind, int Lind, int Lb, int Ub, int32_t* dst, double pc,
                          int randDelta, int Parallel, const StopCheck& stop) {
    ox::pairwise(src, Nind, Lind, Lb, Ub, dst, pc, randDelta, Parallel, true, stop);
}

// Global mode, Half_N rows (Nind >= 2, Lind >= 1, 1 <= Half_N <= Nind): row
// m draws its parents p1, p2, then (two genes or more) its segment, and is
// the child of p1 and p2.  With Parallel 0 one draw is discarded right after
// seeding.
inline void _cxorder_gb(const int32_t* src, int Nind, int Lind, int Lb, int Ub, int32_t* dst, int Half_N, int randDelta,
                        int Parallel, const StopCheck& stop) {
    const size_t L = cx::extent(Lind), rows = cx::extent(Half_N);
    perm::PositionMap segment(Lb, Ub, L, stop);
    Seeder<> seeder(randDelta, Parallel != 0);
    if (Parallel == 0 && rows != 0) (void)seeder.at(0).next();
    const cx::Work w = ox::crossing_work(L, true);
    polled_seeded_rows_started(
        seeder, Rows{rows, w.items, w.item_cost, w.fixed}, stop,
        [Nind, Lind, L](CRand& g, size_t) {
            ox::Crossing c;
            draw_parents(g, Nind, c.p1, c.p2);
            if (L >= 2) perm::cut_points(g, Lind, c.lo, c.hi);
            return c;
        },
        [s = &segment, src, dst, L](CRand&, ox::Crossing& c, size_t m, size_t from, size_t to) {
            int32_t* out = cx::row(dst, m, L);
            if (L < 2) {
                cx::copy_genes(cx::row(src, c.p1, L), out, from, std::min(to, L));
                return;
            }
            ox::child(cx::row(src, c.p1, L), cx::row(src, c.p2, L), L, c, *s, out, from, to);
        });
}

}  // namespace mvx
