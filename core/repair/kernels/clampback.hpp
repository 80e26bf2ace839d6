// Native routines of clampback: bring real-and-integer genes back into their
// column bounds and round the genes of discrete columns, by the rules of
// common/boundrepair.hpp.
//
// Ctrl-C is polled between blocks of rows.
//
// Plain C++ over raw buffers, no Python.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/boundrepair.hpp"
#include "common/crand.hpp"
#include "common/round.hpp"
#include "common/stopcheck.hpp"

namespace mvx {

// One gene of column j: degenerate-column guard, rule R, discrete rounding.
// lbs/ubs are the widened bounds and range their widened ranges.
template <int R>
inline double fixValue(const double* range, const double* lbs, const double* ubs, const int32_t* varTypes, size_t j,
                       double x, CRand* g) {
    double v = range[j] <= repair::kTinyRange ? lbs[j] : repair::apply<R>(x, lbs[j], ubs[j], range[j], g);
    return repair::round_discrete(v, varTypes[j]);
}

// Repairs an nind x lind row-major population `chrom` into `out` (which must
// not alias it).  lbs and ubs are widened in place.  Random repair continues
// the C library generator from its current state and hands it back after.
// `parallel` selects nothing: both settings walk the genes in the same order.
//
// Random repair calls fixValue gene by gene, in row-major order, since its
// draws follow that order.  The other rules draw nothing, so the columns are
// taken in runs of one kind (plain, discrete, degenerate), each run repaired
// by a tight loop that gives what fixValue gives: the rule alone, the rule
// and the rounding, or the (rounded) lower bound.
inline void _clampback(const double* chrom, size_t nind, size_t lind, double* lbs, double* ubs, const int32_t* varTypes,
                       double* out, int fixType, int parallel, const StopCheck& stop = StopCheck()) {
    (void)parallel;
    std::vector<double> range(lind);
    repair::widen(lbs, ubs, varTypes, range.data(), lind);
    if (nind == 0 || lind == 0) return;
    const size_t rows_per_poll = StopCheck::kEvery / lind;
    repair::with_rule(fixType, [&](auto rule) {
        constexpr int R = decltype(rule)::value;
        if constexpr (R == repair::kRandom) {
            CRand resumed = CRand::resume();
            for (const auto [lo, hi] : blocks(nind, stop, rows_per_poll)) {
                // a generator of the block's own: one that lived across the
                // poll would keep its state in memory, not in registers
                CRand g = std::move(resumed);
                for (size_t i = lo; i < hi; ++i) {
                    const double* src = chrom + i * lind;
                    double* dst = out + i * lind;
                    for (size_t j = 0; j < lind; ++j)
                        dst[j] = fixValue<R>(range.data(), lbs, ubs, varTypes, j, src[j], &g);
                }
                resumed = std::move(g);
            }
        } else {
            enum Kind { kPlain, kDiscrete, kDegenerate };
            struct Run {
                size_t begin, end;
                Kind kind;
            };
            std::vector<Run> runs;
            std::vector<double> fixed(lind);  // the value of a degenerate column
            for (size_t j = 0; j < lind; ++j) {
                Kind kind = kPlain;
                if (range[j] <= repair::kTinyRange) {
                    kind = kDegenerate;
                    fixed[j] = repair::round_discrete(lbs[j], varTypes[j]);
                } else if (varTypes[j] == 1) {
                    kind = kDiscrete;
                }
                if (runs.empty() || runs.back().kind != kind) runs.push_back(Run{j, j, kind});
                runs.back().end = j + 1;
            }
            const double* lb = lbs;
            const double* ub = ubs;
            const double* rg = range.data();
            for (const auto [lo, hi] : blocks(nind, stop, rows_per_poll))
                for (size_t i = lo; i < hi; ++i) {
                    const double* __restrict src = chrom + i * lind;
                    double* __restrict dst = out + i * lind;
                    for (const Run& run : runs) {
                        if (run.kind == kPlain) {
                            for (size_t j = run.begin; j < run.end; ++j)
                                dst[j] = repair::apply<R>(src[j], lb[j], ub[j], rg[j], nullptr);
                        } else if (run.kind == kDiscrete) {
                            for (size_t j = run.begin; j < run.end; ++j)
                                dst[j] = round_half_away(repair::apply<R>(src[j], lb[j], ub[j], rg[j], nullptr));
                        } else {
                            for (size_t j = run.begin; j < run.end; ++j) dst[j] = fixed[j];
                        }
                    }
                }
        }
    });
}

}  // namespace mvx
