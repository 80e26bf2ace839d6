// Binomial crossover kernels (cxcoin).
//
// A crossing draws a forced position jr = rand() mod Lind, whose gene always
// comes from the other parent, and then one uniform draw u per further
// position: the position takes the other parent's gene when rate > u.  The
// rate is a per-gene probability in every mode, global mode included; no
// pair is left uncrossed.
//   Without gene groups the positions draw in the order jr+1 .. Lind-1, then
//   0 .. jr-1 (Lind draws per crossing, jr included).
//   With gene groups the positions are walked in index order with done flags
//   (the IDs are only read): every position of a group not yet taken draws,
//   jr too (its draw is not used); an event (j == jr, or rate > u) takes the
//   whole group from the other parent.  So the group of jr always moves, and
//   a group of m positions moves with probability 1 - (1 - rate)^m.
// Global mode draws the two parents p1, p2 first; a result row is p1 with the
// chosen genes from p2.  In the polled loop a crossing is its positions, a
// draw each (with gene groups the walk and then the write), so a long one is
// crossed in pieces.
//
// Seeding: Parallel false seeds once with randDelta; Parallel true reseeds
// before pair or row k with randDelta + k, except the float64 pairwise
// kernels, which reseed with (k + 2) * randDelta (both in 32-bit unsigned
// arithmetic).
//
// Plain C++ over raw buffers, no Python.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "common/crand.hpp"
#include "crossover/kernels/genegroup_walk.hpp"
#include "crossover/kernels/genegroups.hpp"

namespace mvx {
namespace coin {

// The seed of pair k in the float64 pairwise kernels: (k + 2) * randDelta.
struct TimesIndexPlusTwo {
    uint32_t operator()(int randDelta, size_t k) const {
        return (static_cast<uint32_t>(k) + 2u) * static_cast<uint32_t>(randDelta);
    }
};

// One binomial crossing over Lind >= 1 genes, built once per call.  Its
// first draw is the forced position jr (begin()); then, without gene groups,
// L items: items [0, L - 1) the positions after jr and then those before it,
// a draw each, item L - 1 the forced position; with gene groups 2 L items:
// the walk, then the write.
template <typename T>
class Crossing {
public:
    Crossing(int Lind, double rate, const int32_t* geneId, const StopCheck& stop) : L_(cx::extent(Lind)), coin_(rate) {
        if (geneId) {
            walk_.emplace(geneId, Lind, stop);
            taken_ = walk_->new_flags(stop);
        }
    }

    // A gene draws; with gene groups every crossing clears a flag per group.
    cx::Work work() const {
        return walk_ ? cx::Work{2 * L_, cx::kDrawingGeneSteps, cx::kStartSteps + walk_->count()}
                     : cx::Work{L_, cx::kDrawingGeneSteps, cx::kStartSteps};
    }

    // The crossing's first draw: jr.
    size_t begin(CRand& g) {
        if (walk_) GroupWalk::clear(taken_);
        return static_cast<size_t>(g.below(static_cast<int>(L_)));
    }

    // Items [from, to): ca = a with the chosen genes taken from b; cb (unless
    // null) = b with the same genes taken from a.
    void operator()(CRand& g, size_t jr, const T* a, const T* b, T* ca, T* cb, size_t from, size_t to) {
        if (!walk_) {
            if (cb) genes<true>(g, coin_, a, b, ca, cb, jr, L_, from, to);
            else genes<false>(g, coin_, a, b, ca, cb, jr, L_, from, to);
            return;
        }
        // every open position draws, jr too; the group of jr is taken
        cx::phases(
            from, to, L_,
            [&](size_t x, size_t y) {
                walk_->walk(
                    g, taken_, [coin = coin_, jr](CRand& r, size_t j) { return coin.flip(r) || j == jr; }, x, y);
            },
            L_,
            [&](size_t x, size_t y) {
                walk_->write(ca, a, b, taken_, x, y);
                if (cb) walk_->write(cb, b, a, taken_, x, y);
            });
    }

private:
    // The positions from..to-1, one draw each.
    template <bool Both>
    static inline void span(CRand& g, const Coin coin, const T* a, const T* b, T* ca, T* cb, size_t from,
                            const size_t to) {
        using Bits = GeneBits<T>;
        for (size_t j = from; j < to; ++j) {
            const typename Bits::Word m = Bits::mask(coin.flip(g));
            ca[j] = Bits::pick(a[j], b[j], m);
            if (Both) cb[j] = Bits::pick(b[j], a[j], m);
        }
    }
    // Items [from, to): the positions after jr, then those before it, then jr.
    template <bool Both>
    static inline void genes(CRand& g, const Coin coin, const T* a, const T* b, T* ca, T* cb, const size_t jr,
                             const size_t L, size_t from, size_t to) {
        cx::phases(
            from, to, L - 1 - jr,
            [&](size_t x, size_t y) { span<Both>(g, coin, a, b, ca, cb, jr + 1 + x, jr + 1 + y); }, jr,
            [&](size_t x, size_t y) { span<Both>(g, coin, a, b, ca, cb, x, y); }, 1,
            [&](size_t, size_t) {
                ca[jr] = b[jr];
                if (Both) cb[jr] = a[jr];
            });
    }

    size_t L_;
    Coin coin_;
    std::optional<GroupWalk> walk_;  // gene groups, when given
    GroupWalk::Flags taken_;
};

// Pairwise mode, both children or the first child only; the kernels without
// gene groups pass no geneId.
template <typename T, bool FirstOnly, typename SeedOf>
void group_pair_kernel(const T* src, int Nind, int Lind, T* dst, int randDelta, bool Parallel, double pc,
                       int32_t* geneId, const StopCheck& stop) {
    Crossing<T> cross(Lind, pc, geneId, stop);
    cx::for_each_pair(
        src, Nind, Lind, dst, randDelta, Parallel, FirstOnly, cross.work(), stop,
        [c = &cross](CRand& g, size_t) { return c->begin(g); },
        [c = &cross](CRand& g, size_t jr, const T* a, const T* b, T* ca, T* cb, size_t from, size_t to) {
            (*c)(g, jr, a, b, ca, cb, from, to);
        },
        SeedOf());
}
template <typename T, bool FirstOnly, typename SeedOf>
void pair_kernel(const T* src, int Nind, int Lind, T* dst, int randDelta, bool Parallel, double pc,
                 const StopCheck& stop) {
    group_pair_kernel<T, FirstOnly, SeedOf>(src, Nind, Lind, dst, randDelta, Parallel, pc, nullptr, stop);
}

// Global mode: row k draws its parents p1, p2, then is p1 with the chosen
// genes from p2.
struct Row {
    size_t p1 = 0, p2 = 0, jr = 0;
};
template <typename T>
void group_row_kernel(const T* src, int Nind, int Lind, T* dst, int Num, int randDelta, bool Parallel, double pc,
                      int32_t* geneId, const StopCheck& stop) {
    const size_t L = cx::extent(Lind);
    Crossing<T> cross(Lind, pc, geneId, stop);
    cx::for_each_global_row(
        Lind, dst, Num, randDelta, Parallel, cross.work(), stop,
        [c = &cross, parents = ParentDraw(), Nind](CRand& g, size_t) mutable {
            Row r;
            parents(g, Nind, r.p1, r.p2);
            r.jr = c->begin(g);
            return r;
        },
        [c = &cross, src, L](CRand& g, Row& r, T* out, size_t from, size_t to) {
            (*c)(g, r.jr, cx::row(src, r.p1, L), cx::row(src, r.p2, L), out, nullptr, from, to);
        });
}
template <typename T>
void row_kernel(const T* src, int Nind, int Lind, T* dst, int Num, int randDelta, bool Parallel, double pc,
                const StopCheck& stop) {
    group_row_kernel<T>(src, Nind, Lind, dst, Num, randDelta, Parallel, pc, nullptr, stop);
}

}  // namespace coin

// The kernel family of cxcoin.
constexpr auto _cxcoin_double = &coin::pair_kernel<double, false, coin::TimesIndexPlusTwo>;
constexpr auto _cxcoin_half_double = &coin::pair_kernel<double, true, coin::TimesIndexPlusTwo>;
constexpr auto _cxcoin_geneId_double = &coin::group_pair_kernel<double, false, coin::TimesIndexPlusTwo>;
constexpr auto _cxcoin_geneId_half_double = &coin::group_pair_kernel<double, true, coin::TimesIndexPlusTwo>;
constexpr auto _cxcoin_double_gb = &coin::row_kernel<double>;
constexpr auto _cxcoin_geneId_double_gb = &coin::group_row_kernel<double>;
constexpr auto _cxcoin_int = &coin::pair_kernel<int32_t, false, PlusIndex>;
constexpr auto _cxcoin_half_int = &coin::pair_kernel<int32_t, true, PlusIndex>;
constexpr auto _cxcoin_geneId_int = &coin::group_pair_kernel<int32_t, false, PlusIndex>;
constexpr auto _cxcoin_geneId_half_int = &coin::group_pair_kernel<int32_t, true, PlusIndex>;
constexpr auto _cxcoin_int_gb = &coin::row_kernel<int32_t>;
constexpr auto _cxcoin_geneId_int_gb = &coin::group_row_kernel<int32_t>;

}  // namespace mvx
