// Single-point crossover kernels (cxone).
//
// A crossing draws one cut c among its U units (genes in index order, or gene
// groups by ascending ID) and exchanges the units behind it: units c+1 .. U-1
// pass to the other child, units 0 .. c stay, so a crossing exchanges at least
// one unit and keeps at least one.  Pairwise mode crosses a pair when
// rate > u (a pair that does not cross is copied); global mode crosses every
// row and takes no rate.  Draws per crossing: pairwise u, then the cut only
// when the pair crosses; global p1, p2, the cut.
//
// Fewer than two units leave no cut (rand() mod (U - 1) would divide by
// zero): such a crossing makes the draws that precede the cut and exchanges
// nothing, so the children are copies of their parents and a global row is
// its first parent.  The gene-group kernels with a single group neither seed
// nor draw and copy the source's first rows.
//
// Plain C++ over raw buffers, no Python.
#pragma once

#include <cstdint>
#include <vector>

#include "crossover/kernels/cxexchange.hpp"

namespace mvx {

class OnePointPlan : public RunAtOnce<OnePointPlan> {
public:
    static constexpr bool kSingleGroupCopies = true;
    static constexpr bool kRunsInIndexOrder = true;

    OnePointPlan(int U, double rate, const StopCheck& stop)
        : RunAtOnce(rate), U_(U), cut_(U > 1 ? static_cast<uint32_t>(U - 1) : 0u), units_(unit_list(U, stop)) {}

    // The cut, and the units behind it.
    UnitRun run(CRand& g) const { return tail_after_cut(g, units_.data(), U_, cut_); }

private:
    int U_;
    Divisor cut_;                 // U - 1: the cut is drawn below it
    std::vector<int32_t> units_;  // 0 .. U-1: the units in cut order
};

// The kernel family of cxone.
constexpr auto _cxone_double = &exchange_kernels<OnePointPlan, double>::pairs<false>;
constexpr auto _cxone_half_double = &exchange_kernels<OnePointPlan, double>::pairs<true>;
constexpr auto _cxone_geneId_double = &exchange_kernels<OnePointPlan, double>::group_pairs<false>;
constexpr auto _cxone_geneId_half_double = &exchange_kernels<OnePointPlan, double>::group_pairs<true>;
constexpr auto _cxone_double_gb = &exchange_kernels<OnePointPlan, double>::rows;
constexpr auto _cxone_geneId_double_gb = &exchange_kernels<OnePointPlan, double>::group_rows;
constexpr auto _cxone_int = &exchange_kernels<OnePointPlan, int32_t>::pairs<false>;
constexpr auto _cxone_half_int = &exchange_kernels<OnePointPlan, int32_t>::pairs<true>;
constexpr auto _cxone_geneId_int = &exchange_kernels<OnePointPlan, int32_t>::group_pairs<false>;
constexpr auto _cxone_geneId_half_int = &exchange_kernels<OnePointPlan, int32_t>::group_pairs<true>;
constexpr auto _cxone_int_gb = &exchange_kernels<OnePointPlan, int32_t>::rows;
constexpr auto _cxone_geneId_int_gb = &exchange_kernels<OnePointPlan, int32_t>::group_rows;

}  // namespace mvx
