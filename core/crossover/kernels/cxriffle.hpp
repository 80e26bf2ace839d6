// Shuffle crossover kernels (cxriffle).
//
// A crossing puts its units (genes, or gene groups) into a fresh shuffled
// order, draws a cut c in that order and exchanges the units behind it:
// order[c+1 .. U-1] pass to the other child, order[0 .. c] stay, so every
// crossing exchanges at least one unit and keeps at least one.  Pairwise mode
// crosses a pair when rate > u (a pair that does not cross is copied);
// global mode crosses every row and takes no rate.  Draws per crossing:
// pairwise u, then U shuffle draws and the cut; global p1, p2, then U shuffle
// draws and the cut.
//
// Fewer than two units leave no cut that both keeps and exchanges: such a
// crossing makes its draws up to the cut and exchanges nothing (the children
// are copies of their parents, a global row is its first parent).  The
// gene-group kernels with a single group neither seed nor draw and copy the
// source's first rows.
//
// Plain C++ over raw buffers, no Python.
#pragma once

#include <cstdint>
#include <vector>

#include "crossover/kernels/cxexchange.hpp"
#include "crossover/kernels/cxshuffle.hpp"

namespace mvx {

class RifflePlan {
public:
    static constexpr bool kSingleGroupCopies = true;

    RifflePlan(int U, double rate, const StopCheck& stop)
        : U_(U), rate_(rate), shuffle_(U, stop), cut_(U > 1 ? static_cast<uint32_t>(U - 1) : 0u),
          order_(polled_fill<int32_t>(cx::extent(U), 0, stop)) {}

    // A pair shuffles only when it crosses; a row draws its parents first.
    Exchange pair(CRand& g) {
        Exchange x;
        x.stepping = rate_ > g.uniform();
        return x;
    }
    Exchange row(CRand& g, int Nind) {
        Exchange x;
        parents_(g, Nind, x.p1, x.p2);
        return x;
    }
    // The shuffle, then the cut; the units behind it are exchanged.
    size_t steps() const { return shuffle_.steps(); }
    void step(CRand& g, Exchange& x, int, size_t from, size_t to) {
        if (!x.stepping) return;
        shuffle_.step(order_.data(), g, from, to);
        if (to == steps()) cut(g, x);
    }
    void all_steps(CRand& g, Exchange& x, int) {
        if (!x.stepping) return;
        shuffle_(order_.data(), g);
        cut(g, x);
    }

private:
    void cut(CRand& g, Exchange& x) const { x.run = tail_after_cut(g, order_.data(), U_, cut_); }
    int U_;
    double rate_;
    Shuffle shuffle_;
    Divisor cut_;  // U - 1: the cut is drawn below it
    ParentDraw parents_;
    std::vector<int32_t> order_;
};

// The kernel family of cxriffle.
constexpr auto _cxriffle_double = &exchange_kernels<RifflePlan, double>::pairs<false>;
constexpr auto _cxriffle_half_double = &exchange_kernels<RifflePlan, double>::pairs<true>;
constexpr auto _cxriffle_geneId_double = &exchange_kernels<RifflePlan, double>::group_pairs<false>;
constexpr auto _cxriffle_geneId_half_double = &exchange_kernels<RifflePlan, double>::group_pairs<true>;
constexpr auto _cxriffle_double_gb = &exchange_kernels<RifflePlan, double>::rows;
constexpr auto _cxriffle_geneId_double_gb = &exchange_kernels<RifflePlan, double>::group_rows;
constexpr auto _cxriffle_int = &exchange_kernels<RifflePlan, int32_t>::pairs<false>;
constexpr auto _cxriffle_half_int = &exchange_kernels<RifflePlan, int32_t>::pairs<true>;
constexpr auto _cxriffle_geneId_int = &exchange_kernels<RifflePlan, int32_t>::group_pairs<false>;
constexpr auto _cxriffle_geneId_half_int = &exchange_kernels<RifflePlan, int32_t>::group_pairs<true>;
constexpr auto _cxriffle_int_gb = &exchange_kernels<RifflePlan, int32_t>::rows;
constexpr auto _cxriffle_geneId_int_gb = &exchange_kernels<RifflePlan, int32_t>::group_rows;

}  // namespace mvx
