// Native routines of clampback: bring real-and-integer genes back into their
// column bounds and round the genes of discrete columns.
//
// The building blocks in mvx::repair (the discrete widening, the four repair
// rules, the rounding) are the bound-repair vocabulary of every operator that
// repairs "RI" genes; other modules include this header and compose their
// own per-gene routine from them instead of restating the formulas.
//
// Plain C++ over raw buffers, no Python.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/crand.hpp"
#include "common/round.hpp"
#include "common/widen.hpp"

namespace mvx {
namespace repair {

// A column whose range is at most this is degenerate: it takes its lower bound.
inline constexpr double kTinyRange = 1e-15;

// The rule numbers (the operators' FixType).
enum Rule : int { kTruncate = 1, kCyclic = 2, kReciprocate = 3, kRandom = 4 };

// Widen the bounds of every column whose type is exactly 1 (in place,
// common/widen.hpp) and store each column's range |ub - lb| of the widened
// bounds.
inline void widen(double* lbs, double* ubs, const int32_t* varTypes, double* range, size_t n) {
    widen_columns(lbs, ubs, range, n, [varTypes](size_t j) { return varTypes[j] == 1; });
}

// Truncation: below lb gives lb, otherwise above ub gives ub.  Written as
// two selects (no branch on the data): NaN fails both tests and stays.
inline double truncate(double x, double lb, double ub) {
    const double t = ub < x ? ub : x;
    return x < lb ? lb : t;
}

// x > y ? a : b, as a select without a branch (false when x or y is NaN).
inline double select_gt(double x, double y, double a, double b) {
#if defined(__SSE2__)
    const __m128d m = _mm_cmpgt_sd(_mm_set_sd(x), _mm_set_sd(y));
    return _mm_cvtsd_f64(_mm_or_pd(_mm_and_pd(m, _mm_set_sd(a)), _mm_andnot_pd(m, _mm_set_sd(b))));
#else
    return x > y ? a : b;
#endif
}

// fmod(e, range) of an excess e over a bound: e itself while it is below
// the range (for a positive e that is what fmod returns, exactly), the C
// library's fmod otherwise.
inline double excess_mod(double e, double range) { return e < range ? e : std::fmod(e, range); }

// Cyclic: the excess over one bound, reduced modulo the range, is counted
// from the other bound.  Both candidates are formed and the tests select
// (no branch on the data); an excess that is not positive is never used and
// never reaches fmod.
inline double cyclic(double x, double lb, double ub, double range) {
    const double above = lb + excess_mod(x - ub, range);
    const double below = ub - excess_mod(lb - x, range);
    return select_gt(x, ub, above, select_gt(lb, x, below, x));
}

// Reciprocating: the excess, reduced modulo the range, is reflected back
// from the bound it crossed.  Selects as in cyclic.
inline double reciprocate(double x, double lb, double ub, double range) {
    const double above = ub - excess_mod(x - ub, range);
    const double below = lb + excess_mod(lb - x, range);
    return select_gt(x, ub, above, select_gt(lb, x, below, x));
}

// Random: an out-of-bounds value is redrawn as lb + range * u, with exactly
// one draw; values inside (and NaN) draw nothing.
inline double redraw(double x, double lb, double ub, double range, CRand& g) {
    if (x > ub || x < lb) return (range * static_cast<double>(g.next())) * CRand::kScale + lb;
    return x;
}

// Rule R applied to x; any other rule number leaves x as it is.  `g` is read
// only by the random rule and may be null for the others.
template <int R>
inline double apply(double x, double lb, double ub, double range, CRand* g) {
    if constexpr (R == kTruncate) return truncate(x, lb, ub);
    else if constexpr (R == kCyclic) return cyclic(x, lb, ub, range);
    else if constexpr (R == kReciprocate) return reciprocate(x, lb, ub, range);
    else if constexpr (R == kRandom) return redraw(x, lb, ub, range, *g);
    else return x;
}

// Calls f(std::integral_constant<int, R>{}) for the runtime rule number, so
// that a kernel picks its rule once per call, not once per gene.  Rule
// numbers outside 1..4 call f with R = 0 (values left as they are).
template <class F>
inline void with_rule(int rule, F&& f) {
    switch (rule) {
        case kTruncate: f(std::integral_constant<int, kTruncate>{}); break;
        case kCyclic: f(std::integral_constant<int, kCyclic>{}); break;
        case kReciprocate: f(std::integral_constant<int, kReciprocate>{}); break;
        case kRandom: f(std::integral_constant<int, kRandom>{}); break;
        default: f(std::integral_constant<int, 0>{}); break;
    }
}

// Genes of a column whose type is exactly 1 become whole numbers, halves
// away from zero, the sign kept.
inline double round_discrete(double v, int32_t varType) { return varType == 1 ? mvx::round_half_away(v) : v; }

}  // namespace repair

// One gene of column j: degenerate-column guard, rule R, discrete rounding.
// lbs/ubs are the widened bounds and range their widened ranges.
template <int R>
inline double fixValue(const double* range, const double* lbs, const double* ubs, const int32_t* varTypes,
                       size_t j, double x, CRand* g) {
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
inline void _clampback(const double* chrom, size_t nind, size_t lind, double* lbs, double* ubs,
                       const int32_t* varTypes, double* out, int fixType, int parallel) {
    (void)parallel;
    std::vector<double> range(lind);
    repair::widen(lbs, ubs, varTypes, range.data(), lind);
    if (nind == 0 || lind == 0) return;
    repair::with_rule(fixType, [&](auto rule) {
        constexpr int R = decltype(rule)::value;
        if constexpr (R == repair::kRandom) {
            CRand g = CRand::resume();
            for (size_t i = 0; i < nind; ++i) {
                const double* src = chrom + i * lind;
                double* dst = out + i * lind;
                for (size_t j = 0; j < lind; ++j)
                    dst[j] = fixValue<R>(range.data(), lbs, ubs, varTypes, j, src[j], &g);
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
            for (size_t i = 0; i < nind; ++i) {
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
