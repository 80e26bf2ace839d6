// Kernels of the six small selection schemes pickamber, pickbirch,
// pickcedar, pickdune, pickelm and pickfern.  Each seeds the C library
// generator once with the call's seed and draws from it; each returns Nsel
// row indices of a population of Nind >= 1 rows.
//
// Proportional schemes (roulette, stochastic universal sampling, linear
// ranking) work on cumulative weights c[0..Nind): c[i] is the running sum of
// the weights of rows 0..i, so row i owns the interval [c[i-1], c[i]) of
// [0, total), total = c[Nind - 1].  Fitness weights are the fitness values
// divided by the largest one (the same shares, and no sum can overflow); an
// all-zero column weighs every row 1.
//
// Plain C++ over raw buffers, no Python.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/crand.hpp"
#include "common/fastmod.hpp"
#include "selection/kernels/pickarena.hpp"

namespace mvx {

// Cumulative fitness weights of finite, non-negative F[0..n).
inline std::vector<double> fitness_weights(const double* F, size_t n) {
    std::vector<double> c(n);
    const double top = *std::max_element(F, F + n);
    double run = 0.0;
    for (size_t i = 0; i < n; ++i) {
        run += top > 0.0 ? F[i] / top : 1.0;
        c[i] = run;
    }
    return c;
}

// Cumulative weights n, n - 1, ..., 1 (exact while n(n + 1)/2 < 2^53).
inline std::vector<double> rank_weights(size_t n) {
    std::vector<double> c(n);
    double run = 0.0;
    for (size_t r = 0; r < n; ++r) {
        run += static_cast<double>(n - r);
        c[r] = run;
    }
    return c;
}

// Roulette: per pick u = rand() * 2^-31, the first row whose running weight
// exceeds u * total (a row of weight 0 is never picked).  A guide table over
// n equal buckets of [0, total) narrows each search to the rows whose
// running weights fall into the target's bucket: with bucket(x) =
// min(n - 1, floor(x * n / total)) non-decreasing, every row before
// guide[b] (the first row with bucket(c) >= b) has c < target and the row
// guide[b + 1] has c > target, so the search gives upper_bound's row.
inline void roulette(const std::vector<double>& c, int32_t* out, size_t Nsel, int seed) {
    const size_t n = c.size(), last = n - 1;
    const double total = c.back(), per = static_cast<double>(n) / total;
    auto bucket = [&](double x) { return std::min(last, static_cast<size_t>(x * per)); };
    std::vector<size_t> guide(n + 1);
    for (size_t b = 0, i = 0; b <= n; ++b) {
        while (i < last && bucket(c[i]) < b) ++i;
        guide[b] = i;
    }
    CRand g(static_cast<uint32_t>(seed));
    for (size_t j = 0; j < Nsel; ++j) {
        const double target = g.uniform() * total;
        const size_t b = bucket(target);
        const auto lo = c.begin() + static_cast<std::ptrdiff_t>(guide[b]);
        const auto hi = c.begin() + static_cast<std::ptrdiff_t>(guide[b + 1]) + 1;
        const size_t i = static_cast<size_t>(std::upper_bound(lo, hi, target) - c.begin());
        out[j] = static_cast<int32_t>(std::min(i, last));
    }
}

// Stochastic universal sampling: one draw u, pointers (u + k) * total / Nsel
// for k = 0..Nsel-1; row i receives the pointers in its interval, so its
// count is floor(e) or ceil(e), e = Nsel * w_i / total.  Picks in row order.
// In units of total / Nsel the count of row i is ceil(C_i - u) -
// ceil(C_{i-1} - u), C_i = Nsel * c[i] / total, which telescopes to Nsel.
inline void universal(const std::vector<double>& c, int32_t* out, size_t Nsel, int seed) {
    CRand g(static_cast<uint32_t>(seed));
    const double u = g.uniform();
    const double total = c.back(), scale = static_cast<double>(Nsel);
    const size_t n = c.size();
    size_t done = 0;
    for (size_t i = 0; i < n && done < Nsel; ++i) {
        size_t upto = Nsel;
        if (i + 1 < n) {
            const double k = std::ceil(scale * (c[i] / total) - u);
            upto = k <= 0.0 ? 0 : std::min(Nsel, static_cast<size_t>(k));
        }
        for (; done < upto; ++done) out[done] = static_cast<int32_t>(i);
    }
}

// Uniform picks among the first h entries of `from` (the rows themselves
// when `from` is null): out[j] = from[rand() mod h].
inline void uniform_picks(const int32_t* from, uint32_t h, int32_t* out, size_t Nsel, int seed) {
    CRand g(static_cast<uint32_t>(seed));
    const Divisor d(h);
    for (size_t j = 0; j < Nsel; ++j) {
        const uint32_t r = d.mod(static_cast<uint32_t>(g.next()));
        out[j] = from ? from[r] : static_cast<int32_t>(r);
    }
}

// pickamber: roulette wheel over the fitness.
inline void _pickamber(const double* F, int32_t* out, int Nind, int Nsel, int seed) {
    roulette(fitness_weights(F, static_cast<size_t>(Nind)), out, static_cast<size_t>(Nsel), seed);
}

// pickbirch: stochastic universal sampling over the fitness.
inline void _pickbirch(const double* F, int32_t* out, int Nind, int Nsel, int seed) {
    universal(fitness_weights(F, static_cast<size_t>(Nind)), out, static_cast<size_t>(Nsel), seed);
}

// pickcedar: uniform random rows, fitness ignored.
inline void _pickcedar(int32_t* out, int Nind, int Nsel, int seed) {
    uniform_picks(nullptr, static_cast<uint32_t>(Nind), out, static_cast<size_t>(Nsel), seed);
}

// pickdune: truncation, uniform picks among the best ceil(Nind / 2) rows of
// `order` (the fitness order, fittest first).
inline void _pickdune(const int32_t* order, int32_t* out, int Nind, int Nsel, int seed) {
    const uint32_t h = static_cast<uint32_t>(Nind) / 2u + static_cast<uint32_t>(Nind) % 2u;
    uniform_picks(order, h, out, static_cast<size_t>(Nsel), seed);
}

// pickelm: plain tournaments of two entrants, no elitist step.
inline void _pickelm(const double* F, int32_t* out, int Nind, int Nsel, int seed) {
    tournaments(F, out, static_cast<size_t>(Nind), static_cast<size_t>(Nsel), 2, seed, false);
}

// pickfern: linear ranking, a roulette over the weights Nind, ..., 1 of the
// rows of `order` (the fitness order, fittest first).
inline void _pickfern(const int32_t* order, int32_t* out, int Nind, int Nsel, int seed) {
    const size_t m = static_cast<size_t>(Nsel);
    roulette(rank_weights(static_cast<size_t>(Nind)), out, m, seed);
    for (size_t j = 0; j < m; ++j) out[j] = order[out[j]];
}

}  // namespace mvx
