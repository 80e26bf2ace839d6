// Crossings that exchange a set of units between two parents, genes staying
// at their positions: the kernel families of the two-point (cxtwo),
// single-point (cxone), shuffle (cxriffle), exponential (cxrun) and shuffled
// exponential (cxriffrun) crossovers.
//
// A unit is a gene position (GeneUnits) or a whole gene group (GroupUnits,
// the groups numbered by ascending ID).  A module supplies its draws as a
// Plan, made once per call for U units:
//   Plan(U, rate, stop)          its scratch made between polls;
//   plan.pair(g)                 the draws of one pairwise crossing that come
//                                before its unit steps, as an Exchange;
//   plan.row(g, Nind)            the same for one global-mode row, its two
//                                parents included where they come first;
//   plan.steps()                 the unit steps of every crossing (the two
//                                passes of a shuffle, 2 U), or 0;
//   plan.step(g, x, Nind, from, to)
//                                steps [from, to), and once the last is made
//                                the draws after them, which settle x.run
//                                (and, Nind not 0, a global row's parents
//                                where they come last); plan.all_steps(g, x,
//                                Nind) all of them at once;
//   Plan::kSingleGroupCopies     whether the gene-group kernels with a single
//                                group copy the source rows without seeding
//                                or drawing;
//   Plan::kRunsInIndexOrder      (optional, default false) whether the runs of
//                                the kernels without gene groups are slices of
//                                the list 0 .. U-1, i.e. segments of the row,
//                                which are then copied as segments.
// exchange_kernels<Plan, T> then gives the module's kernels: pairwise with
// both children or the first child only, global mode, each with or without
// gene groups (the global kernels with the rate or without it); pairing and
// seeding are those of genegroups.hpp.  A child is its own parent's row
// with the exchanged units' genes taken from the other parent.
//
// A crossing is the plan's unit steps, then the copy of the parents' L genes,
// then the exchange of at most L genes: a pair or row of the polled loop of
// 2 L items besides the steps.  A whole crossing is written as the units
// come (write_child, write_children); a long one in pieces, the exchanged
// genes walked from where the last piece left them (RunCursor), or, for runs
// of segments, each gene written once from its parent in the copy's items.
//
// Plain C++ over raw buffers, no Python.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>
#include <utility>
#include <vector>

#include "common/crand.hpp"
#include "common/fastmod.hpp"
#include "common/polled.hpp"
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

// Where the exchange of a run's genes has got to: the unit (a's units first,
// then b's) and its member next to write.
struct RunCursor {
    size_t unit = 0, member = 0;
};

// The draws of one crossing, a pair's or global row's state in the polled
// loop: the exchanged units (settled by the plan's last draws), a global
// row's parents, whether its unit steps run, and the cursor of its exchange.
struct Exchange {
    UnitRun run;
    size_t p1 = 0, p2 = 0;
    bool stepping = true;
    RunCursor at;
};

// The unit of index t of a run (a's units, then b's).
inline int32_t unit_at(const UnitRun& run, size_t t) { return t < run.na ? run.a[t] : run.b[t - run.na]; }

// Unit j is gene position j.
struct GeneUnits {
    template <typename F>
    void each(int32_t u, F&& f) const {
        f(static_cast<size_t>(u));
    }
    // The next n genes of the run's units from the cursor on, f(p) for each.
    template <typename F>
    void next(const UnitRun& run, RunCursor& c, size_t n, F&& f) const {
        for (const size_t units = run.na + run.nb; n != 0 && c.unit < units; --n, ++c.unit)
            f(static_cast<size_t>(unit_at(run, c.unit)));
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
    template <typename F>
    void next(const UnitRun& run, RunCursor& c, size_t n, F&& f) const {
        for (const size_t units = run.na + run.nb; n != 0 && c.unit < units;) {
            const size_t g = static_cast<size_t>(unit_at(run, c.unit));
            const int32_t* members = groups.begin(g);
            const size_t size = groups.size(g), end = size - c.member > n ? c.member + n : size;
            for (size_t m = c.member; m < end; ++m) f(static_cast<size_t>(members[m]));
            n -= end - c.member;
            c.member = end;
            if (end == size) {
                c.member = 0;
                ++c.unit;
            }
        }
    }
};

// The units as a long crossing's pieces walk them: gene groups as they are,
// any other unit that is a gene position (runs of genes included) as a
// GeneUnits.  Runs of segments have pieces of their own (exchange_piece).
template <typename Units>
inline GeneUnits piece_units(const Units&) {
    return GeneUnits{};
}
inline const GroupUnits& piece_units(const GroupUnits& units) { return units; }

// Unit j is gene position j, and the list a plan's runs are slices of is
// 0 .. U-1 in this order, so every slice is a segment of the row.
struct SegmentUnits {};

// 0 .. U-1, the units in index order, written between polls.
inline std::vector<int32_t> unit_list(int U, const StopCheck& stop) {
    return polled_iota<int32_t>(cx::extent(U), stop);
}

// out = own, with the genes of the units of `run` taken from `other`.
template <typename T, typename Units>
inline void write_child(T* out, const T* own, const T* other, size_t L, const Units& units, const UnitRun& run) {
    if (L != 0) std::memcpy(out, own, L * sizeof(T));
    auto take = [&](size_t p) { out[p] = other[p]; };
    for (size_t i = 0; i < run.na; ++i) units.each(run.a[i], take);
    for (size_t i = 0; i < run.nb; ++i) units.each(run.b[i], take);
}

// The exchanged segments of a run of segments, [s1, e1) and [s2, e2) with
// s1 <= s2; a missing one is [L, L).
struct Segments {
    size_t s1, e1, s2, e2;
    Segments(const UnitRun& run, size_t L) : s1(L), e1(L), s2(L), e2(L) {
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
    }
};

// Genes [lo, hi) of out = own with the segments taken from other: segment
// by segment, every gene written once.
template <typename T>
inline void write_segments(T* out, const T* own, const T* other, const Segments& s, size_t lo, size_t hi) {
    auto copy = [&](const T* from, size_t b, size_t e) {
        if (b < lo) b = lo;
        if (e > hi) e = hi;
        if (e > b) std::memcpy(out + b, from + b, (e - b) * sizeof(T));
    };
    copy(own, lo, s.s1);
    copy(other, s.s1, s.e1);
    copy(own, s.e1, s.s2);
    copy(other, s.s2, s.e2);
    copy(own, s.e2, hi);
}

// The same for runs of segments.
template <typename T>
inline void write_child(T* out, const T* own, const T* other, size_t L, const SegmentUnits&, const UnitRun& run) {
    const Segments s(run, L);
    if (L * sizeof(T) <= 512) {
        // A short row is copied whole and the exchanged segments over it:
        // fewer copy calls, which cost more than the bytes here.
        if (L != 0) std::memcpy(out, own, L * sizeof(T));
        if (s.e1 > s.s1) std::memcpy(out + s.s1, other + s.s1, (s.e1 - s.s1) * sizeof(T));
        if (s.e2 > s.s2) std::memcpy(out + s.s2, other + s.s2, (s.e2 - s.s2) * sizeof(T));
        return;
    }
    write_segments(out, own, other, s, 0, L);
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

// A long crossing's items [from, to): the plan's unit steps, then the copy
// of the own parents' L genes, then the exchange of the run's genes (at most
// L) from where the last piece left it.  parents(x) gives the two parents
// once x has them; cb null: the first child only.
template <typename T, typename Plan, typename Parents>
inline void exchange_piece(CRand& g, Exchange& x, Plan& plan, const SegmentUnits&, int Nind, size_t L, Parents parents,
                           T* ca, T* cb, size_t from, size_t to) {
    cx::phases(
        from, to, plan.steps(), [&](size_t a, size_t b) { plan.step(g, x, Nind, a, b); }, 2 * L,
        [&](size_t a, size_t b) {
            // Runs of segments are written in the copy's L items, gene by
            // gene from the parent it comes from; the exchange's L items
            // find nothing left to write.
            if (a >= L) return;
            if (b > L) b = L;
            const auto [A, B] = parents(x);
            const Segments s(x.run, L);
            write_segments(ca, A, B, s, a, b);
            if (cb) write_segments(cb, B, A, s, a, b);
        });
}
template <typename T, typename Plan, typename Units, typename Parents>
inline void exchange_piece(CRand& g, Exchange& x, Plan& plan, const Units& units, int Nind, size_t L, Parents parents,
                           T* ca, T* cb, size_t from, size_t to) {
    cx::phases(
        from, to, plan.steps(), [&](size_t a, size_t b) { plan.step(g, x, Nind, a, b); }, L,
        [&](size_t a, size_t b) {
            const auto [A, B] = parents(x);
            cx::copy_genes(A, ca, a, b);
            if (cb) cx::copy_genes(B, cb, a, b);
        },
        L,
        [&](size_t a, size_t b) {
            // the pair itself, not a structured binding, as the lambdas below
            // read it (C++17 captures no structured binding)
            const auto AB = parents(x);
            if (cb) {
                piece_units(units).next(x.run, x.at, b - a, [&](size_t p) {
                    ca[p] = AB.second[p];
                    cb[p] = AB.first[p];
                });
            } else {
                piece_units(units).next(x.run, x.at, b - a, [&](size_t p) { ca[p] = AB.second[p]; });
            }
        });
}

template <typename Plan, typename T>
struct exchange_kernels {
    using Genes = typename gene_units_of<Plan>::type;

    // Pairwise mode: both children, or the first child only.
    template <bool FirstOnly>
    static void pairs(const T* src, int Nind, int Lind, T* dst, int seed, bool Parallel, double rate,
                      const StopCheck& stop) {
        crossings(src, Nind, Lind, dst, seed, Parallel, FirstOnly, Genes{}, Plan(Lind, rate, stop), stop);
    }
    template <bool FirstOnly>
    static void group_pairs(const T* src, int Nind, int Lind, T* dst, int seed, bool Parallel, double rate,
                            int32_t* geneId, const StopCheck& stop) {
        const cx::GeneGroups groups = cx::GeneGroups::sorted(geneId, Lind, stop);
        const size_t n = cx::extent(Nind);
        if (single_group_copied(groups, src, Lind, dst, FirstOnly ? n / 2 : n, stop)) return;
        crossings(src, Nind, Lind, dst, seed, Parallel, FirstOnly, GroupUnits{groups},
                  Plan(static_cast<int>(groups.count()), rate, stop), stop);
    }

    // Global mode, with the rate or without one.
    static void rate_rows(const T* src, int Nind, int Lind, T* dst, int Num, int seed, bool Parallel, double rate,
                          const StopCheck& stop) {
        global_rows(src, Nind, Lind, dst, Num, seed, Parallel, Genes{}, Plan(Lind, rate, stop), stop);
    }
    static void rate_group_rows(const T* src, int Nind, int Lind, T* dst, int Num, int seed, bool Parallel, double rate,
                                int32_t* geneId, const StopCheck& stop) {
        const cx::GeneGroups groups = cx::GeneGroups::sorted(geneId, Lind, stop);
        if (single_group_copied(groups, src, Lind, dst, cx::extent(Num), stop)) return;
        global_rows(src, Nind, Lind, dst, Num, seed, Parallel, GroupUnits{groups},
                    Plan(static_cast<int>(groups.count()), rate, stop), stop);
    }
    static void rows(const T* src, int Nind, int Lind, T* dst, int Num, int seed, bool Parallel,
                     const StopCheck& stop) {
        rate_rows(src, Nind, Lind, dst, Num, seed, Parallel, kNoRate, stop);
    }
    static void group_rows(const T* src, int Nind, int Lind, T* dst, int Num, int seed, bool Parallel, int32_t* geneId,
                           const StopCheck& stop) {
        rate_group_rows(src, Nind, Lind, dst, Num, seed, Parallel, kNoRate, geneId, stop);
    }

private:
    static constexpr double kNoRate = std::numeric_limits<double>::quiet_NaN();

    // A crossing of `children` children: 2 L items besides the plan's steps,
    // a step a draw and a swap, a gene copied a step per child, a gene
    // exchanged two.
    static cx::Work work(const Plan& plan, size_t L, size_t children) {
        return cx::Work{plan.steps() + 2 * L, plan.steps() != 0 ? cx::kDrawingGeneSteps : 2 * children,
                        cx::kStartSteps};
    }

    template <typename Units>
    static void crossings(const T* src, int Nind, int Lind, T* dst, int seed, bool Parallel, bool first_only,
                          const Units& units, Plan plan, const StopCheck& stop) {
        const size_t L = cx::extent(Lind);
        cx::for_each_pair_split(
            src, Nind, Lind, dst, seed, Parallel, first_only, work(plan, L, first_only ? 1 : 2), stop,
            [&plan](CRand& g, size_t) { return plan.pair(g); },
            [&plan, &units, L](CRand& g, Exchange& x, const T* a, const T* b, T* ca, T* cb) {
                plan.all_steps(g, x, 0);
                if (cb) write_children(ca, cb, a, b, L, units, x.run);
                else write_child(ca, a, b, L, units, x.run);
            },
            [&plan, &units, L](CRand& g, Exchange& x, const T* a, const T* b, T* ca, T* cb, size_t from, size_t to) {
                exchange_piece(
                    g, x, plan, units, 0, L, [a, b](const Exchange&) { return std::pair(a, b); }, ca, cb, from, to);
            });
    }
    template <typename Units>
    static void global_rows(const T* src, int Nind, int Lind, T* dst, int Num, int seed, bool Parallel,
                            const Units& units, Plan plan, const StopCheck& stop) {
        const size_t L = cx::extent(Lind);
        auto parents = [src, L](const Exchange& x) { return std::pair(cx::row(src, x.p1, L), cx::row(src, x.p2, L)); };
        cx::for_each_global_row_split(
            Lind, dst, Num, seed, Parallel, work(plan, L, 1), stop,
            [&plan, Nind](CRand& g, size_t) { return plan.row(g, Nind); },
            [&plan, &units, L, Nind, parents](CRand& g, Exchange& x, T* out) {
                plan.all_steps(g, x, Nind);
                const auto [A, B] = parents(x);
                write_child(out, A, B, L, units, x.run);
            },
            [&plan, &units, L, Nind, parents](CRand& g, Exchange& x, T* out, size_t from, size_t to) {
                exchange_piece(g, x, plan, units, Nind, L, parents, out, static_cast<T*>(nullptr), from, to);
            });
    }
    // A module whose crossings need two units copies the source's first rows
    // for a single group, without seeding or drawing.
    static bool single_group_copied(const cx::GeneGroups& groups, const T* src, int Lind, T* dst, size_t rows,
                                    const StopCheck& stop) {
        if (!Plan::kSingleGroupCopies || groups.count() >= 2) return false;
        cx::copy_rows(src, dst, rows, cx::extent(Lind), stop);
        return true;
    }
};

// The plans' parts that do not draw: no unit steps, and the draws of their
// pairs and rows made by pair() and row() alone.
struct WithoutUnitSteps {
    static size_t steps() { return 0; }
    static void step(CRand&, Exchange&, int, size_t, size_t) {}
    static void all_steps(CRand&, Exchange&, int) {}
};

// A plan whose run is drawn at once by Plan::run(g): a pair draws it when it
// crosses (rate > u), a global row after its two parents.
template <typename Plan>
class RunAtOnce : public WithoutUnitSteps {
public:
    explicit RunAtOnce(double rate) : rate_(rate) {}

    Exchange pair(CRand& g) {
        Exchange x;
        if (rate_ > g.uniform()) x.run = static_cast<const Plan&>(*this).run(g);
        return x;
    }
    Exchange row(CRand& g, int Nind) {
        Exchange x;
        parents_(g, Nind, x.p1, x.p2);
        x.run = static_cast<const Plan&>(*this).run(g);
        return x;
    }

private:
    double rate_;
    ParentDraw parents_;
};

}  // namespace mvx
