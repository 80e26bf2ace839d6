// The bound repair and the column preparation of the real-valued mutations
// (pertdiff, pertnormal, pertbreed, pertflat, pertpower, and the "RI" path
// of the segment mutations), in namespace mvx::pert.
//
// fixValue(range, lbs, ubs, j, FixType, x, g) brings one value back into the
// bounds of column j by one of the four rules (1 truncation, 2 cyclic,
// 3 reciprocating, 4 random repair) and does nothing else: the discrete
// widening, the range guard and the rounding are the caller's, done through
// Columns below.  The rules are clampback's (common/boundrepair.hpp);
// both bound tests are strict, so a value on a bound is inside; a NaN value
// comes back as it is with no draw; rule 4 makes exactly one draw for a value
// outside, none for a value inside; any rule number outside 1..4 leaves the
// value alone.  The range passed may differ from ub - lb (pertbreed passes
// the range times MutShrink): rules 2, 3 and 4 then use it while the bound
// tests still use lbs and ubs.  fixValue_for_mask is the same routine.
//
// Kernels pick the rule once per call, not once per gene:
//
//     pert::with_fix(FixType, [&](auto rule) {
//         constexpr int R = decltype(rule)::value;
//         ... v = pert::fix<R>(cols, j, v, g); ...
//     });
//
// The per-gene pattern of every real-valued mutation, with Columns cols made
// once per call from the caller's private copies of FieldDR's rows:
//
//     if (cols.guarded(j))  v = cols.lbs[j];              // no draw of its own
//     else                  v = fix<R>(cols, j, step(x), g);
//     out = cols.finish(j, v);                             // discrete: rounded
//
// A gene loop reads the columns through Cols, their pointers, which a
// polled loop (common/polled.hpp) copies into each of its blocks; Columns
// owns the ranges besides.  kDrawSteps and kFixSteps are what a draw and a
// gene's guard, repair and rounding weigh in the loops' stated costs.
//
// _checkP(values, n, stop): 1 when one of the first n values lies below 0 or above 1
// (NaN passes), else 0; the element test of a per-gene probability vector.
//
// Plain C++ over raw buffers, no Python.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "common/boundrepair.hpp"
#include "common/crand.hpp"
#include "common/polled.hpp"
#include "common/vecchecks.hpp"

namespace mvx {
namespace pert {

// What a draw of the generator weighs in a stated cost, in steps.
inline constexpr size_t kDrawSteps = 4;
// What a gene's guard, repair (rule 4: a draw) and rounding weigh.
inline constexpr size_t kFixSteps = 4 + kDrawSteps;

// Rule R on x in column j; g is drawn from by rule 4 only.
template <int R>
inline double fix(const double* range, const double* lbs, const double* ubs, size_t j, double x, CRand& g) {
    return repair::apply<R>(x, lbs[j], ubs[j], range[j], &g);
}

// The rule chosen at run time, one gene at a time.
inline double fixValue(const double* range, const double* lbs, const double* ubs, size_t j, int FixType, double x,
                       CRand& g) {
    double v = x;
    repair::with_rule(FixType, [&](auto rule) { v = fix<decltype(rule)::value>(range, lbs, ubs, j, x, g); });
    return v;
}
inline constexpr auto& fixValue_for_mask = fixValue;

// Calls f(std::integral_constant<int, R>{}) for the rule number FixType
// (R = 0 for a number outside 1..4: values are left as they are).
template <class F>
inline void with_fix(int FixType, F&& f) {
    repair::with_rule(FixType, std::forward<F>(f));
}

inline int _checkP(const double* values, size_t n, const StopCheck& stop) {
    return any_element(values, n, [](double x) { return x < 0.0 || x > 1.0; }, stop);
}

// The columns of one call as the gene loops read them: the widened bounds,
// the range of every column and varTypes, FieldDR's third row as int32.  A
// varTypes entry of 2 or more is neither widened nor rounded.
struct Cols {
    double* lbs;
    double* ubs;
    const int32_t* varTypes;
    double* range;

    // A degenerate column (range at most 1e-15; a NaN range is not): its genes
    // take the widened lower bound and make no draw of their own.
    bool guarded(size_t j) const { return range[j] <= repair::kTinyRange; }
    bool discrete(size_t j) const { return varTypes[j] == 1; }

    // The stored value of a gene of column j: rounded to a whole number,
    // halves away from zero, where the column is discrete.
    double finish(size_t j, double v) const { return repair::round_discrete(v, varTypes[j]); }
};

// The columns made for one call, owning their ranges.  lbs and ubs are the
// caller's private copies of FieldDR's first two rows (float64); the
// constructor widens lbs[j] and ubs[j] in place by 0.499999 where varTypes[j]
// is exactly 1 and takes range[j] = |ubs[j] - lbs[j]| of the widened bounds.
struct Columns : Cols {
    std::vector<double> ranges;

    Columns(double* lbs_, double* ubs_, const int32_t* varTypes_, size_t lind, const StopCheck& stop)
        : Cols{lbs_, ubs_, varTypes_, nullptr} {
        ranges.reserve(lind);
        // a column: its widening, its range written
        polled_blocks(lind, 4, stop, [&](Block b) {
            ranges.resize(b.hi);
            repair::widen(lbs + b.lo, ubs + b.lo, varTypes + b.lo, ranges.data() + b.lo, b.hi - b.lo);
        });
        range = ranges.data();
    }
    Columns(const Columns&) = delete;  // range points into ranges
    Columns& operator=(const Columns&) = delete;
};

// fix<R> over the columns.
template <int R>
inline double fix(const Cols& c, size_t j, double x, CRand& g) {
    return fix<R>(c.range, c.lbs, c.ubs, j, x, g);
}

// The guard, rule R and the rounding of one gene whose mutated value is v
// (the order of pertdiff and of the per-gene mutations after their step).
template <int R>
inline double repaired(const Cols& c, size_t j, double v, CRand& g) {
    return c.finish(j, c.guarded(j) ? c.lbs[j] : fix<R>(c, j, v, g));
}

}  // namespace pert
}  // namespace mvx
