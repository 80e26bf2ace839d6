// The bound-repair rules of real-and-integer ("RI") genes, in mvx::repair:
// the discrete widening, the four rules of FixType (1 truncation, 2 cyclic,
// 3 reciprocating, 4 random redraw), the degenerate-column guard and the
// rounding of discrete genes.  clampback's kernel and the real-valued
// mutations (mutation/kernels/fixvalue.hpp) compose their per-gene routines
// from them instead of restating the formulas.
//
// Plain C++ over raw buffers, no Python.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <type_traits>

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
}  // namespace mvx
