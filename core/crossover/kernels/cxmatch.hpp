// Partially matched crossover of permutation rows (cxmatch): two-point
// (a random segment) and uniform (each position with probability pc), in
// pairwise mode with both children or the first only, and in global mode.
//
// Each child starts as a copy of its own parent; a swap step at position j
// gives the first child the second child's current gene y there and moves
// the first child's gene x to where y sat (and the mirror image for the
// second child), so neither child ever holds a value twice.  Both children
// are always built (the second in scratch when it is not written), so the
// half and global kernels follow the same steps as the full one.
//
// Plain C++ over raw buffers, no Python.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "common/crand.hpp"
#include "common/permcheck.hpp"
#include "common/seeding.hpp"
#include "crossover/kernels/genegroups.hpp"

namespace mvx {
namespace pmx {

enum class Method { TwoPoint, Uniform };

// The two children of one crossing with their position maps.
class Crossing {
public:
    Crossing(int Lb, int Ub, size_t L) : L_(L), m1_(Lb, Ub, L), m2_(Lb, Ub, L), scratch1_(L), scratch2_(L) {}

    // Start a crossing of parents a (first child) and b (second child),
    // building the children in c1 and c2 (scratch where null).
    void start(const int32_t* a, const int32_t* b, int32_t* c1, int32_t* c2) {
        c1_ = c1 ? c1 : scratch1_.data();
        c2_ = c2 ? c2 : scratch2_.data();
        std::memcpy(c1_, a, L_ * sizeof(int32_t));
        std::memcpy(c2_, b, L_ * sizeof(int32_t));
        m1_.fill(a, L_);
        m2_.fill(b, L_);
    }

    // The swap step at position j.
    inline void swap_at(size_t j) {
        const int32_t x = c1_[j], y = c2_[j];
        const int32_t jj = static_cast<int32_t>(j);
        const int32_t p = m1_.at(y);
        if (p != -1) c1_[p] = x;
        m1_.set(x, p);
        c1_[j] = y;
        m1_.set(y, jj);
        const int32_t q = m2_.at(x);
        if (q != -1) c2_[q] = y;
        m2_.set(y, q);
        c2_[j] = x;
        m2_.set(x, jj);
    }

    void finish() {
        m1_.reset();
        m2_.reset();
    }

private:
    size_t L_;
    perm::PositionMap m1_, m2_;
    std::vector<int32_t> scratch1_, scratch2_;
    int32_t* c1_ = nullptr;
    int32_t* c2_ = nullptr;
};

// The swap steps of one started crossing: over a random segment (two-point),
// or at every position, each with probability pc when `rated` (uniform,
// pairwise) or always (uniform, global).
template <Method M>
inline void swap_steps(Crossing& c, CRand& g, int Lind, double pc, bool rated) {
    const size_t L = static_cast<size_t>(Lind);
    if (M == Method::TwoPoint) {
        size_t lo, hi;
        perm::cut_points(g, Lind, lo, hi);
        for (size_t j = lo; j <= hi; ++j) c.swap_at(j);
    } else {
        for (size_t j = 0; j < L; ++j)
            if (!rated || pc > g.uniform()) c.swap_at(j);
    }
    c.finish();
}

// Pairwise kernels: pair k joins rows k and k + Nind/2; cb null writes the
// first child only.  A crossing with one gene exchanges the genes.
template <Method M>
inline void pairwise(const int32_t* src, int Nind, int Lind, int Lb, int Ub, int32_t* dst, double pc, int randDelta,
                     int Parallel, bool first_only, const StopCheck& stop) {
    const size_t L = cx::extent(Lind);
    Crossing c(Lb, Ub, L);
    cx::for_each_pair(src, Nind, Lind, dst, randDelta, Parallel != 0, first_only, stop,
                      [&](CRand& g, const int32_t* a, const int32_t* b, int32_t* ca, int32_t* cb) {
                          bool cross = true;
                          if (M == Method::TwoPoint) cross = pc > g.uniform();
                          if (!cross || L == 0) {
                              cx::copy_rows(a, ca, 1, L);
                              if (cb) cx::copy_rows(b, cb, 1, L);
                              return;
                          }
                          if (L == 1) {
                              ca[0] = b[0];
                              if (cb) cb[0] = a[0];
                              return;
                          }
                          c.start(a, b, ca, cb);
                          swap_steps<M>(c, g, Lind, pc, true);
                      });
}

// Global kernels: result row k is the first child of two distinct parents
// p1, p2; one gene gives p2's gene; the two-point kind draws a segment, the
// uniform kind swaps at every position.
template <Method M>
inline void global(const int32_t* src, int Nind, int Lind, int Lb, int Ub, int32_t* dst, int rows, int randDelta,
                   int Parallel, const StopCheck& stop = StopCheck()) {
    const size_t L = cx::extent(Lind);
    Crossing c(Lb, Ub, L);
    cx::for_each_global_row(Lind, dst, rows, randDelta, Parallel != 0, stop, [&](CRand& g, int32_t* out) {
        size_t p1, p2;
        draw_parents(g, Nind, p1, p2);
        const int32_t* a = cx::row(src, p1, L);
        const int32_t* b = cx::row(src, p2, L);
        if (L < 2) {
            if (L == 1) out[0] = b[0];
            return;
        }
        c.start(a, b, out, nullptr);
        swap_steps<M>(c, g, Lind, 1.0, false);
    });
}

}  // namespace pmx

inline void _cxmatch(const int32_t* src, int Nind, int Lind, int Lb, int Ub, int32_t* dst, double pc, int randDelta,
                     int Parallel, const StopCheck& stop = StopCheck()) {
    pmx::pairwise<pmx::Method::TwoPoint>(src, Nind, Lind, Lb, Ub, dst, pc, randDelta, Parallel, false, stop);
}
inline void _cxmatch_half(const int32_t* src, int Nind, int Lind, int Lb, int Ub, int32_t* dst, double pc,
                          int randDelta, int Parallel, const StopCheck& stop = StopCheck()) {
    pmx::pairwise<pmx::Method::TwoPoint>(src, Nind, Lind, Lb, Ub, dst, pc, randDelta, Parallel, true, stop);
}
inline void _cxumatch(const int32_t* src, int Nind, int Lind, int Lb, int Ub, int32_t* dst, double pc, int randDelta,
                      int Parallel, const StopCheck& stop = StopCheck()) {
    pmx::pairwise<pmx::Method::Uniform>(src, Nind, Lind, Lb, Ub, dst, pc, randDelta, Parallel, false, stop);
}
inline void _cxumatch_half(const int32_t* src, int Nind, int Lind, int Lb, int Ub, int32_t* dst, double pc,
                           int randDelta, int Parallel, const StopCheck& stop = StopCheck()) {
    pmx::pairwise<pmx::Method::Uniform>(src, Nind, Lind, Lb, Ub, dst, pc, randDelta, Parallel, true, stop);
}
constexpr auto _cxmatch_gb = &pmx::global<pmx::Method::TwoPoint>;
constexpr auto _cxumatch_gb = &pmx::global<pmx::Method::Uniform>;

}  // namespace mvx
