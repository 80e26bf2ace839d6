// Crossings that exchange a set of units between two parents, genes staying
// at their positions: the kernel families of the single-point (cxone),
// shuffle (cxriffle), exponential (cxrun) and shuffled exponential
// (cxriffrun) crossovers.
//
// A unit is a gene position (GeneUnits) or a whole gene group (GroupUnits,
// the groups numbered by ascending ID).  A module supplies its draws as a
// Plan:
//   Plan(U, rate)               once per call, for U units;
//   plan.pair(g)                the draws of one pairwise crossing;
//   plan.row(g, Nind, p1, p2)   the draws of one global-mode row, its two
//                               parents included;
//   Plan::kSingleGroupCopies    whether the gene-group kernels with a single
//                               group copy the source rows without seeding
//                               or drawing;
//   Plan::kRunsInIndexOrder     (optional, default false) whether the runs of
//                               the kernels without gene groups are slices of
//                               the list 0 .. U-1, i.e. segments of the row,
//                               which are then copied as segments;
// each crossing returning its exchanged units as a UnitRun.
// exchange_kernels<Plan, T> then gives the module's kernels: pairwise with
// both children or the first child only, global mode, each with or without
// gene groups (the global kernels with the rate or without it); pairing and
// seeding are those of genegroups.hpp.  A child is its own parent's row
// with the exchanged units' genes taken from the other parent.
//
// Plain C++ over raw buffers, no Python.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>
#include <utility>

#include "common/crand.hpp"
#include "common/fastmod.hpp"
#include "crossover/kernels/genegroups.hpp"

namespace mvx {

// The exchanged units of one crossing: a[0 .. na-1], then b[0 .. nb-1] (a run
// that wraps around the end of a unit list is two slices).  Empty: nothing
// is exchanged and the children are copies of their parents.
struct UnitRun {
    const int32_t* a = nullptr;
    size_t na = 0;
    const int32_t* b = nullptr;
    size_t nb = 0;
};

// The units behind a cut in a list of U units: c = rand() % (U - 1), by the
// divisor below_cut = U - 1 taken once per call, then list[c+1 .. U-1] (at
// least one unit exchanged, at least one kept).  Fewer than two units have
// no such cut: nothing is drawn and nothing exchanged.
inline UnitRun tail_after_cut(CRand& g, const int32_t* list, int U, const Divisor& below_cut) {
    if (U < 2) return UnitRun{};
    const size_t c = below_cut.mod(static_cast<uint32_t>(g.next()));
    return UnitRun{list + c + 1, static_cast<size_t>(U) - c - 1};
}

// Unit j is gene position j.
struct GeneUnits {
    template <typename F>
    void each(int32_t u, F&& f) const {
        f(static_cast<size_t>(u));
    }
};

// Unit g is gene group g.
struct GroupUnits {
    const cx::GeneGroups& groups;
    template <typename F>
    void each(int32_t u, F&& f) const {
        for (const int32_t* p = groups.begin(static_cast<size_t>(u)); p != groups.end(static_cast<size_t>(u)); ++p)
            f(static_cast<size_t>(*p));
    }
};

// Unit j is gene position j, and the list a plan's runs are slices of is
// 0 .. U-1 in this order, so every slice is a segment of the row.
struct SegmentUnits {};

// out = own, with the genes of the units of `run` taken from `other`.
template <typename T, typename Units>
inline void write_child(T* out, const T* own, const T* other, size_t L, const Units& units, const UnitRun& run) {
    if (L != 0) std::memcpy(out, own, L * sizeof(T));
    auto take = [&](size_t p) { out[p] = other[p]; };
    for (size_t i = 0; i < run.na; ++i) units.each(run.a[i], take);
    for (size_t i = 0; i < run.nb; ++i) units.each(run.b[i], take);
}

// The same for runs of segments: segment by segment, every gene of a long
// row written once.
template <typename T>
inline void write_child(T* out, const T* own, const T* other, size_t L, const SegmentUnits&, const UnitRun& run) {
    size_t s1 = L, e1 = L, s2 = L, e2 = L;  // the exchanged segments [s1, e1), [s2, e2), s1 <= s2
    if (run.na != 0) {
        s1 = static_cast<size_t>(run.a[0]);
        e1 = s1 + run.na;
    }
    if (run.nb != 0) {
        s2 = static_cast<size_t>(run.b[0]);
        e2 = s2 + run.nb;
        if (s2 < s1) {
            std::swap(s1, s2);
            std::swap(e1, e2);
        }
    }
    auto copy = [&](const T* from, size_t b, size_t e) {
        if (e > b) std::memcpy(out + b, from + b, (e - b) * sizeof(T));
    };
    if (L * sizeof(T) <= 512) {
        // A short row is copied whole and the exchanged segments over it:
        // fewer copy calls, which cost more than the bytes here.
        copy(own, 0, L);
        copy(other, s1, e1);
        copy(other, s2, e2);
        return;
    }
    copy(own, 0, s1);
    copy(other, s1, e1);
    copy(own, e1, s2);
    copy(other, s2, e2);
    copy(own, e2, L);
}

// Both children of a pair: ca = a and cb = b, with the genes of the units of
// `run` exchanged between them.
template <typename T, typename Units>
inline void write_children(T* ca, T* cb, const T* a, const T* b, size_t L, const Units& units, const UnitRun& run) {
    if (L != 0) {
        std::memcpy(ca, a, L * sizeof(T));
        std::memcpy(cb, b, L * sizeof(T));
    }
    auto swap_in = [&](size_t p) {
        ca[p] = b[p];
        cb[p] = a[p];
    };
    for (size_t i = 0; i < run.na; ++i) units.each(run.a[i], swap_in);
    for (size_t i = 0; i < run.nb; ++i) units.each(run.b[i], swap_in);
}
template <typename T>
inline void write_children(T* ca, T* cb, const T* a, const T* b, size_t L, const SegmentUnits& units,
                           const UnitRun& run) {
    write_child(ca, a, b, L, units, run);
    write_child(cb, b, a, L, units, run);
}

// A plan declares `static constexpr bool kRunsInIndexOrder = true` when the
// runs of its kernels without gene groups are slices of the list 0 .. U-1.
template <typename Plan, typename = void>
struct gene_units_of {
    using type = GeneUnits;
};
template <typename Plan>
struct gene_units_of<Plan, std::void_t<decltype(Plan::kRunsInIndexOrder)>> {
    using type = std::conditional_t<Plan::kRunsInIndexOrder, SegmentUnits, GeneUnits>;
};

template <typename Plan, typename T>
struct exchange_kernels {
    using Genes = typename gene_units_of<Plan>::type;

    // Pairwise mode: both children, or the first child only.
    template <bool FirstOnly>
    static void pairs(const T* src, int Nind, int Lind, T* dst, int seed, bool Parallel, double rate,
                      const StopCheck& stop = StopCheck()) {
        crossings(src, Nind, Lind, dst, seed, Parallel, FirstOnly, Genes{}, Plan(Lind, rate), stop);
    }
    template <bool FirstOnly>
    static void group_pairs(const T* src, int Nind, int Lind, T* dst, int seed, bool Parallel, double rate,
                            int32_t* geneId, const StopCheck& stop = StopCheck()) {
        const cx::GeneGroups groups = cx::GeneGroups::sorted(geneId, Lind, stop);
        const size_t n = cx::extent(Nind);
        if (single_group_copied(groups, src, Lind, dst, FirstOnly ? n / 2 : n)) return;
        crossings(src, Nind, Lind, dst, seed, Parallel, FirstOnly, GroupUnits{groups},
                  Plan(static_cast<int>(groups.count()), rate), stop);
    }

    // Global mode, with the rate or without one.
    static void rate_rows(const T* src, int Nind, int Lind, T* dst, int Num, int seed, bool Parallel, double rate,
                          const StopCheck& stop = StopCheck()) {
        global_rows(src, Nind, Lind, dst, Num, seed, Parallel, Genes{}, Plan(Lind, rate), stop);
    }
    static void rate_group_rows(const T* src, int Nind, int Lind, T* dst, int Num, int seed, bool Parallel, double rate,
                                int32_t* geneId, const StopCheck& stop = StopCheck()) {
        const cx::GeneGroups groups = cx::GeneGroups::sorted(geneId, Lind, stop);
        if (single_group_copied(groups, src, Lind, dst, cx::extent(Num))) return;
        global_rows(src, Nind, Lind, dst, Num, seed, Parallel, GroupUnits{groups},
                    Plan(static_cast<int>(groups.count()), rate), stop);
    }
    static void rows(const T* src, int Nind, int Lind, T* dst, int Num, int seed, bool Parallel,
                     const StopCheck& stop = StopCheck()) {
        rate_rows(src, Nind, Lind, dst, Num, seed, Parallel, kNoRate, stop);
    }
    static void group_rows(const T* src, int Nind, int Lind, T* dst, int Num, int seed, bool Parallel, int32_t* geneId,
                           const StopCheck& stop = StopCheck()) {
        rate_group_rows(src, Nind, Lind, dst, Num, seed, Parallel, kNoRate, geneId, stop);
    }

private:
    static constexpr double kNoRate = std::numeric_limits<double>::quiet_NaN();

    template <typename Units>
    static void crossings(const T* src, int Nind, int Lind, T* dst, int seed, bool Parallel, bool first_only,
                          const Units& units, Plan plan, const StopCheck& stop) {
        const size_t L = cx::extent(Lind);
        cx::for_each_pair(src, Nind, Lind, dst, seed, Parallel, first_only, stop,
                          [&plan, &units, L](CRand& g, const T* a, const T* b, T* ca, T* cb) {
                              const UnitRun run = plan.pair(g);
                              if (cb) write_children(ca, cb, a, b, L, units, run);
                              else write_child(ca, a, b, L, units, run);
                          });
    }
    template <typename Units>
    static void global_rows(const T* src, int Nind, int Lind, T* dst, int Num, int seed, bool Parallel,
                            const Units& units, Plan plan, const StopCheck& stop) {
        const size_t L = cx::extent(Lind);
        cx::for_each_global_row(Lind, dst, Num, seed, Parallel, stop, [&plan, &units, L, src, Nind](CRand& g, T* out) {
            size_t p1 = 0, p2 = 0;
            const UnitRun run = plan.row(g, Nind, p1, p2);
            write_child(out, cx::row(src, p1, L), cx::row(src, p2, L), L, units, run);
        });
    }
    // A module whose crossings need two units copies the source's first rows
    // for a single group, without seeding or drawing.
    static bool single_group_copied(const cx::GeneGroups& groups, const T* src, int Lind, T* dst, size_t rows) {
        if (!Plan::kSingleGroupCopies || groups.count() >= 2) return false;
        cx::copy_rows(src, dst, rows, cx::extent(Lind));
        return true;
    }
};

}  // namespace mvx
