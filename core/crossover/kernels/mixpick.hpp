// Discrete recombination kernels (mixpick), and the pairwise and global
// routines that the uniform crossover (cxflat) shares with them.
//
// Pairwise mode: pair k joins rows k and k + Nind/2.  At every position, or
// for every gene group at its first open position, a child takes the other
// parent's gene (group) when rate > u:
//   - mixpick: each child draws for itself, the first child's draw first;
//   - cxflat: one draw decides for both, the second child mirroring the first;
//   - the first-child kernels (mixpick's, and cxflat's, which are the same)
//     build the first child only, with the draws of the first child.
// The kernels with both children copy an odd last row unchanged.
// Global mode: every gene (every gene group, drawn at its lowest position) of
// a result row comes from source row rand() % Nind; the rate plays no part.
// mixpick's plain global kernels restart the generator at seed + k before
// every result row whatever Parallel is.
//
// Seeding otherwise: Parallel false seeds once on entry, Parallel true
// reseeds with seed + k (unsigned 32-bit) before pair or row k.  The gene IDs
// are only read.  In the polled loop a pair or row is its genes (with gene
// groups, or in global mode, the draws and then the writes), so a long one
// is made in pieces.
//
// Plain C++ over raw buffers, no Python.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/crand.hpp"
#include "common/fastmod.hpp"
#include "crossover/kernels/genegroup_walk.hpp"
#include "crossover/kernels/genegroups.hpp"

namespace mvx {
namespace mixpick {

// Which children a pairwise kernel builds.
enum class Kids {
    First,          // the first child only
    Both,           // both, each with its own draws (mixpick)
    Complementary,  // both, the second taking what the first leaves (cxflat)
};

// Positions [from, to) of one pair without gene groups, one draw per
// position and child (the second child's draw second).
template <Kids kids, typename T>
inline void cross_genes(CRand& g, const Coin coin, const T* A, const T* B, T* C1, T* C2, size_t from, size_t to) {
    using Bits = GeneBits<T>;
    for (size_t j = from; j < to; ++j) {
        const typename Bits::Word m = Bits::mask(coin.flip(g));
        C1[j] = Bits::pick(A[j], B[j], m);
        if (kids == Kids::Complementary) C2[j] = Bits::pick(B[j], A[j], m);
        if (kids == Kids::Both) C2[j] = Bits::pick(B[j], A[j], Bits::mask(coin.flip(g)));
    }
}

// No draws before a pair's or row's genes (a function object, which the
// loop inlines: a call it cannot see into would keep the generator in memory).
struct Nothing {};
inline constexpr auto no_draws = [](CRand&, size_t) { return Nothing{}; };

// Pairwise mode; geneId null: no gene groups.  A pair is its L positions, a
// draw each (two with both children drawing); with gene groups it is the
// walk and then the writes, 2 L items, after the reset of its flags.
template <Kids kids, typename T>
inline void pairs(const T* src, int Nind, int Lind, T* dst, int seed, bool Parallel, double pc, const int32_t* geneId,
                  const StopCheck& stop) {
    constexpr bool mirror = kids == Kids::Complementary;
    const size_t L = cx::extent(Lind);
    const bool first_only = kids == Kids::First;
    const Coin coin(pc);

    if (!geneId) {
        cx::for_each_pair(src, Nind, Lind, dst, seed, Parallel, first_only,
                          cx::Work{L, cx::kDrawingGeneSteps, cx::kStartSteps}, stop, no_draws,
                          [coin](CRand& g, Nothing, const T* A, const T* B, T* C1, T* C2, size_t from, size_t to) {
                              cross_genes<kids>(g, coin, A, B, C1, C2, from, to);
                          });
        return;
    }
    const GroupWalk groups(geneId, Lind, stop);
    GroupWalk::Flags F1 = groups.new_flags(stop), F2 = groups.new_flags(stop);
    cx::for_each_pair(
        src, Nind, Lind, dst, seed, Parallel, first_only,
        cx::Work{2 * L, cx::kDrawingGeneSteps, cx::kStartSteps + 2 * groups.count()}, stop,
        [&F1, &F2](CRand&, size_t) {
            GroupWalk::clear(F1);
            if (kids == Kids::Both) GroupWalk::clear(F2);
            return Nothing{};
        },
        [&groups, &F1, &F2, coin, L](CRand& g, Nothing, const T* A, const T* B, T* C1, T* C2, size_t from, size_t to) {
            auto decide = [coin](CRand& r, size_t) { return coin.flip(r); };
            cx::phases(
                from, to, L,
                [&](size_t x, size_t y) {
                    if (kids == Kids::Both) groups.walk(g, F1, F2, decide, x, y);
                    else groups.walk(g, F1, decide, x, y);
                },
                L,
                [&](size_t x, size_t y) {
                    groups.write(C1, A, B, F1, x, y);
                    if (mirror) groups.write(C2, B, A, F1, x, y);
                    if (kids == Kids::Both) groups.write(C2, B, A, F2, x, y);
                });
        });
}

// Global mode; geneId null: no gene groups.  restart: reseed before every
// row under Parallel false as well (then seeding on entry only matters when
// there is no row at all).  The source rows of a result row's genes are all
// drawn first (a draw a gene, or a group), then the genes gathered.
template <typename T>
inline void rows(const T* src, int Nind, int Lind, T* dst, int Num, int seed, bool Parallel, const int32_t* geneId,
                 bool restart, const StopCheck& stop) {
    const size_t L = cx::extent(Lind);
    const bool per_row = Parallel || (restart && Num > 0);
    const Divisor rows_of(static_cast<uint32_t>(cx::extent(Nind)));  // rand() mod Nind

    if (!geneId) {
        std::vector<size_t> at = polled_fill<size_t>(L, 0, stop);  // the drawn genes' offsets in src
        size_t* R = at.data();
        cx::for_each_global_row(Lind, dst, Num, seed, per_row, cx::Work{2 * L, cx::kDrawingGeneSteps, cx::kStartSteps},
                                stop, no_draws, [R, rows_of, L, src](CRand& g, Nothing, T* D, size_t from, size_t to) {
                                    cx::phases(
                                        from, to, L,
                                        [&](size_t x, size_t y) {
                                            for (size_t j = x; j < y; ++j)
                                                R[j] = rows_of.mod(static_cast<uint32_t>(g.next())) * L + j;
                                        },
                                        L,
                                        [&](size_t x, size_t y) {
                                            for (size_t j = x; j < y; ++j) D[j] = src[R[j]];
                                        });
                                });
        return;
    }
    const GroupWalk groups(geneId, Lind, stop);
    const size_t G = groups.count();
    std::vector<size_t> at = polled_fill<size_t>(G, 0, stop);  // the drawn rows' offsets in src
    size_t* R = at.data();
    cx::for_each_global_row(Lind, dst, Num, seed, per_row, cx::Work{G + L, cx::kDrawingGeneSteps, cx::kStartSteps},
                            stop, no_draws,
                            [&groups, R, rows_of, G, L, src](CRand& g, Nothing, T* D, size_t from, size_t to) {
                                cx::phases(
                                    from, to, G, [&](size_t x, size_t y) { groups.draw_rows(g, rows_of, R, x, y); }, L,
                                    [&](size_t x, size_t y) { groups.gather(src, D, R, x, y); });
                            });
}

// The kernel shapes, over the element type.
template <Kids kids, typename T>
inline void pair_kernel(const T* src, int Nind, int Lind, T* dst, int seed, bool Parallel, double pc,
                        const StopCheck& stop) {
    pairs<kids>(src, Nind, Lind, dst, seed, Parallel, pc, static_cast<const int32_t*>(nullptr), stop);
}
template <Kids kids, typename T>
inline void group_pair_kernel(const T* src, int Nind, int Lind, T* dst, int seed, bool Parallel, double pc,
                              int32_t* geneId, const StopCheck& stop) {
    pairs<kids>(src, Nind, Lind, dst, seed, Parallel, pc, geneId, stop);
}
template <bool restart, typename T>
inline void row_kernel(const T* src, int Nind, int Lind, T* dst, int Num, int seed, bool Parallel,
                       const StopCheck& stop) {
    rows(src, Nind, Lind, dst, Num, seed, Parallel, static_cast<const int32_t*>(nullptr), restart, stop);
}
template <typename T>
inline void group_row_kernel(const T* src, int Nind, int Lind, T* dst, int Num, int seed, bool Parallel,
                             int32_t* geneId, const StopCheck& stop) {
    rows(src, Nind, Lind, dst, Num, seed, Parallel, geneId, false, stop);
}

}  // namespace mixpick

// ------------------------------------------------------------ kernels --

constexpr auto _mixpick_double = &mixpick::pair_kernel<mixpick::Kids::Both, double>;
constexpr auto _mixpick_half_double = &mixpick::pair_kernel<mixpick::Kids::First, double>;
constexpr auto _mixpick_geneId_double = &mixpick::group_pair_kernel<mixpick::Kids::Both, double>;
constexpr auto _mixpick_geneId_half_double = &mixpick::group_pair_kernel<mixpick::Kids::First, double>;
constexpr auto _mixpick_int = &mixpick::pair_kernel<mixpick::Kids::Both, int32_t>;
constexpr auto _mixpick_half_int = &mixpick::pair_kernel<mixpick::Kids::First, int32_t>;
constexpr auto _mixpick_geneId_int = &mixpick::group_pair_kernel<mixpick::Kids::Both, int32_t>;
constexpr auto _mixpick_geneId_half_int = &mixpick::group_pair_kernel<mixpick::Kids::First, int32_t>;
constexpr auto _mixpick_double_gb = &mixpick::row_kernel<true, double>;
constexpr auto _mixpick_geneId_double_gb = &mixpick::group_row_kernel<double>;
constexpr auto _mixpick_int_gb = &mixpick::row_kernel<true, int32_t>;
constexpr auto _mixpick_geneId_int_gb = &mixpick::group_row_kernel<int32_t>;

}  // namespace mvx
