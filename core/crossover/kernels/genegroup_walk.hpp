// Per-gene draws and the gene-group walk of the crossovers that decide gene by
// gene and leave the gene IDs as they are (cxcoin, mixpick, cxflat).
//
//   - Coin: an event of probability rate on one draw, as an integer test;
//   - GeneBits: genes as bit patterns, picked from one of two parents by a
//     mask, without branching on the draw;
//   - GroupWalk: the positions walked in index order with done flags.  A
//     group is always settled whole (an event takes every member of the
//     group, positions before the current one included, and later members
//     then draw no more; without an event the position keeps its own parent's
//     gene until a later event of its group overwrites it), so one flag per
//     group says what one flag per position would, and the offspring is the
//     keeping parent with the taken groups from the other parent: the walk
//     decides the groups, write() then fills the row in one pass.  Both go
//     over a range of positions, so that a long row is walked and written
//     in pieces.
//
// Plain C++ over raw buffers, no Python.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

#include "common/crand.hpp"
#include "common/fastmod.hpp"
#include "common/polled.hpp"
#include "crossover/kernels/genegroups.hpp"

namespace mvx {

// An event of probability rate on one draw r = rand(): rate > r * 2^-31.
// Both sides scaled by 2^31 (exact), and r being whole, that is r < ceil(rate
// * 2^31): one integer comparison per gene instead of a conversion and a
// floating-point one.  A rate of 0 or NaN never gives an event, 1 always.
class Coin {
public:
    explicit Coin(double rate) {
        const double t = rate * 2147483648.0;
        thr_ = t >= 2147483648.0 ? 2147483648u : t > 0.0 ? static_cast<uint32_t>(std::ceil(t)) : 0u;
    }
    inline bool operator()(int r) const { return static_cast<uint32_t>(r) < thr_; }
    inline bool flip(CRand& g) const { return (*this)(g.next()); }

private:
    uint32_t thr_;
};

// Genes as bit patterns (float64 or int32): the choice between two parents'
// genes is a mask select, without a branch on the random draw.
template <typename T>
struct GeneBits {
    static_assert(sizeof(T) == 4 || sizeof(T) == 8, "float64 or int32 genes");
    using Word = std::conditional_t<sizeof(T) == 8, uint64_t, uint32_t>;

    static inline Word mask(bool e) { return Word(0) - static_cast<Word>(e); }
    static inline Word word(T v) {
        Word w;
        std::memcpy(&w, &v, sizeof w);
        return w;
    }
    static inline T gene(Word w) {
        T v;
        std::memcpy(&v, &w, sizeof v);
        return v;
    }
    // m all ones ? take : keep
    static inline T pick(T keep, T take, Word m) {
        const Word k = word(keep);
        return gene(k ^ ((k ^ word(take)) & m));
    }
};

class GroupWalk {
public:
    using Flags = std::vector<unsigned char>;  // one per group: taken

    // Groups are numbered in the order of their lowest positions.
    GroupWalk(const int32_t* geneId, int Lind, const StopCheck& stop)
        : group_(polled_fill<uint32_t>(cx::extent(Lind), 0, stop)) {
        const cx::GeneGroups groups = cx::GeneGroups::of(geneId, Lind, stop);
        std::vector<uint32_t> number = polled_fill<uint32_t>(groups.count(), UINT32_MAX, stop);
        uint32_t next = 0;
        polled_blocks(group_.size(), 2, stop, [&](Block b) {
            for (size_t p = b.lo; p < b.hi; ++p) {
                uint32_t& n = number[groups.group_of(p)];
                if (n == UINT32_MAX) n = next++;
                group_[p] = n;
            }
        });
        count_ = next;
    }

    size_t count() const { return count_; }
    Flags new_flags(const StopCheck& stop) const { return polled_fill<unsigned char>(count_, 0, stop); }
    // No group taken yet: the start of an offspring.
    static void clear(Flags& taken) { std::fill(taken.begin(), taken.end(), 0); }

    // Positions [from, to) of one offspring: at every position j of a group
    // not yet taken, decide(g, j) makes the draw(s) and tells whether the
    // group is taken now.
    template <typename Decide>
    inline void walk(CRand& g, Flags& taken, Decide&& decide, size_t from, size_t to) const {
        unsigned char* F = taken.data();
        const uint32_t* group = group_.data();
        for (size_t j = from; j < to; ++j)
            if (!F[group[j]]) F[group[j]] = decide(g, j);
    }
    // Two offspring deciding in turn at each position, the first one first.
    template <typename Decide>
    inline void walk(CRand& g, Flags& taken1, Flags& taken2, Decide&& decide, size_t from, size_t to) const {
        unsigned char* F1 = taken1.data();
        unsigned char* F2 = taken2.data();
        const uint32_t* group = group_.data();
        for (size_t j = from; j < to; ++j) {
            const uint32_t k = group[j];
            if (!F1[k]) F1[k] = decide(g, j);
            if (!F2[k]) F2[k] = decide(g, j);
        }
    }

    // Positions [from, to) of out = keep with the genes of the taken groups
    // from take.
    template <typename T>
    inline void write(T* out, const T* keep, const T* take, const Flags& taken, size_t from, size_t to) const {
        using Bits = GeneBits<T>;
        const unsigned char* F = taken.data();
        const uint32_t* group = group_.data();
        for (size_t p = from; p < to; ++p) out[p] = Bits::pick(keep[p], take[p], Bits::mask(F[group[p]] != 0));
    }

    // Global mode: one source row per group, rand() mod Nind drawn at the
    // group's lowest position (so in group order): groups [from, to) drawn
    // into rows (as the offsets of the rows' genes), for count() groups;
    // then out[p] = the gene p of p's group's row, for positions [from, to).
    inline void draw_rows(CRand& g, const Divisor& Nind, size_t* rows, size_t from, size_t to) const {
        const size_t L = group_.size();
        for (size_t k = from; k < to; ++k) rows[k] = Nind.mod(static_cast<uint32_t>(g.next())) * L;
    }
    template <typename T>
    inline void gather(const T* src, T* out, const size_t* rows, size_t from, size_t to) const {
        const uint32_t* group = group_.data();
        for (size_t p = from; p < to; ++p) out[p] = src[rows[group[p]] + p];
    }

private:
    std::vector<uint32_t> group_;  // position -> group
    size_t count_ = 0;
};

}  // namespace mvx
