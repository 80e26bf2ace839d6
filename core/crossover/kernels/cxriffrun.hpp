// Shuffled exponential crossover kernels (cxriffrun).
//
// A crossing puts its U units (genes, or gene groups) into a fresh shuffled
// order, draws a start S and a run length L (geometric in the rate, cut off
// at U) and exchanges the units order[(S mod U + t) mod U], t < L.  No pair is
// left uncrossed.  Draws per crossing: pairwise U shuffle draws, S, [u];
// global U shuffle draws, p1, p2, S, [u].
//
// Plain C++ over raw buffers, no Python.
#pragma once

#include <cstdint>
#include <vector>

#include "crossover/kernels/cxexchange.hpp"
#include "crossover/kernels/cxrunlen.hpp"
#include "crossover/kernels/cxshuffle.hpp"

namespace mvx {

class RiffRunPlan {
public:
    static constexpr bool kSingleGroupCopies = false;

    RiffRunPlan(int U, double rate)
        : U_(static_cast<uint32_t>(U > 0 ? U : 0)), len_(rate), shuffle_(U),
          order_(static_cast<size_t>(U > 0 ? U : 0)) {}

    UnitRun pair(CRand& g) {
        shuffle_(order_.data(), g);
        return draw_run(g, len_, order_.data(), U_);
    }
    UnitRun row(CRand& g, int Nind, size_t& p1, size_t& p2) {
        shuffle_(order_.data(), g);
        parents_(g, Nind, p1, p2);
        return draw_run(g, len_, order_.data(), U_);
    }

private:
    Divisor U_;  // the run starts at a unit drawn below it
    RunLength len_;
    Shuffle shuffle_;
    ParentDraw parents_;
    std::vector<int32_t> order_;
};

// The kernel family of cxriffrun.
constexpr auto _cxriffrun_double = &exchange_kernels<RiffRunPlan, double>::pairs<false>;
constexpr auto _cxriffrun_half_double = &exchange_kernels<RiffRunPlan, double>::pairs<true>;
constexpr auto _cxriffrun_geneId_double = &exchange_kernels<RiffRunPlan, double>::group_pairs<false>;
constexpr auto _cxriffrun_geneId_half_double = &exchange_kernels<RiffRunPlan, double>::group_pairs<true>;
constexpr auto _cxriffrun_double_gb = &exchange_kernels<RiffRunPlan, double>::rate_rows;
constexpr auto _cxriffrun_geneId_double_gb = &exchange_kernels<RiffRunPlan, double>::rate_group_rows;
constexpr auto _cxriffrun_int = &exchange_kernels<RiffRunPlan, int32_t>::pairs<false>;
constexpr auto _cxriffrun_half_int = &exchange_kernels<RiffRunPlan, int32_t>::pairs<true>;
constexpr auto _cxriffrun_geneId_int = &exchange_kernels<RiffRunPlan, int32_t>::group_pairs<false>;
constexpr auto _cxriffrun_geneId_half_int = &exchange_kernels<RiffRunPlan, int32_t>::group_pairs<true>;
constexpr auto _cxriffrun_int_gb = &exchange_kernels<RiffRunPlan, int32_t>::rate_rows;
constexpr auto _cxriffrun_geneId_int_gb = &exchange_kernels<RiffRunPlan, int32_t>::rate_group_rows;

}  // namespace mvx
