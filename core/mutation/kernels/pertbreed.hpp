// Breeder-GA mutation (pertbreed): every gene mutates with its probability
// pm[j] by a step of span[j] times a random sum of the gradation terms 1,
// 1/2, ..., 0.5^(G - 1) (G = Gradient[j]), up or down; then, mutated or not,
// it is repaired by FixType and rounded where discrete.
//
// The span of a column is its range |ub - lb| of the widened bounds times
// MutShrink[j].  It stands in for the range everywhere: a column whose span
// is at most 1e-15 takes its widened lower bound and draws nothing, and the
// cyclic, reciprocating and random repairs work modulo the span.
//
// The draws of one gene: u (it mutates when pm[j] > u); for a mutating gene
// G term draws r_k (term k is taken when 1/G > r_k) and the sign draw s
// (down when s < 0.5); then the draw of random repair for a value outside
// the bounds.  The step factor is the sum of the taken terms, or the
// smallest term 0.5^(G - 1) when none was taken (G = 0: no term, factor 2).
//
// Terms past the 1075th are 0.5^1075 and smaller, which are 0 in double:
// taking one adds nothing, so their draws are passed over in bulk
// (CRand::Skip) and a Gradient of 2^31 - 1 costs what one of 1,075 does.
//
// _checkG(values, n): 1 when one of the first n values is below 1.
//
// The genes are the pass of mutation/kernels/genewise.hpp, a mutating gene's
// step stated at the cost of the dearest column's draws.
//
// Plain C++ over raw buffers, no Python.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "common/crand.hpp"
#include "common/polled.hpp"
#include "common/vecchecks.hpp"
#include "mutation/kernels/genewise.hpp"

namespace mvx {

// The number of gradation terms that can change the sum: 0.5^1074 is the
// smallest double, 0.5^1075 rounds to 0.
constexpr int32_t kTermsThatCount = 1075;

// What a draw passed over in bulk weighs: a Skip applied is a thousand
// multiplications (made once per Gradient value, at its first use).
inline constexpr size_t kSkipSteps = 1024;

inline int _checkG(const int32_t* values, size_t n, const StopCheck& stop) {
    return any_element(values, n, [](int32_t v) { return v < 1; }, stop);
}

// lbs and ubs are widened in place.  Parallel false seeds once (also with no
// rows); true reseeds with randDelta + i right before row i.
inline void _pertbreed(const double* OldChrom, int Nind, int Lind, double* lbs, double* ubs, const int32_t* varTypes,
                       double* NewChrom, const double* pm, const double* MutShrink, const int32_t* Gradient,
                       int FixType, int randDelta, bool Parallel, const StopCheck& stop) {
    const size_t n = Nind > 0 ? static_cast<size_t>(Nind) : 0;
    const size_t L = Lind > 0 ? static_cast<size_t>(Lind) : 0;
    pert::Columns cols(lbs, ubs, varTypes, L, stop);
    // The span replaces the range, so the guard and the repair read it.
    std::vector<double> smallest, chance;
    smallest.reserve(L);
    chance.reserve(L);
    // A mutating gene's step: its counted terms' draws and the sign draw,
    // and a Skip where terms are passed over; the dearest column's.
    size_t step_cost = 0;
    // a column: its span, its smallest term and a division
    polled_units(L, 8, stop, [&](size_t j) {
        const int32_t G = Gradient[j];
        cols.range[j] *= MutShrink[j];
        smallest.push_back(std::ldexp(1.0, 1 - G));      // 0.5^(G - 1), exact
        chance.push_back(1.0 / static_cast<double>(G));  // G = 0: +inf
        const size_t terms = static_cast<size_t>(G < 0 ? 0 : G < kTermsThatCount ? G : kTermsThatCount);
        const size_t cost = (terms + 1) * pert::kDrawSteps + (G > kTermsThatCount ? kSkipSteps : 0);
        if (cost > step_cost) step_cost = cost;
    });
    std::map<int32_t, CRand::Skip> rest;  // by Gradient, made at first use: the draws of the terms that add 0
    pert::mutate_rows<pert::Order::StepThenRepair>(
        OldChrom, NewChrom, n, L, cols, pm, FixType, randDelta, Parallel, stop, step_cost,
        [span = cols.range, smallest = smallest.data(), chance = chance.data(), Gradient,
         rest = &rest](CRand& g, pert::NoRowState&, size_t j, double, double v) {
            const int32_t G = Gradient[j];
            const int32_t counted = G < kTermsThatCount ? G : kTermsThatCount;
            double sum = 0.0, term = 1.0;  // term k is 0.5^k, halved exactly
            for (int32_t k = 0; k < counted; ++k, term *= 0.5)
                if (chance[j] > g.uniform()) sum += term;
            if (G > counted)
                g.skip(rest->try_emplace(G, static_cast<uint64_t>(G) - static_cast<uint64_t>(counted)).first->second);
            double d = smallest[j] > sum ? smallest[j] : sum;
            if (g.uniform() < 0.5) d = -d;
            return v + span[j] * d;
        });
}

}  // namespace mvx
