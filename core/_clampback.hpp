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
#include <type_traits>
#include <vector>

#include "_crand.hpp"

namespace mvx {
namespace repair {

// Discrete columns are widened by this much on both sides, so that rounding a
// value inside the widened bounds never leaves the original whole bounds.
inline constexpr double kWiden = 0.499999;
// A column whose range is at most this is degenerate: it takes its lower bound.
inline constexpr double kTinyRange = 1e-15;

// The rule numbers (the operators' FixType).
enum Rule : int { kTruncate = 1, kCyclic = 2, kReciprocate = 3, kRandom = 4 };

// Widen the bounds of every column whose type is exactly 1 (in place) and
// store each column's range |ub - lb| of the widened bounds.
inline void widen(double* lbs, double* ubs, const int32_t* varTypes, double* range, size_t n) {
    for (size_t j = 0; j < n; ++j) {
        if (varTypes[j] == 1) {
            lbs[j] = lbs[j] - kWiden;
            ubs[j] = ubs[j] + kWiden;
        }
        range[j] = std::fabs(ubs[j] - lbs[j]);
    }
}

// Truncation: below lb gives lb, otherwise above ub gives ub.
inline double truncate(double x, double lb, double ub) {
    if (x < lb) return lb;
    if (x > ub) return ub;
    return x;
}

// Cyclic: the excess over one bound, reduced modulo the range, is counted
// from the other bound.
inline double cyclic(double x, double lb, double ub, double range) {
    if (x > ub) return lb + std::fmod(x - ub, range);
    if (x < lb) return ub - std::fmod(lb - x, range);
    return x;
}

// Reciprocating: the excess, reduced modulo the range, is reflected back
// from the bound it crossed.
inline double reciprocate(double x, double lb, double ub, double range) {
    if (x > ub) return ub - std::fmod(x - ub, range);
    if (x < lb) return lb + std::fmod(lb - x, range);
    return x;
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
inline double round_discrete(double v, int32_t varType) { return varType == 1 ? std::round(v) : v; }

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
inline void _clampback(const double* chrom, size_t nind, size_t lind, double* lbs, double* ubs,
                       const int32_t* varTypes, double* out, int fixType, int parallel) {
    (void)parallel;
    std::vector<double> range(lind);
    repair::widen(lbs, ubs, varTypes, range.data(), lind);
    if (nind == 0 || lind == 0) return;
    repair::with_rule(fixType, [&](auto rule) {
        constexpr int R = decltype(rule)::value;
        auto rows = [&](CRand* g) {
            for (size_t i = 0; i < nind; ++i) {
                const double* src = chrom + i * lind;
                double* dst = out + i * lind;
                for (size_t j = 0; j < lind; ++j) dst[j] = fixValue<R>(range.data(), lbs, ubs, varTypes, j, src[j], g);
            }
        };
        if constexpr (R == repair::kRandom) {
            CRand g = CRand::resume();
            rows(&g);
        } else {
            rows(nullptr);
        }
    });
}

}  // namespace mvx
