// Building blocks of the crossover kernels: gene groups, seeding, pairing.
//
// Every crossover kernel family (cxtwo, cxriffle, cxone, cxrun, cxcoin,
// mixpick, cxflat, cxriffrun) includes this header instead of carrying its own
// copies:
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
//     The recombination kernels (mixray, mixmid, mixgauss, mixsimbin) use the
//     same loops.
//
// Plain C++ over raw buffers, no Python.  Counts are int at the kernel
// boundary (the frame guarantees 0 <= value <= 2^31 - 1); every offset is
// computed in size_t.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <type_traits>
#include <utility>
#include <vector>

#include "common/crand.hpp"
#include "common/seeding.hpp"
#include "common/stopcheck.hpp"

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

// Copies `rows` consecutive rows of L genes.
template <typename T>
inline void copy_rows(const T* src, T* dst, size_t rows, size_t L) {
    if (rows != 0 && L != 0) std::memcpy(dst, src, rows * L * sizeof(T));
}

// ------------------------------------------------------------ sort --

// The gene-ID sort of every crossover kernel that orders its gene groups
// (through GeneGroups below): sorts values[0..n) ascending and applies every move to companion[0..n) too.
// Equal values keep their order (stable), so with companion = 0..n-1 the
// companion ends up listing the positions by ascending value, equal values by
// ascending position.  The outcome is exactly that of the neighbour-exchange
// sort that swaps values[j] and values[j + 1] only when values[j] > values[j + 1];
// it is reached by a merge sort, so it costs n log n instead of n^2, its
// comparisons polled for Ctrl-C.
inline void sort_gene_ids(int32_t* values, int n, int32_t* companion, const StopCheck& stop = StopCheck()) {
    if (n < 2) return;
    const size_t m = static_cast<size_t>(n);
    std::vector<size_t> perm(m);
    std::iota(perm.begin(), perm.end(), size_t{0});
    StopMeter meter(stop);
    std::stable_sort(perm.begin(), perm.end(), [values, &meter](size_t a, size_t b) {
        meter.add(1);
        return values[a] < values[b];
    });
    std::vector<int32_t> v(m), c(m);
    for (size_t i = 0; i < m; ++i) {
        v[i] = values[perm[i]];
        c[i] = companion[perm[i]];
    }
    std::copy(v.begin(), v.end(), values);
    std::copy(c.begin(), c.end(), companion);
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
    static GeneGroups sorted(int32_t* geneId, int L, const StopCheck& stop = StopCheck()) {
        return GeneGroups(geneId, L, true, stop);
    }
    // The done-flag kernels: geneId is only read.
    static GeneGroups of(const int32_t* geneId, int L, const StopCheck& stop = StopCheck()) {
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
        order_.resize(m);
        std::iota(order_.begin(), order_.end(), int32_t{0});
        std::vector<int32_t> ids;
        int32_t* keys = geneId;
        if (!sort_in_place) {
            ids.assign(geneId, geneId + m);
            keys = ids.data();
        }
        sort_gene_ids(keys, L, order_.data(), stop);
        // A new group opens wherever the sorted ID differs from the ID that
        // opened the current group.
        starts_.reserve(m + 1);
        group_of_.resize(m);
        for (size_t l = 0; l < m; ++l) {
            if (l == 0 || keys[l] != keys[starts_.back()]) starts_.push_back(l);
            group_of_[static_cast<size_t>(order_[l])] = starts_.size() - 1;
        }
        starts_.push_back(m);
    }

    std::vector<int32_t> order_;
    std::vector<size_t> starts_;
    std::vector<size_t> group_of_;
};

// --------------------------------------------------------- pairing --

namespace detail {
// f(args..., k) when f takes the index of its pair or row, else f(args...).
template <typename F, typename... A>
inline void with_index(F& f, size_t k, A&&... a) {
    if constexpr (std::is_invocable_v<F&, A..., size_t>) f(std::forward<A>(a)..., k);
    else f(std::forward<A>(a)...);
}
}  // namespace detail

// What a gene that draws for itself (its parents, a step's deviates) weighs
// in the blocks between two polls: about as much as 16 cheap steps.
inline constexpr size_t kDrawingGeneSteps = 16;

// Pairwise mode: pair k (k < half = Nind / 2) joins source rows k and k + half.
// cross(g, a, b, ca, cb[, k]) draws from g and writes child A into ca (result
// row k) and, unless cb is null (first child only), child B into cb (result
// row k + half); it may take the pair index k as a last argument.  With both
// children an odd last row is copied unchanged.  The generator is seeded by
// the Seeder rule, also when there is no pair.  Ctrl-C is polled between
// blocks of pairs (seeded_blocks), a gene weighing GeneSteps.
template <size_t GeneSteps = 1, typename T, typename Cross, typename SeedOf = PlusIndex>
inline void for_each_pair(const T* src, int Nind, int Lind, T* dst, int randDelta, bool parallel, bool first_only,
                          const StopCheck& stop, Cross&& cross, SeedOf seed_of = SeedOf()) {
    const size_t n = extent(Nind), L = extent(Lind), half = n / 2;
    Seeder<SeedOf> seeder(randDelta, parallel, seed_of);
    seeded_blocks(seeder, half, rows_per_poll(2 * L * GeneSteps), stop,
                  [src, dst, L, half, first_only, &cross](CRand& g, size_t k) {
                      detail::with_index(cross, k, g, row(src, k, L), row(src, k + half, L), row(dst, k, L),
                                         first_only ? static_cast<T*>(nullptr) : row(dst, k + half, L));
                  });
    if (!first_only && n % 2 == 1) copy_rows(row(src, n - 1, L), row(dst, n - 1, L), 1, L);
}

// for_each_pair where each pair first draws u = rand() * 2^-31 and crosses
// only when pc > u (0 never, 1 always, NaN never); a pair that does not
// cross copies its parents (the first only, with cb null) and draws no more.
template <size_t GeneSteps = 1, typename T, typename Cross, typename SeedOf = PlusIndex>
inline void for_each_crossing_pair(const T* src, int Nind, int Lind, T* dst, int randDelta, bool parallel,
                                   bool first_only, double pc, const StopCheck& stop, Cross&& cross,
                                   SeedOf seed_of = SeedOf()) {
    const size_t L = extent(Lind);
    for_each_pair<GeneSteps>(
        src, Nind, Lind, dst, randDelta, parallel, first_only, stop,
        [&](CRand& g, const T* a, const T* b, T* ca, T* cb, size_t k) {
            if (pc > g.uniform()) {
                detail::with_index(cross, k, g, a, b, ca, cb);
            } else {
                copy_rows(a, ca, 1, L);
                if (cb) copy_rows(b, cb, 1, L);
            }
        },
        seed_of);
}

// Global mode: make(g, out[, k]) draws from g and writes result row k (out),
// for k < Num.  Needs Nind >= 2 whenever Num >= 1 if make draws parents.
// Discard: draws thrown away after every seeding (see Seeder).  Ctrl-C is
// polled between blocks of rows (seeded_blocks), a gene weighing GeneSteps.
template <unsigned Discard = 0, size_t GeneSteps = 1, typename T, typename Make, typename SeedOf = PlusIndex>
inline void for_each_global_row(int Lind, T* dst, int Num, int randDelta, bool parallel, const StopCheck& stop,
                                Make&& make, SeedOf seed_of = SeedOf()) {
    const size_t L = extent(Lind), rows = extent(Num);
    Seeder<SeedOf, Discard> seeder(randDelta, parallel, seed_of);
    seeded_blocks(seeder, rows, rows_per_poll(L * GeneSteps), stop,
                  [dst, L, make](CRand& g, size_t k) mutable { detail::with_index(make, k, g, row(dst, k, L)); });
}

// Global mode gene by gene (the recombination kernels): result row k first
// makes start(g, k), its own draws before its genes (a row factor, a fresh
// Gaussian pair...), kept as the row's state; then every gene j draws its two
// distinct parents p1, p2 (draw_parents) and takes gene(g, state, j, p1, p2).
template <unsigned Discard = 0, typename T, typename Start, typename Gene>
inline void for_each_global_gene(int Nind, int Lind, T* dst, int Num, int randDelta, bool parallel,
                                 const StopCheck& stop, Start&& start, Gene&& gene) {
    const size_t L = extent(Lind);
    const uint32_t n = static_cast<uint32_t>(Nind);
    // the divisors of the parent draw, made once (Nind >= 2 when there are rows)
    const Divisor all(n), others(n > 0 ? n - 1 : 0);
    for_each_global_row<Discard, kDrawingGeneSteps>(
        Lind, dst, Num, randDelta, parallel, stop,
        [n, L, all, others, start, gene](CRand& g, T* out, size_t k) mutable {
            auto state = start(g, k);
            for (size_t j = 0; j < L; ++j) {
                size_t p1, p2;
                distinct_parents(
                    g, n, [&](uint32_t r, uint32_t d) { return d == n ? all.mod(r) : others.mod(r); }, p1, p2);
                out[j] = gene(g, state, j, p1, p2);
            }
        });
}

}  // namespace cx
}  // namespace mvx
