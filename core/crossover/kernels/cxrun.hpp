// Exponential crossover kernels (cxrun).
//
// A crossing draws a start s among its U units (genes, or gene groups in
// ascending ID order) and a run length L (geometric in the rate, cut off at
// U) and exchanges the L units s, s+1, ... (mod U).  No pair is left
// uncrossed.  Draws per crossing: pairwise s, [u]; global p1, p2, s, [u].
//
// Plain C++ over raw buffers, no Python.
#pragma once

#include <cstdint>
#include <vector>

#include "crossover/kernels/cxexchange.hpp"
#include "crossover/kernels/cxrunlen.hpp"

namespace mvx {

class RunPlan : public WithoutUnitSteps {
public:
    static constexpr bool kSingleGroupCopies = false;

    RunPlan(int U, double rate, const StopCheck& stop)
        : U_(static_cast<uint32_t>(U > 0 ? U : 0)), len_(rate), units_(unit_list(U, stop)) {}

    Exchange pair(CRand& g) {
        Exchange x;
        x.run = draw_run(g, len_, units_.data(), U_);
        return x;
    }
    Exchange row(CRand& g, int Nind) {
        Exchange x;
        parents_(g, Nind, x.p1, x.p2);
        x.run = draw_run(g, len_, units_.data(), U_);
        return x;
    }

private:
    Divisor U_;  // the run starts at a unit drawn below it
    RunLength len_;
    ParentDraw parents_;
    std::vector<int32_t> units_;  // 0 .. U-1: the run walks the units in their own order
};

// How the kernels without gene groups write a run: its genes are the segment
// [s, s + na) of the row and, when it wraps around the end, [0, nb).  A short
// run (the usual one: a run is longer than kShort only with probability
// rate^kShort) goes gene by gene over a copy of the row, which costs one copy
// call and a few stores; a long one is copied segment by segment, every gene
// written once.  (Copying every run as segments, kRunsInIndexOrder, would
// spend up to five copy calls of odd sizes on the usual three-gene run.)
struct RunGenes {
    static constexpr size_t kShort = 16;
    static bool is_short(const UnitRun& run) { return run.na + run.nb <= kShort; }
};
template <typename T>
inline void write_child(T* out, const T* own, const T* other, size_t L, const RunGenes&, const UnitRun& run) {
    if (RunGenes::is_short(run)) write_child(out, own, other, L, GeneUnits{}, run);
    else write_child(out, own, other, L, SegmentUnits{}, run);
}
template <typename T>
inline void write_children(T* ca, T* cb, const T* a, const T* b, size_t L, const RunGenes&, const UnitRun& run) {
    if (RunGenes::is_short(run)) write_children(ca, cb, a, b, L, GeneUnits{}, run);
    else write_children(ca, cb, a, b, L, SegmentUnits{}, run);
}
template <>
struct gene_units_of<RunPlan> {
    using type = RunGenes;
};

// The kernel family of cxrun.
constexpr auto _cxrun_double = &exchange_kernels<RunPlan, double>::pairs<false>;
constexpr auto _cxrun_half_double = &exchange_kernels<RunPlan, double>::pairs<true>;
constexpr auto _cxrun_geneId_double = &exchange_kernels<RunPlan, double>::group_pairs<false>;
constexpr auto _cxrun_geneId_half_double = &exchange_kernels<RunPlan, double>::group_pairs<true>;
constexpr auto _cxrun_double_gb = &exchange_kernels<RunPlan, double>::rate_rows;
constexpr auto _cxrun_geneId_double_gb = &exchange_kernels<RunPlan, double>::rate_group_rows;
constexpr auto _cxrun_int = &exchange_kernels<RunPlan, int32_t>::pairs<false>;
constexpr auto _cxrun_half_int = &exchange_kernels<RunPlan, int32_t>::pairs<true>;
constexpr auto _cxrun_geneId_int = &exchange_kernels<RunPlan, int32_t>::group_pairs<false>;
constexpr auto _cxrun_geneId_half_int = &exchange_kernels<RunPlan, int32_t>::group_pairs<true>;
constexpr auto _cxrun_int_gb = &exchange_kernels<RunPlan, int32_t>::rate_rows;
constexpr auto _cxrun_geneId_int_gb = &exchange_kernels<RunPlan, int32_t>::rate_group_rows;

}  // namespace mvx
