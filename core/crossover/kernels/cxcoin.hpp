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
// chosen genes from p2.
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

// One binomial crossing over Lind >= 1 genes, built once per call.
template <typename T>
class Crossing {
public:
    Crossing(int Lind, double rate, const int32_t* geneId, const StopCheck& stop) : L_(cx::extent(Lind)), coin_(rate) {
        if (geneId) {
            walk_.emplace(geneId, Lind, stop);
            taken_ = walk_->new_flags();
        }
    }

    // ca = a with the chosen genes taken from b; cb (unless null) = b with the
    // same genes taken from a.
    void operator()(CRand& g, const T* a, const T* b, T* ca, T* cb) {
        const size_t jr = static_cast<size_t>(g.below(static_cast<int>(L_)));
        if (!walk_) {
            ca[jr] = b[jr];
            if (cb) cb[jr] = a[jr];
            if (cb) genes<true>(g, coin_, a, b, ca, cb, jr, L_);
            else genes<false>(g, coin_, a, b, ca, cb, jr, L_);
        } else {
            // every open position draws, jr too; the group of jr is taken
            walk_->walk(g, taken_, [coin = coin_, jr](CRand& r, size_t j) {
                const bool e = coin.flip(r);
                return e || j == jr;
            });
            walk_->write(ca, a, b, taken_);
            if (cb) walk_->write(cb, b, a, taken_);
        }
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
    // The positions after jr, then those before it.
    template <bool Both>
    static inline void genes(CRand& g, const Coin coin, const T* a, const T* b, T* ca, T* cb, const size_t jr,
                             const size_t L) {
        span<Both>(g, coin, a, b, ca, cb, jr + 1, L);
        span<Both>(g, coin, a, b, ca, cb, 0, jr);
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
                       int32_t* geneId, const StopCheck& stop = StopCheck()) {
    cx::for_each_pair(src, Nind, Lind, dst, randDelta, Parallel, FirstOnly, stop, Crossing<T>(Lind, pc, geneId, stop),
                      SeedOf());
}
template <typename T, bool FirstOnly, typename SeedOf>
void pair_kernel(const T* src, int Nind, int Lind, T* dst, int randDelta, bool Parallel, double pc,
                 const StopCheck& stop = StopCheck()) {
    group_pair_kernel<T, FirstOnly, SeedOf>(src, Nind, Lind, dst, randDelta, Parallel, pc, nullptr, stop);
}

// Global mode: row k is p1 with the chosen genes from p2.
template <typename T>
void group_row_kernel(const T* src, int Nind, int Lind, T* dst, int Num, int randDelta, bool Parallel, double pc,
                      int32_t* geneId, const StopCheck& stop = StopCheck()) {
    const size_t L = cx::extent(Lind);
    Crossing<T> cross(Lind, pc, geneId, stop);
    cx::for_each_global_row(Lind, dst, Num, randDelta, Parallel, stop,
                            [&cross, parents = ParentDraw(), src, L, Nind](CRand& g, T* out) mutable {
                                size_t p1, p2;
                                parents(g, Nind, p1, p2);
                                cross(g, cx::row(src, p1, L), cx::row(src, p2, L), out, nullptr);
                            });
}
template <typename T>
void row_kernel(const T* src, int Nind, int Lind, T* dst, int Num, int randDelta, bool Parallel, double pc,
                const StopCheck& stop = StopCheck()) {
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
