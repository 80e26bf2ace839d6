// Partially matched crossover of permutation rows (cxmatch): two-point
// (a random segment) and uniform (each position with probability pc), in
// pairwise mode with both children or the first only, and in global mode.
//
// Each child starts as a copy of its own parent; a swap step at position j
// gives the first child the second child's current gene y there and moves
// the first child's gene x to where y sat (and the mirror image for the
// second child), so neither child ever holds a value twice.  Both children
// are always built (the second in scratch when it is not written), so the
// half and global kernels follow the same steps as the full one.  A crossing
// is a pair or row of the polled loop, its copies, steps and the clearing of
// its maps items of it, so that a long one is made in pieces.
//
// Plain C++ over raw buffers, no Python.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/crand.hpp"
#include "common/permcheck.hpp"
#include "common/polled.hpp"
#include "common/seeding.hpp"
#include "crossover/kernels/genegroups.hpp"

namespace mvx {
namespace pmx {

enum class Method { TwoPoint, Uniform };

// The draws of one crossing before its steps: whether a pair crosses, a
// global row's parents, the two-point segment lo..hi.
struct Draws {
    bool cross = true;
    size_t p1 = 0, p2 = 0, lo = 0, hi = 0;
};

// The position maps and scratch of the crossings of a call.  A crossing of
// Lind >= 2 genes is 3 L items: [0, L) the children start as copies of their
// parents, their positions mapped; [L, 2L) the swap steps, over the segment
// (two-point) or at every position, each with probability pc when `rated`
// (uniform, pairwise) or always (uniform, global); [2L, 3L) the maps
// cleared of the children's values.
class Crossings {
public:
    Crossings(int Lb, int Ub, size_t L, const StopCheck& stop)
        : L_(L), m1_(Lb, Ub, L, stop), m2_(Lb, Ub, L, stop), scratch_(polled_fill<int32_t>(L, 0, stop)) {}

    // Items [from, to) of the crossing of parents a (first child, into c1) and
    // b (second child, into c2, or scratch where null).
    template <Method M>
    void cross(CRand& g, const Draws& d, const int32_t* a, const int32_t* b, int32_t* c1, int32_t* c2, double pc,
               bool rated, size_t from, size_t to) {
        if (!c2) c2 = scratch_.data();
        cx::phases(
            from, to, L_,
            [&](size_t x, size_t y) {
                cx::copy_genes(a, c1, x, y);
                cx::copy_genes(b, c2, x, y);
                m1_.fill(a, x, y);
                m2_.fill(b, x, y);
            },
            L_,
            [&](size_t x, size_t y) {
                if (M == Method::TwoPoint) {
                    for (size_t j = std::max(x, d.lo), end = std::min(y, d.hi + 1); j < end; ++j) swap_at(c1, c2, j);
                } else {
                    for (size_t j = x; j < y; ++j)
                        if (!rated || pc > g.uniform()) swap_at(c1, c2, j);
                }
            },
            L_,
            [&](size_t x, size_t y) {
                m1_.clear(c1, x, y);
                m2_.clear(c2, x, y);
            });
    }

private:
    // The swap step at position j.
    inline void swap_at(int32_t* c1, int32_t* c2, size_t j) {
        const int32_t x = c1[j], y = c2[j];
        const int32_t jj = static_cast<int32_t>(j);
        const int32_t p = m1_.at(y);
        if (p != -1) c1[p] = x;
        m1_.set(x, p);
        c1[j] = y;
        m1_.set(y, jj);
        const int32_t q = m2_.at(x);
        if (q != -1) c2[q] = y;
        m2_.set(y, q);
        c2[j] = x;
        m2_.set(x, jj);
    }

    size_t L_;
    perm::PositionMap m1_, m2_;
    std::vector<int32_t> scratch_;
};

// A crossing's items weigh a draw and a swap step each.
inline cx::Work crossing_work(size_t L) { return cx::Work{3 * L, cx::kDrawingGeneSteps, cx::kStartSteps}; }

// Pairwise kernels: pair k joins rows k and k + Nind/2; cb null writes the
// first child only.  A two-point pair crosses when pc > u, drawing its
// segment then; a pair that does not cross is copied.  A crossing with one
// gene exchanges the genes.
template <Method M>
inline void pairwise(const int32_t* src, int Nind, int Lind, int Lb, int Ub, int32_t* dst, double pc, int randDelta,
                     int Parallel, bool first_only, const StopCheck& stop) {
    const size_t L = cx::extent(Lind);
    Crossings c(Lb, Ub, L, stop);
    cx::for_each_pair(
        src, Nind, Lind, dst, randDelta, Parallel != 0, first_only, crossing_work(L), stop,
        [pc, Lind, L](CRand& g, size_t) {
            Draws d;
            if (M == Method::TwoPoint) d.cross = pc > g.uniform();
            if (M == Method::TwoPoint && d.cross && L >= 2) perm::cut_points(g, Lind, d.lo, d.hi);
            return d;
        },
        [c = &c, pc, L](CRand& g, const Draws& d, const int32_t* a, const int32_t* b, int32_t* ca, int32_t* cb,
                        size_t from, size_t to) {
            if (!d.cross || L == 0) {
                to = std::min(to, L);
                cx::copy_genes(a, ca, from, to);
                if (cb) cx::copy_genes(b, cb, from, to);
                return;
            }
            if (L == 1) {  // a whole row of three items
                ca[0] = b[0];
                if (cb) cb[0] = a[0];
                return;
            }
            c->cross<M>(g, d, a, b, ca, cb, pc, true, from, to);
        });
}

// Global kernels: result row k is the first child of two distinct parents
// p1, p2 (the two-point kind then draws its segment); one gene gives p2's
// gene; the uniform kind swaps at every position.
template <Method M>
inline void global(const int32_t* src, int Nind, int Lind, int Lb, int Ub, int32_t* dst, int rows, int randDelta,
                   int Parallel, const StopCheck& stop) {
    const size_t L = cx::extent(Lind);
    Crossings c(Lb, Ub, L, stop);
    cx::for_each_global_row(
        Lind, dst, rows, randDelta, Parallel != 0, crossing_work(L), stop,
        [Nind, Lind, L](CRand& g, size_t) {
            Draws d;
            draw_parents(g, Nind, d.p1, d.p2);
            if (M == Method::TwoPoint && L >= 2) perm::cut_points(g, Lind, d.lo, d.hi);
            return d;
        },
        [c = &c, src, L](CRand& g, const Draws& d, int32_t* out, size_t from, size_t to) {
            const int32_t* a = cx::row(src, d.p1, L);
            const int32_t* b = cx::row(src, d.p2, L);
            if (L < 2) {
                if (L == 1) out[0] = b[0];
                return;
            }
            c->cross<M>(g, d, a, b, out, nullptr, 1.0, false, from, to);
        });
}

}  // namespace pmx

inline void _cxmatch(const int32_t* src, int Nind, int Lind, int Lb, int Ub, int32_t* dst, double pc, int randDelta,
                     int Parallel, const StopCheck& stop) {
    pmx::pairwise<pmx::Method::TwoPoint>(src, Nind, Lind, Lb, Ub, dst, pc, randDelta, Parallel, false, stop);
}
inline void _cxmatch_half(const int32_t* src, int Nind, int Lind, int Lb, int Ub, int32_t* dst, double pc,
                          int randDelta, int Parallel, const StopCheck& stop) {
    pmx::pairwise<pmx::Method::TwoPoint>(src, Nind, Lind, Lb, Ub, dst, pc, randDelta, Parallel, true, stop);
}
inline void _cxumatch(const int32_t* src, int Nind, int Lind, int Lb, int Ub, int32_t* dst, double pc, int randDelta,
                      int Parallel, const StopCheck& stop) {
    pmx::pairwise<pmx::Method::Uniform>(src, Nind, Lind, Lb, Ub, dst, pc, randDelta, Parallel, false, stop);
}
inline void _cxumatch_half(const int32_t* src, int Nind, int Lind, int Lb, int Ub, int32_t* dst, double pc,
                           int randDelta, int Parallel, const StopCheck& stop) {
    pmx::pairwise<pmx::Method::Uniform>(src, Nind, Lind, Lb, Ub, dst, pc, randDelta, Parallel, true, stop);
}
constexpr auto _cxmatch_gb = &pmx::global<pmx::Method::TwoPoint>;
constexpr auto _cxumatch_gb = &pmx::global<pmx::Method::Uniform>;

}  // namespace mvx
