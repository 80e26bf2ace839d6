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

    RiffRunPlan(int U, double rate, const StopCheck& stop)
        : U_(static_cast<uint32_t>(U > 0 ? U : 0)), len_(rate), shuffle_(U, stop),
          order_(polled_fill<int32_t>(cx::extent(U), 0, stop)) {}

    // Every crossing shuffles first; a global row then draws its parents,
    // and every crossing its run.
    Exchange pair(CRand&) { return Exchange{}; }
    Exchange row(CRand&, int) { return Exchange{}; }
    size_t steps() const { return shuffle_.steps(); }
    void step(CRand& g, Exchange& x, int Nind, size_t from, size_t to) {
        shuffle_.step(order_.data(), g, from, to);
        if (to == steps()) run(g, x, Nind);
    }
    void all_steps(CRand& g, Exchange& x, int Nind) {
        shuffle_(order_.data(), g);
        run(g, x, Nind);
    }

private:
    void run(CRand& g, Exchange& x, int Nind) {
        if (Nind != 0) parents_(g, Nind, x.p1, x.p2);
        x.run = draw_run(g, len_, order_.data(), U_);
    }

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
