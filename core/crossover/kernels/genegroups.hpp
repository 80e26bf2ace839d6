// Building blocks of the crossover kernels: gene groups, seeding, pairing.
//
// Every crossover kernel family (cxtwo, cxriffle, cxone, cxrun, cxcoin,
// mixpick, cxflat, cxriffrun) includes this header instead of carrying its own
// copies:
//   - copy_genes, copy_rows: rows or parts of rows copied;
//   - sort_gene_ids: the stable ascending sort of gene IDs with a
//     companion array;
//   - GeneGroups: the gene groups of a gene-ID buffer, as runs of the
//     positions listed by ascending ID (position order, group starts, group
//     sizes) and as a position -> group map with the members of each group;
//   - for_each_pair, for_each_crossing_pair, for_each_global_row,
//     for_each_global_gene: the pairing of rows, the per-pair crossing draw
//     and the global rows (two distinct parents per row, or per gene for the
//     recombination kernels), seeded by the Seeder rule of the Parallel flag
//     (common/seeding.hpp, which also draws the parents of the global mode).
//     The recombination kernels (mixray, mixmid, mixgauss, mixsimbin) and
//     the permutation crossovers (cxmatch, cxorder) use the same loops.
//
// Every loop here is a polled loop (common/polled.hpp).  A pair or global
// row is a row of items whose cost the kernel states (Work): its genes, or
// the steps of its phases one after the other (phases()); the draws it makes
// before its items are its state, made right after it is seeded.  A pair or
// row longer than a poll's worth of work is crossed in pieces, in order,
// with polls between them, so the kernels write their crossing over a range
// of items.
//
// Plain C++ over raw buffers, no Python.  Counts are int at the kernel
// boundary (the frame guarantees 0 <= value <= 2^31 - 1); every offset is
// computed in size_t.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>
#include <vector>

#include "common/crand.hpp"
#include "common/fastmod.hpp"
#include "common/polled.hpp"
#include "common/seeding.hpp"

namespace mvx {
namespace cx {

// ------------------------------------------------------------ rows --

inline size_t extent(int n) { return n > 0 ? static_cast<size_t>(n) : 0; }

template <typename T>
inline const T* row(const T* base, size_t r, size_t L) {
    return base + r * L;
}
template <typename T>
inline T* row(T* base, size_t r, size_t L) {
    return base + r * L;
}

// Genes [from, to) of a row copied.
template <typename T>
inline void copy_genes(const T* src, T* dst, size_t from, size_t to) {
    if (to > from) std::memcpy(dst + from, src + from, (to - from) * sizeof(T));
}

// Copies `rows` consecutive rows of L genes, a gene a step.
template <typename T>
inline void copy_rows(const T* src, T* dst, size_t rows, size_t L, const StopCheck& stop) {
    polled_blocks(rows * L, 1, stop, [src, dst](Block b) { copy_genes(src, dst, b.lo, b.hi); });
}

// ------------------------------------------------------------ sort --

// The gene-ID sort of every crossover kernel that orders its gene groups
// (through GeneGroups below): sorts values[0..n) ascending and applies every
// move to companion[0..n) too.  Equal values keep their order (stable), so
// with companion = 0..n-1 the companion ends up listing the positions by
// ascending value, equal values by ascending position.  The outcome is
// exactly that of the neighbour-exchange sort that swaps values[j] and
// values[j + 1] only when values[j] > values[j + 1]; it is reached by a
// merge sort, so it costs n log n instead of n^2: a step per comparison, and
// a few per entry for the moves around it.
inline void sort_gene_ids(int32_t* values, int n, int32_t* companion, const StopCheck& stop) {
    if (n < 2) return;
    const size_t m = static_cast<size_t>(n);
    std::vector<size_t> perm = polled_iota<size_t>(m, stop);
    const size_t* P = perm.data();
    StopMeter meter(stop);
    std::stable_sort(perm.begin(), perm.end(), [values, &meter](size_t a, size_t b) {
        meter.add(1);
        return values[a] < values[b];
    });
    std::vector<int32_t> v = polled_fill<int32_t>(m, 0, stop), c = polled_fill<int32_t>(m, 0, stop);
    int32_t* V = v.data();
    int32_t* C = c.data();
    polled_blocks(m, 4, stop, [=](Block b) {
        for (size_t i = b.lo; i < b.hi; ++i) {
            V[i] = values[P[i]];
            C[i] = companion[P[i]];
        }
    });
    copy_rows(V, values, 1, m, stop);
    copy_rows(C, companion, 1, m, stop);
}

// ------------------------------------------------------- gene groups --

// The gene groups of the first L entries of a gene-ID buffer.  Positions with
// equal IDs form one group; groups are numbered 0 .. count() - 1 by ascending
// ID.  order() lists the positions by ascending ID (equal IDs by ascending
// position), so group g is the run order()[start(g) .. start(g + 1)), its
// positions ascending.  group_of(p) is the group of position p.
class GeneGroups {
public:
    // The sorting kernels: geneId[0..L) is sorted ascending in place.
    static GeneGroups sorted(int32_t* geneId, int L, const StopCheck& stop) {
        return GeneGroups(geneId, L, true, stop);
    }
    // The done-flag kernels: geneId is only read.
    static GeneGroups of(const int32_t* geneId, int L, const StopCheck& stop) {
        return GeneGroups(const_cast<int32_t*>(geneId), L, false, stop);
    }

    size_t count() const { return starts_.size() - 1; }   // G
    size_t genes() const { return order_.size(); }        // L
    const int32_t* order() const { return order_.data(); }
    size_t start(size_t g) const { return starts_[g]; }   // start(count()) == L
    size_t size(size_t g) const { return starts_[g + 1] - starts_[g]; }
    const int32_t* begin(size_t g) const { return order_.data() + starts_[g]; }
    const int32_t* end(size_t g) const { return order_.data() + starts_[g + 1]; }
    size_t group_of(size_t p) const { return group_of_[p]; }

private:
    GeneGroups(int32_t* geneId, int L, bool sort_in_place, const StopCheck& stop) {
        const size_t m = extent(L);
        order_ = polled_iota<int32_t>(m, stop);
        int32_t* order = order_.data();
        std::vector<int32_t> ids;
        int32_t* keys = geneId;
        if (!sort_in_place) {
            ids = polled_fill<int32_t>(m, 0, stop);
            copy_rows(geneId, ids.data(), 1, m, stop);
            keys = ids.data();
        }
        sort_gene_ids(keys, L, order, stop);
        // A new group opens wherever the sorted ID differs from the ID that
        // opened the current group.
        starts_.reserve(m + 1);
        group_of_ = polled_fill<size_t>(m, 0, stop);
        polled_blocks(m, 2, stop, [&](Block b) {
            for (size_t l = b.lo; l < b.hi; ++l) {
                if (l == 0 || keys[l] != keys[starts_.back()]) starts_.push_back(l);
                group_of_[static_cast<size_t>(order[l])] = starts_.size() - 1;
            }
        });
        starts_.push_back(m);
    }

    std::vector<int32_t> order_;
    std::vector<size_t> starts_;
    std::vector<size_t> group_of_;
};

// --------------------------------------------------------- pairing --

// The work of one pair or global row for the polled loop (common/polled.hpp):
// `items` items (its genes, or the steps of its phases one after the other)
// of `item_cost` steps each, and `fixed` steps besides (its own draws, the
// reset of a table).
struct Work {
    size_t items, item_cost, fixed = 0;
};

// What a gene that draws for itself (its parents, a coin) weighs in the
// polled loop: about as much as 16 cheap steps.
inline constexpr size_t kDrawingGeneSteps = 16;
// The draws and checks of a pair or row before its genes.
inline constexpr size_t kStartSteps = 16;

// A row in phases run one after the other, of n0, n1, ... items: the part
// [from, to) of the row goes to each phase it covers, phases(from, to, n0,
// f0, n1, f1, ...) calling fk(a, b) with the part [a, b) of phase k, in the
// phase's own numbering, where it is not empty.
template <typename F, typename... Rest>
MVX_STOP_INLINE inline void phases(size_t from, size_t to, size_t n, F&& f, Rest&&... rest) {
    if (from < n) f(from, to < n ? to : n);
    if constexpr (sizeof...(Rest) != 0) {
        if (to > n) phases(from > n ? from - n : 0, to - n, std::forward<Rest>(rest)...);
    }
}

// Pairwise mode: pair k (k < half = Nind / 2) joins source rows k and
// k + half.  The generator is seeded by the Seeder rule, also when there is
// no pair.  Right after pair k is seeded, st = start(g, k) makes the pair's
// draws that come before its items' and is the pair's state; then
// cross(g, st, a, b, ca, cb, from, to) crosses the pair's items [from, to):
// the whole pair, or the pieces of a long one in order.  It writes child A
// into ca (result row k) and, unless cb is null (first child only), child B
// into cb (result row k + half).  for_each_pair_split takes besides a whole(g,
// st, a, b, ca, cb) for whole pairs, where a whole pair has a faster loop
// than its pieces.  With both children an odd last row is copied unchanged.
namespace detail {

// No body for whole pairs or rows: they go to the piece body.
struct NoWhole {};

template <typename T, typename Start, typename Whole, typename Cross, typename SeedOf>
inline void pairs(const T* src, int Nind, int Lind, T* dst, int randDelta, bool parallel, bool first_only,
                  const Work& work, const StopCheck& stop, Start& start, Whole& whole, Cross& cross, SeedOf seed_of) {
    using State = std::invoke_result_t<Start&, CRand&, size_t>;
    using C = std::decay_t<Cross>;
    using W = std::decay_t<Whole>;
    const size_t n = extent(Nind), L = extent(Lind), half = n / 2;
    Seeder<SeedOf> seeder(randDelta, parallel, seed_of);
    const Rows r{half, work.items, work.item_cost, work.fixed};
    // One loop for both children and one for the first child only, so that
    // no pair tests which.
    auto loop = [&](auto both) {
        auto piece = [src, dst, L, half, cross = C(cross)](CRand& g, State& st, size_t k, size_t from,
                                                           size_t to) mutable {
            cross(g, st, row(src, k, L), row(src, k + half, L), row(dst, k, L),
                  decltype(both)::value ? row(dst, k + half, L) : static_cast<T*>(nullptr), from, to);
        };
        if constexpr (std::is_same_v<W, NoWhole>) {
            polled_seeded_rows_started(seeder, r, stop, start, piece);
        } else {
            polled_seeded_rows_started_split(
                seeder, r, stop, start,
                [src, dst, L, half, whole = W(whole)](CRand& g, State& st, size_t k) mutable {
                    whole(g, st, row(src, k, L), row(src, k + half, L), row(dst, k, L),
                          decltype(both)::value ? row(dst, k + half, L) : static_cast<T*>(nullptr));
                },
                piece);
        }
    };
    if (first_only) loop(std::false_type{});
    else loop(std::true_type{});
    if (!first_only && n % 2 == 1) copy_rows(row(src, n - 1, L), row(dst, n - 1, L), 1, L, stop);
}

template <unsigned Discard, typename T, typename Start, typename Whole, typename Make, typename SeedOf>
inline void global_rows(int Lind, T* dst, int Num, int randDelta, bool parallel, const Work& work,
                        const StopCheck& stop, Start& start, Whole& whole, Make& make, SeedOf seed_of) {
    using State = std::invoke_result_t<Start&, CRand&, size_t>;
    using M = std::decay_t<Make>;
    using W = std::decay_t<Whole>;
    const size_t L = extent(Lind), rows = extent(Num);
    Seeder<SeedOf, Discard> seeder(randDelta, parallel, seed_of);
    const Rows r{rows, work.items, work.item_cost, work.fixed};
    auto piece = [dst, L, make = M(make)](CRand& g, State& st, size_t k, size_t from, size_t to) mutable {
        make(g, st, row(dst, k, L), from, to);
    };
    if constexpr (std::is_same_v<W, NoWhole>) {
        polled_seeded_rows_started(seeder, r, stop, start, piece);
    } else {
        polled_seeded_rows_started_split(
            seeder, r, stop, start,
            [dst, L, whole = W(whole)](CRand& g, State& st, size_t k) mutable { whole(g, st, row(dst, k, L)); }, piece);
    }
}

}  // namespace detail

template <typename T, typename Start, typename Cross, typename SeedOf = PlusIndex>
inline void for_each_pair(const T* src, int Nind, int Lind, T* dst, int randDelta, bool parallel, bool first_only,
                          const Work& work, const StopCheck& stop, Start&& start, Cross&& cross,
                          SeedOf seed_of = SeedOf()) {
    detail::NoWhole none;
    detail::pairs(src, Nind, Lind, dst, randDelta, parallel, first_only, work, stop, start, none, cross, seed_of);
}
template <typename T, typename Start, typename Whole, typename Cross, typename SeedOf = PlusIndex>
inline void for_each_pair_split(const T* src, int Nind, int Lind, T* dst, int randDelta, bool parallel, bool first_only,
                                const Work& work, const StopCheck& stop, Start&& start, Whole&& whole, Cross&& cross,
                                SeedOf seed_of = SeedOf()) {
    detail::pairs(src, Nind, Lind, dst, randDelta, parallel, first_only, work, stop, start, whole, cross, seed_of);
}

// A pair's state where the pair first draws u = rand() * 2^-31 and crosses
// only when pc > u (0 never, 1 always, NaN never).
template <typename State>
struct Crossing {
    bool on = false;
    State st{};
};

// for_each_pair for pairs that cross at the rate pc: a crossing pair then
// starts its own state, st = start(g, k), and is crossed by cross(g, st, a,
// b, ca, cb, from, to) over its items; a pair that does not cross draws no
// more and copies its parents (the first only, with cb null) over the first
// L items.
template <typename T, typename Start, typename Cross, typename SeedOf = PlusIndex>
inline void for_each_crossing_pair(const T* src, int Nind, int Lind, T* dst, int randDelta, bool parallel,
                                   bool first_only, double pc, const Work& work, const StopCheck& stop, Start&& start,
                                   Cross&& cross, SeedOf seed_of = SeedOf()) {
    using C = Crossing<std::invoke_result_t<Start&, CRand&, size_t>>;
    const size_t L = extent(Lind);
    for_each_pair(
        src, Nind, Lind, dst, randDelta, parallel, first_only, work, stop,
        [pc, start](CRand& g, size_t k) mutable {
            C c;
            c.on = pc > g.uniform();
            if (c.on) c.st = start(g, k);
            return c;
        },
        [L, cross](CRand& g, C& c, const T* a, const T* b, T* ca, T* cb, size_t from, size_t to) mutable {
            if (c.on) {
                cross(g, c.st, a, b, ca, cb, from, to);
                return;
            }
            if (to > L) to = L;
            copy_genes(a, ca, from, to);
            if (cb) copy_genes(b, cb, from, to);
        },
        seed_of);
}

// Global mode: result row k (k < Num) first makes st = start(g, k), its
// draws before its items' (its parents, a factor), then make(g, st, out,
// from, to) writes the row's items [from, to) into out (result row k): the
// whole row, or the pieces of a long one in order.  for_each_global_row_split
// takes besides a whole(g, st, out) for whole rows.  Needs Nind >= 2
// whenever Num >= 1 if the row draws parents.  Discard: draws thrown away
// after every seeding (see Seeder).
template <unsigned Discard = 0, typename T, typename Start, typename Make, typename SeedOf = PlusIndex>
inline void for_each_global_row(int Lind, T* dst, int Num, int randDelta, bool parallel, const Work& work,
                                const StopCheck& stop, Start&& start, Make&& make, SeedOf seed_of = SeedOf()) {
    detail::NoWhole none;
    detail::global_rows<Discard>(Lind, dst, Num, randDelta, parallel, work, stop, start, none, make, seed_of);
}
template <unsigned Discard = 0, typename T, typename Start, typename Whole, typename Make, typename SeedOf = PlusIndex>
inline void for_each_global_row_split(int Lind, T* dst, int Num, int randDelta, bool parallel, const Work& work,
                                      const StopCheck& stop, Start&& start, Whole&& whole, Make&& make,
                                      SeedOf seed_of = SeedOf()) {
    detail::global_rows<Discard>(Lind, dst, Num, randDelta, parallel, work, stop, start, whole, make, seed_of);
}

// Global mode gene by gene (the recombination kernels): result row k first
// makes start(g, k), its own draws before its genes (a row factor, a fresh
// Gaussian pair...), kept as the row's state; then every gene j draws its
// two distinct parents p1, p2 (draw_parents) and takes gene(g, state, j, p1,
// p2), a gene weighing gene_cost steps.
template <unsigned Discard = 0, typename T, typename Start, typename Gene>
inline void for_each_global_gene(int Nind, int Lind, T* dst, int Num, int randDelta, bool parallel, size_t gene_cost,
                                 const StopCheck& stop, Start&& start, Gene&& gene) {
    using State = std::invoke_result_t<Start&, CRand&, size_t>;
    const size_t L = extent(Lind);
    const uint32_t n = static_cast<uint32_t>(Nind);
    // the divisors of the parent draw, made once (Nind >= 2 when there are rows)
    const Divisor all(n), others(n > 0 ? n - 1 : 0);
    for_each_global_row<Discard>(
        Lind, dst, Num, randDelta, parallel, Work{L, gene_cost, kStartSteps}, stop, start,
        [n, all, others, gene](CRand& g, State& state, T* out, size_t from, size_t to) mutable {
            for (size_t j = from; j < to; ++j) {
                size_t p1, p2;
                distinct_parents(
                    g, n, [&](uint32_t r, uint32_t d) { return d == n ? all.mod(r) : others.mod(r); }, p1, p2);
                out[j] = gene(g, state, j, p1, p2);
            }
        });
}

}  // namespace cx
}  // namespace mvx
