// Native routines of clampback: bring real-and-integer genes back into their
// column bounds and round the genes of discrete columns, by the rules of
// common/boundrepair.hpp.
//
// The rows go through the polled loop (common/polled.hpp), a row of many
// genes cut between its genes.  What a gene costs depends on the rule:
// truncation two selects; random repair a draw where the gene is out of
// bounds; cyclic and reciprocating repair reduce an excess by the C
// library's fmod, which walks the binary orders between the excess and the
// range, up to about a microsecond for an excess near the largest double
// over a range near 1e-15.
//
// Plain C++ over raw buffers, no Python.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/boundrepair.hpp"
#include "common/crand.hpp"
#include "common/polled.hpp"
#include "common/round.hpp"

namespace mvx {

// One gene of column j: degenerate-column guard, rule R, discrete rounding.
// lbs/ubs are the widened bounds and range their widened ranges.
template <int R>
inline double fixValue(const double* range, const double* lbs, const double* ubs, const int32_t* varTypes, size_t j,
                       double x, CRand* g) {
    double v = range[j] <= repair::kTinyRange ? lbs[j] : repair::apply<R>(x, lbs[j], ubs[j], range[j], g);
    return repair::round_discrete(v, varTypes[j]);
}

// The steps of one gene under rule R (see the header): truncation 2, random
// repair 8 (a draw for a gene out of bounds), cyclic and reciprocating
// repair the worst fmod, about 1000.
constexpr size_t clampGeneSteps(int R) {
    return R == repair::kTruncate                              ? 2
           : R == repair::kRandom                              ? 8
           : R == repair::kCyclic || R == repair::kReciprocate ? 1024
                                                               : 1;
}

// A run of columns of one kind, which the rules that draw nothing repair by
// one tight loop each: the rule alone (plain), the rule and the rounding
// (discrete), or the column's rounded lower bound (degenerate).
struct ClampRun {
    enum Kind { kPlain, kDiscrete, kDegenerate };
    size_t begin, end;
    Kind kind;
};

// Genes [b, e) of one row, all of the run's kind, under rule R (no draws).
template <int R>
inline void clampGenes(ClampRun::Kind kind, size_t b, size_t e, const double* src, double* dst, const double* lb,
                       const double* ub, const double* rg, const double* fixed) {
    if (kind == ClampRun::kPlain) {
        for (size_t j = b; j < e; ++j) dst[j] = repair::apply<R>(src[j], lb[j], ub[j], rg[j], nullptr);
    } else if (kind == ClampRun::kDiscrete) {
        for (size_t j = b; j < e; ++j) dst[j] = round_half_away(repair::apply<R>(src[j], lb[j], ub[j], rg[j], nullptr));
    } else {
        for (size_t j = b; j < e; ++j) dst[j] = fixed[j];
    }
}

// Repairs an nind x lind row-major population `chrom` into `out` (which must
// not alias it).  lbs and ubs are widened in place.  Random repair continues
// the C library generator from its current state and hands it back after.
// `parallel` selects nothing: both settings walk the genes in the same order.
//
// Random repair calls fixValue gene by gene, in row-major order, since its
// draws follow that order.  The other rules draw nothing, so the columns are
// taken in runs of one kind, each repaired by a tight loop that gives what
// fixValue gives.
inline void _clampback(const double* chrom, size_t nind, size_t lind, double* lbs, double* ubs, const int32_t* varTypes,
                       double* out, int fixType, int parallel, const StopCheck& stop) {
    (void)parallel;
    const std::vector<double> range =
        widened_ranges(lbs, ubs, lind, [varTypes](size_t j) { return varTypes[j] == 1; }, stop);
    if (nind == 0 || lind == 0) return;
    const double* rg = range.data();
    repair::with_rule(fixType, [&](auto rule) {
        constexpr int R = decltype(rule)::value;
        const Rows rows{nind, lind, clampGeneSteps(R)};
        if constexpr (R == repair::kRandom) {
            CRand g = CRand::resume();
            g = polled_rows_fold(rows, stop, std::move(g), [=](CRand& r, size_t i, size_t from, size_t to) {
                const double* src = chrom + i * lind;
                double* dst = out + i * lind;
                for (size_t j = from; j < to; ++j) dst[j] = fixValue<R>(rg, lbs, ubs, varTypes, j, src[j], &r);
            });
        } else {
            auto kind_of = [rg, varTypes](size_t j) {
                return rg[j] <= repair::kTinyRange ? ClampRun::kDegenerate
                       : varTypes[j] == 1          ? ClampRun::kDiscrete
                                                   : ClampRun::kPlain;
            };
            // The runs counted first (a column's kind, a few steps), so that
            // their vector is made once, not grown by copies of itself.
            const size_t count = polled_fold_blocks(lind, 4, stop, size_t{0}, [kind_of](size_t& c, Block b) {
                for (size_t j = b.lo; j < b.hi; ++j) c += j == 0 || kind_of(j) != kind_of(j - 1);
            });
            std::vector<ClampRun> runs;
            runs.reserve(count + 1);
            std::vector<double> fixed;  // the value of a degenerate column
            fixed.reserve(lind);
            // a column's kind and value, written into fresh memory
            polled_blocks(lind, 4, stop, [&](Block b) {
                fixed.resize(b.hi);
                for (size_t j = b.lo; j < b.hi; ++j) {
                    const ClampRun::Kind kind = kind_of(j);
                    if (kind == ClampRun::kDegenerate) fixed[j] = repair::round_discrete(lbs[j], varTypes[j]);
                    if (runs.empty() || runs.back().kind != kind) runs.push_back(ClampRun{j, j, kind});
                    runs.back().end = j + 1;
                }
            });
            // a sentinel after the last run: a piece's loop ends at the run its
            // last gene ends or cuts, the last piece of a row at this one
            runs.push_back(ClampRun{lind, SIZE_MAX, ClampRun::kPlain});
            const double* fx = fixed.data();
            const ClampRun *first = runs.data(), *last = first + runs.size() - 1;
            polled_rows_split(
                rows, stop,
                [=](size_t i) {
                    const double* src = chrom + i * lind;
                    double* dst = out + i * lind;
                    for (const ClampRun* run = first; run != last; ++run)
                        clampGenes<R>(run->kind, run->begin, run->end, src, dst, lbs, ubs, rg, fx);
                },
                // genes [from, to) of a long row: the runs that meet them, the
                // first and the last cut to them
                [=](size_t i, size_t from, size_t to) {
                    const double* src = chrom + i * lind;
                    double* dst = out + i * lind;
                    const ClampRun* run = std::partition_point(first, last,
                                                               [from](const ClampRun& r) { return r.end <= from; });
                    size_t j = from;
                    for (; run->end <= to; ++run) {
                        clampGenes<R>(run->kind, j, run->end, src, dst, lbs, ubs, rg, fx);
                        j = run->end;
                    }
                    clampGenes<R>(run->kind, j, to, src, dst, lbs, ubs, rg, fx);
                });
        }
    });
}

}  // namespace mvx
