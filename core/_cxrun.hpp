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
#include <numeric>
#include <vector>

#include "_cxexchange.hpp"
#include "_cxrunlen.hpp"

namespace mvx {

class RunPlan {
public:
    static constexpr bool kSingleGroupCopies = false;

    RunPlan(int U, double rate) : U_(U), len_(rate), units_(static_cast<size_t>(U > 0 ? U : 0)) {
        std::iota(units_.begin(), units_.end(), 0);
    }

    UnitRun pair(CRand& g) { return draw_run(g, len_, units_.data(), U_); }
    UnitRun row(CRand& g, int Nind, size_t& p1, size_t& p2) {
        cx::draw_parents(g, Nind, p1, p2);
        return pair(g);
    }

private:
    int U_;
    RunLength len_;
    std::vector<int32_t> units_;  // 0 .. U-1: the run walks the units in their own order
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
