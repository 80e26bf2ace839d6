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
// A null fitness pointer stands for a population of equally fit rows (an int
// FitnV_N), a null order for the rows in their own order: the schemes then
// read no column, with the same draws and picks as over a column of ones.
// The loops poll the stop check (common/stopcheck.hpp).
//
// Plain C++ over raw buffers, no Python.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "common/crand.hpp"
#include "common/fastmod.hpp"
#include "common/polled.hpp"
#include "common/stopcheck.hpp"
#include "selection/kernels/pickarena.hpp"

namespace mvx {

// The largest of F[lo..hi), and c[i] = run += F[i] / top (or + 1 when top
// is 0) for i in [lo, hi), the sum at hi returned.  Out of line: a float64
// that lives across a poll is kept in memory (no vector register survives a
// call), and so would the running value if these loops sat in the polled one.
[[gnu::noinline]] inline double largest_weight(const double* F, size_t lo, size_t hi) {
    return *std::max_element(F + lo, F + hi);
}
[[gnu::noinline]] inline double cumulate_weights(const double* F, double* c, size_t lo, size_t hi, double run,
                                                 double top) {
    for (size_t i = lo; i < hi; ++i) {
        run += top > 0.0 ? F[i] / top : 1.0;
        c[i] = run;
    }
    return run;
}

// Cumulative fitness weights of finite, non-negative F[0..n), polled
// between blocks.
inline std::vector<double> fitness_weights(const double* F, size_t n, const StopCheck& stop) {
    double top = F[0];  // the largest weight
    for (const auto [lo, hi] : blocks(n, stop)) {
        const double m = largest_weight(F, lo, hi);
        if (top < m) top = m;
    }
    std::vector<double> c = polled_fill(n, 0.0, stop);
    double run = 0.0;
    for (const auto [lo, hi] : blocks(n, stop)) run = cumulate_weights(F, c.data(), lo, hi, run, top);
    return c;
}

// The cumulative weights of n equally fit rows, c[i] = i + 1, without a
// table: what fitness_weights gives for a column of ones (every weight is
// exactly 1.0 and every running sum a whole number below 2^53).
struct EqualWeights {
    size_t n;
    size_t size() const { return n; }
    double operator[](size_t i) const { return static_cast<double>(i + 1); }
    double back() const { return static_cast<double>(n); }
};

// Cumulative weights n, n - 1, ..., 1 (exact while n(n + 1)/2 < 2^53); up
// to 2^24 rows (about 20 ms), not polled.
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
inline void roulette(const std::vector<double>& c, int32_t* out, size_t Nsel, int seed, const StopCheck& stop) {
    const size_t n = c.size(), last = n - 1;
    const double total = c.back(), per = static_cast<double>(n) / total;
    auto bucket = [&](double x) { return std::min(last, static_cast<size_t>(x * per)); };
    std::vector<size_t> guide = polled_fill<size_t>(n + 1, 0, stop);
    size_t i = 0;
    for (const auto [lo, hi] : blocks(n + 1, stop)) {
        for (size_t b = lo; b < hi; ++b) {
            while (i < last && bucket(c[i]) < b) ++i;
            guide[b] = i;
        }
    }
    CRand seeded(static_cast<uint32_t>(seed));
    for (const auto [lo, hi] : blocks(Nsel, stop)) {
        CRand g = std::move(seeded);  // a generator of the block's own (see tournaments)
        for (size_t j = lo; j < hi; ++j) {
            const double target = g.uniform() * total;
            const size_t b = bucket(target);
            const auto from = c.begin() + static_cast<std::ptrdiff_t>(guide[b]);
            const auto to = c.begin() + static_cast<std::ptrdiff_t>(guide[b + 1]) + 1;
            const size_t row = static_cast<size_t>(std::upper_bound(from, to, target) - c.begin());
            out[j] = static_cast<int32_t>(std::min(row, last));
        }
        seeded = std::move(g);
    }
}

// The roulette over equal weights: the first c[i] = i + 1 above the target
// is row floor(target).
inline void roulette(const EqualWeights& c, int32_t* out, size_t Nsel, int seed, const StopCheck& stop) {
    const size_t last = c.n - 1;
    const double total = c.back();
    CRand seeded(static_cast<uint32_t>(seed));
    for (const auto [lo, hi] : blocks(Nsel, stop)) {
        CRand g = std::move(seeded);  // a generator of the block's own (see tournaments)
        for (size_t j = lo; j < hi; ++j)
            out[j] = static_cast<int32_t>(std::min(static_cast<size_t>(g.uniform() * total), last));
        seeded = std::move(g);
    }
}

// Stochastic universal sampling: one draw u, pointers (u + k) * total / Nsel
// for k = 0..Nsel-1; row i receives the pointers in its interval, so its
// count is floor(e) or ceil(e), e = Nsel * w_i / total.  Picks in row order.
// In units of total / Nsel the count of row i is ceil(C_i - u) -
// ceil(C_{i-1} - u), C_i = Nsel * c[i] / total, which telescopes to Nsel.
// upto(i), the pointers below row i's end, never decreases with i, so rows
// that take no pointer are passed over by a galloping search for the first
// row past the pointers written: a few rows per pointer, not every row.
template <typename Cumulative>
inline void universal(const Cumulative& c, int32_t* out, size_t Nsel, int seed, const StopCheck& stop) {
    CRand g(static_cast<uint32_t>(seed));
    const double u = g.uniform();
    const double total = c.back(), scale = static_cast<double>(Nsel);
    const size_t n = c.size();
    auto upto = [&](size_t i) -> size_t {
        if (i + 1 >= n) return Nsel;
        const double k = std::ceil(scale * (c[i] / total) - u);
        return k <= 0.0 ? 0 : std::min(Nsel, static_cast<size_t>(k));
    };
    size_t done = 0, visits = 0;
    for (size_t i = 0; done < Nsel; ++i) {
        stop.at(++visits);
        size_t to = upto(i);
        if (to <= done) {  // upto(n - 1) = Nsel > done ends the search
            size_t lo = i, hi = i;
            for (size_t step = 1;; step *= 2) {
                hi = std::min(n - 1, lo + step);
                if ((to = upto(hi)) > done) break;
                lo = hi;
            }
            while (hi - lo > 1) {
                const size_t mid = lo + (hi - lo) / 2, t = upto(mid);
                if (t > done) {
                    hi = mid;
                    to = t;
                } else {
                    lo = mid;
                }
            }
            i = hi;
        }
        while (to - done > StopCheck::kEvery) {  // a row may take many pointers: polled as it fills
            std::fill(out + done, out + done + StopCheck::kEvery, static_cast<int32_t>(i));
            done += StopCheck::kEvery;
            stop.poll();
        }
        for (; done < to; ++done) out[done] = static_cast<int32_t>(i);
    }
}

// The rank weights of a large population as every kStride-th running sum of
// rank_weights (in kStride times less memory): the sums inside a block are
// made again from the one before it, by the same additions in the same
// order, so every value is rank_weights' own, rounding included.
struct RankSums {
    static constexpr size_t kStride = 64;
    size_t n;
    std::vector<double> ends;  // ends[b]: the running sum at row (b + 1) * kStride - 1
    double total;
};

inline RankSums rank_sums(size_t n, const StopCheck& stop) {
    RankSums c{n, {}, 0.0};
    c.ends.reserve(n / RankSums::kStride);
    double run = 0.0;
    for (const auto [lo, hi] : blocks(n, stop)) {
        for (size_t r = lo; r < hi; ++r) {
            run += static_cast<double>(n - r);
            if ((r + 1) % RankSums::kStride == 0) c.ends.push_back(run);
        }
    }
    c.total = run;
    return c;
}

// The roulette over such sums: the first block whose last sum exceeds the
// target holds upper_bound's row, found by making the block's sums again.
// A pick takes up to kStride additions after a search over the ends (each
// of its steps a read far from the last): polled every kEvery / (2 kStride)
// picks.
inline void roulette(const RankSums& c, int32_t* out, size_t Nsel, int seed, const StopCheck& stop) {
    const size_t last = c.n - 1;
    CRand seeded(static_cast<uint32_t>(seed));
    for (const auto [lo, hi] : blocks(Nsel, stop, StopCheck::kEvery / (2 * RankSums::kStride))) {
        CRand g = std::move(seeded);  // a generator of the block's own (see tournaments)
        for (size_t j = lo; j < hi; ++j) {
            const double target = g.uniform() * c.total;
            const size_t b = static_cast<size_t>(std::upper_bound(c.ends.begin(), c.ends.end(), target) -
                                                 c.ends.begin());
            size_t r = b * RankSums::kStride;
            double run = b > 0 ? c.ends[b - 1] : 0.0;
            for (; r < c.n; ++r) {
                run += static_cast<double>(c.n - r);
                if (run > target) break;
            }
            out[j] = static_cast<int32_t>(std::min(r, last));
        }
        seeded = std::move(g);
    }
}

// Uniform picks among the first h entries of `from` (the rows themselves
// when `from` is null): out[j] = from[rand() mod h].
inline void uniform_picks(const int32_t* from, uint32_t h, int32_t* out, size_t Nsel, int seed, const StopCheck& stop) {
    CRand seeded(static_cast<uint32_t>(seed));
    const Divisor d(h);
    for (const auto [lo, hi] : blocks(Nsel, stop)) {
        CRand g = std::move(seeded);  // a generator of the block's own (see tournaments)
        for (size_t j = lo; j < hi; ++j) {
            const uint32_t r = d.mod(static_cast<uint32_t>(g.next()));
            out[j] = from ? from[r] : static_cast<int32_t>(r);
        }
        seeded = std::move(g);
    }
}

// pick(c) over the cumulative fitness weights c of F[0..Nind), or over
// EqualWeights for a null F.
template <typename Pick>
inline void over_fitness(const double* F, int Nind, const StopCheck& stop, Pick&& pick) {
    const size_t n = static_cast<size_t>(Nind);
    if (F == nullptr) pick(EqualWeights{n});
    else pick(fitness_weights(F, n, stop));
}

// pickamber: roulette wheel over the fitness.
inline void _pickamber(const double* F, int32_t* out, int Nind, int Nsel, int seed, const StopCheck& stop) {
    over_fitness(F, Nind, stop, [&](const auto& c) { roulette(c, out, static_cast<size_t>(Nsel), seed, stop); });
}

// pickbirch: stochastic universal sampling over the fitness.
inline void _pickbirch(const double* F, int32_t* out, int Nind, int Nsel, int seed, const StopCheck& stop) {
    over_fitness(F, Nind, stop, [&](const auto& c) { universal(c, out, static_cast<size_t>(Nsel), seed, stop); });
}

// pickcedar: uniform random rows, fitness ignored.
inline void _pickcedar(int32_t* out, int Nind, int Nsel, int seed, const StopCheck& stop) {
    uniform_picks(nullptr, static_cast<uint32_t>(Nind), out, static_cast<size_t>(Nsel), seed, stop);
}

// pickdune: truncation, uniform picks among the best ceil(Nind / 2) rows of
// `order` (the fitness order, fittest first).
inline void _pickdune(const int32_t* order, int32_t* out, int Nind, int Nsel, int seed, const StopCheck& stop) {
    const uint32_t h = static_cast<uint32_t>(Nind) / 2u + static_cast<uint32_t>(Nind) % 2u;
    uniform_picks(order, h, out, static_cast<size_t>(Nsel), seed, stop);
}

// pickelm: plain tournaments of two entrants, no elitist step.
inline void _pickelm(const double* F, int32_t* out, int Nind, int Nsel, int seed, const StopCheck& stop) {
    const size_t n = static_cast<size_t>(Nind), m = static_cast<size_t>(Nsel);
    if (F == nullptr) tournaments(EqualFitness(), out, n, m, 2, seed, false, stop);
    else tournaments(F, out, n, m, 2, seed, false, stop);
}

// pickfern: linear ranking, a roulette over the weights Nind, ..., 1 of the
// rows of `order` (the fitness order, fittest first).
inline void _pickfern(const int32_t* order, int32_t* out, int Nind, int Nsel, int seed, const StopCheck& stop) {
    const size_t n = static_cast<size_t>(Nind), m = static_cast<size_t>(Nsel);
    // Up to 2^24 rows a full table with its guide (fastest); beyond, the
    // sums of every 64th row.
    if (n <= (size_t(1) << 24)) roulette(rank_weights(n), out, m, seed, stop);
    else roulette(rank_sums(n, stop), out, m, seed, stop);
    if (order == nullptr) return;
    for (const auto [lo, hi] : blocks(m, stop)) {
        for (size_t j = lo; j < hi; ++j) out[j] = order[out[j]];
    }
}

}  // namespace mvx
