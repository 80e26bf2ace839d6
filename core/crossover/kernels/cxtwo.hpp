// Two-point crossover kernels (cxtwo).
//
// A crossing draws two cut points a and b independently (a first), each
// rand() mod U over the U exchangeable units (genes in index order, or gene
// groups by ascending ID), and exchanges the units lo = min(a, b) ..
// hi = max(a, b), both included.  Pairwise mode crosses a pair when pc > u
// (one uniform draw before the cuts; a NaN rate never crosses; a pair that
// does not cross is copied); global mode crosses every result row from two
// distinct random parents and takes no rate.  Draws per crossing: pairwise u,
// then the cuts only when the pair crosses; global p1, p2, the cuts.  The
// gene-group kernels with a single group neither seed nor draw and copy the
// source's first rows.
//
// Plain C++ over raw buffers, no Python.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "crossover/kernels/cxexchange.hpp"

namespace mvx {

class TwoPointPlan : public RunAtOnce<TwoPointPlan> {
public:
    static constexpr bool kSingleGroupCopies = true;
    static constexpr bool kRunsInIndexOrder = true;

    TwoPointPlan(int U, double rate, const StopCheck& stop)
        : RunAtOnce(rate), cut_(static_cast<uint32_t>(U > 0 ? U : 0)), units_(unit_list(U, stop)) {}

    // The two cuts, a first; the units lo .. hi between them, both included.
    UnitRun run(CRand& g) const {
        const size_t a = cut_.mod(static_cast<uint32_t>(g.next()));
        const size_t b = cut_.mod(static_cast<uint32_t>(g.next()));
        const size_t lo = std::min(a, b), hi = std::max(a, b);
        return UnitRun{units_.data() + lo, hi + 1 - lo};
    }

private:
    Divisor cut_;                 // U: each cut is drawn below it
    std::vector<int32_t> units_;  // 0 .. U-1: the units in index order
};

// The kernel family of cxtwo.
constexpr auto _cxtwo_double = &exchange_kernels<TwoPointPlan, double>::pairs<false>;
constexpr auto _cxtwo_half_double = &exchange_kernels<TwoPointPlan, double>::pairs<true>;
constexpr auto _cxtwo_geneId_double = &exchange_kernels<TwoPointPlan, double>::group_pairs<false>;
constexpr auto _cxtwo_geneId_half_double = &exchange_kernels<TwoPointPlan, double>::group_pairs<true>;
constexpr auto _cxtwo_double_gb = &exchange_kernels<TwoPointPlan, double>::rows;
constexpr auto _cxtwo_geneId_double_gb = &exchange_kernels<TwoPointPlan, double>::group_rows;
constexpr auto _cxtwo_int = &exchange_kernels<TwoPointPlan, int32_t>::pairs<false>;
constexpr auto _cxtwo_half_int = &exchange_kernels<TwoPointPlan, int32_t>::pairs<true>;
constexpr auto _cxtwo_geneId_int = &exchange_kernels<TwoPointPlan, int32_t>::group_pairs<false>;
constexpr auto _cxtwo_geneId_half_int = &exchange_kernels<TwoPointPlan, int32_t>::group_pairs<true>;
constexpr auto _cxtwo_int_gb = &exchange_kernels<TwoPointPlan, int32_t>::rows;
constexpr auto _cxtwo_geneId_int_gb = &exchange_kernels<TwoPointPlan, int32_t>::group_rows;

}  // namespace mvx
