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
//     decides the groups, write() then fills the row in one pass.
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
    GroupWalk(const int32_t* geneId, int Lind, const StopCheck& stop = StopCheck()) : group_(cx::extent(Lind)) {
        const cx::GeneGroups groups = cx::GeneGroups::of(geneId, Lind, stop);
        std::vector<uint32_t> number(groups.count(), UINT32_MAX);
        uint32_t next = 0;
        for (size_t p = 0; p < group_.size(); ++p) {
            uint32_t& n = number[groups.group_of(p)];
            if (n == UINT32_MAX) n = next++;
            group_[p] = n;
        }
        count_ = next;
    }

    size_t count() const { return count_; }
    Flags new_flags() const { return Flags(count_, 0); }

    // One offspring: at every position j of a group not yet taken,
    // decide(g, j) makes the draw(s) and tells whether the group is taken now.
    template <typename Decide>
    inline void walk(CRand& g, Flags& taken, Decide&& decide) const {
        std::fill(taken.begin(), taken.end(), 0);
        unsigned char* F = taken.data();
        const uint32_t* group = group_.data();
        const size_t L = group_.size();
        for (size_t j = 0; j < L; ++j)
            if (!F[group[j]]) F[group[j]] = decide(g, j);
    }
    // Two offspring deciding in turn at each position, the first one first.
    template <typename Decide>
    inline void walk(CRand& g, Flags& taken1, Flags& taken2, Decide&& decide) const {
        std::fill(taken1.begin(), taken1.end(), 0);
        std::fill(taken2.begin(), taken2.end(), 0);
        unsigned char* F1 = taken1.data();
        unsigned char* F2 = taken2.data();
        const uint32_t* group = group_.data();
        const size_t L = group_.size();
        for (size_t j = 0; j < L; ++j) {
            const uint32_t k = group[j];
            if (!F1[k]) F1[k] = decide(g, j);
            if (!F2[k]) F2[k] = decide(g, j);
        }
    }

    // out = keep with the genes of the taken groups from take.
    template <typename T>
    inline void write(T* out, const T* keep, const T* take, const Flags& taken) const {
        using Bits = GeneBits<T>;
        const unsigned char* F = taken.data();
        const uint32_t* group = group_.data();
        const size_t L = group_.size();
        for (size_t p = 0; p < L; ++p) out[p] = Bits::pick(keep[p], take[p], Bits::mask(F[group[p]] != 0));
    }

    // Global mode: one source row per group, rand() mod Nind drawn at the
    // group's lowest position (so in group order), then out[p] = the gene p of
    // p's group's row.
    template <typename T>
    inline void gather(CRand& g, const Divisor& Nind, const T* src, T* out, std::vector<size_t>& rows) const {
        const size_t L = group_.size();
        rows.resize(count_);
        for (size_t k = 0; k < count_; ++k) rows[k] = Nind.mod(static_cast<uint32_t>(g.next())) * L;
        const uint32_t* group = group_.data();
        const size_t* R = rows.data();
        for (size_t p = 0; p < L; ++p) out[p] = src[R[group[p]] + p];
    }

private:
    std::vector<uint32_t> group_;  // position -> group
    size_t count_ = 0;
};

}  // namespace mvx
