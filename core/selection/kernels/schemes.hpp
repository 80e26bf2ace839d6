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
// Every loop goes through the polled loop (common/polled.hpp), which polls the stop
// check between its blocks; the comments say what a unit of each costs in
// steps (a draw is about 4).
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

// Cumulative fitness weights of finite, non-negative F[0..n): the largest
// weight top, then c[i] = the running sum of F[i] / top (of ones when top is
// 0).  A row of either pass is a comparison, or a quotient and a sum.
inline std::vector<double> fitness_weights(const double* F, size_t n, const StopCheck& stop) {
    double top = F[0];
    top = polled_fold(n, 1, stop, top, [F](double& t, size_t i) {
        if (t < F[i]) t = F[i];
    });
    std::vector<double> c = polled_fill(n, 0.0, stop);
    double run = 0.0;
    run = polled_fold(n, 4, stop, run, [F, w = c.data(), top](double& run, size_t i) {
        run += top > 0.0 ? F[i] / top : 1.0;
        w[i] = run;
    });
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

// Cumulative weights n, n - 1, ..., 1 (exact while n(n + 1)/2 < 2^53): a sum
// a row.
inline std::vector<double> rank_weights(size_t n, const StopCheck& stop) {
    std::vector<double> c = polled_fill(n, 0.0, stop);
    double run = 0.0;
    run = polled_fold(n, 1, stop, run, [n, w = c.data()](double& run, size_t r) {
        run += static_cast<double>(n - r);
        w[r] = run;
    });
    return c;
}

// Roulette: per pick u = rand() * 2^-31, the first row whose running weight
// exceeds u * total (a row of weight 0 is never picked).  A guide table over
// n equal buckets of [0, total) narrows each search to the rows whose
// running weights fall into the target's bucket: with bucket(x) =
// min(n - 1, floor(x * n / total)) non-decreasing, every row before
// guide[b] (the first row with bucket(c) >= b) has c < target and the row
// guide[b + 1] has c > target, so the search gives upper_bound's row.
// A bucket of the guide costs its entry and, on average, one row passed
// over; a pick a draw and a search of a few reads at random places.
inline void roulette(const std::vector<double>& c, int32_t* out, size_t Nsel, int seed, const StopCheck& stop) {
    const size_t n = c.size(), last = n - 1;
    const double total = c.back(), per = static_cast<double>(n) / total;
    const auto bucket = [last, per](double x) { return std::min(last, static_cast<size_t>(x * per)); };
    const double* w = c.data();
    std::vector<size_t> guide = polled_fill<size_t>(n + 1, 0, stop);
    size_t* gd = guide.data();
    size_t i = 0;
    polled_units(n + 1, 2, stop, [&](size_t b) {
        while (i < last && bucket(w[i]) < b) ++i;
        gd[b] = i;
    });
    CRand g(static_cast<uint32_t>(seed));
    // flattened: the search is inlined into the block's loop of picks
    g = polled_fold(
        Nsel, 64, stop, std::move(g), [w, gd, out, total, last, bucket](CRand& g, size_t j) __attribute__((flatten)) {
            const double target = g.uniform() * total;
            const size_t b = bucket(target);
            const size_t row = static_cast<size_t>(std::upper_bound(w + gd[b], w + gd[b + 1] + 1, target) - w);
            out[j] = static_cast<int32_t>(std::min(row, last));
        });
}

// The roulette over equal weights: the first c[i] = i + 1 above the target
// is row floor(target).  A pick is a draw and a product.
inline void roulette(const EqualWeights& c, int32_t* out, size_t Nsel, int seed, const StopCheck& stop) {
    const size_t last = c.n - 1;
    const double total = c.back();
    CRand g(static_cast<uint32_t>(seed));
    g = polled_fold(Nsel, 4, stop, std::move(g), [out, total, last](CRand& g, size_t j) {
        out[j] = static_cast<int32_t>(std::min(static_cast<size_t>(g.uniform() * total), last));
    });
}

// Stochastic universal sampling: one draw u, pointers (u + k) * total / Nsel
// for k = 0..Nsel-1; row i receives the pointers in its interval, so its
// count is floor(e) or ceil(e), e = Nsel * w_i / total.  Picks in row order.
// In units of total / Nsel the count of row i is ceil(C_i - u) -
// ceil(C_{i-1} - u), C_i = Nsel * c[i] / total, which telescopes to Nsel.
// upto(i), the pointers below row i's end, never decreases with i, so rows
// that take no pointer are passed over by a galloping search for the first
// row past the pointers written: a few rows per pointer, not every row.  A
// pointer is written, and on average a row or two looked at (upto(): a read
// at a distance, a quotient, a product and a ceiling).
template <typename Cumulative>
inline void universal(const Cumulative& c, int32_t* out, size_t Nsel, int seed, const StopCheck& stop) {
    CRand g(static_cast<uint32_t>(seed));
    const double u = g.uniform();
    const double total = c.back(), scale = static_cast<double>(Nsel);
    const size_t n = c.size();
    const auto upto = [&c, u, total, scale, n, Nsel](size_t i) -> size_t {
        if (i + 1 >= n) return Nsel;
        const double k = std::ceil(scale * (c[i] / total) - u);
        return k <= 0.0 ? 0 : std::min(Nsel, static_cast<size_t>(k));
    };
    // the row whose pointers are being written, and the pointers below its end
    struct Sweep {
        size_t row, to;
    } sweep{~size_t(0), 0};
    sweep = polled_fold_blocks(Nsel, 32, stop, std::move(sweep), [out, n, upto](Sweep& s, Block b) {
        for (size_t done = b.lo; done < b.hi;) {
            if (done == s.to) {  // the next row that takes a pointer
                size_t i = s.row + 1, to = upto(i);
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
                s = Sweep{i, to};
            }
            for (const size_t end = std::min(s.to, b.hi); done < end; ++done) out[done] = static_cast<int32_t>(s.row);
        }
    });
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

// A row is a sum, and every kStride-th row an end kept.
inline RankSums rank_sums(size_t n, const StopCheck& stop) {
    RankSums c{n, {}, 0.0};
    c.ends.reserve(n / RankSums::kStride);
    c.total = polled_fold(n, 1, stop, c.total, [n, &ends = c.ends](double& run, size_t r) {
        run += static_cast<double>(n - r);
        if ((r + 1) % RankSums::kStride == 0) ends.push_back(run);
    });
    return c;
}

// The roulette over such sums: the first block whose last sum exceeds the
// target holds upper_bound's row, found by making the block's sums again.
// A pick is a draw, a binary search over the ends (at most 2^25 of them: 25
// reads, each far from the last, about 64 steps) and up to kStride sums.
inline void roulette(const RankSums& c, int32_t* out, size_t Nsel, int seed, const StopCheck& stop) {
    const size_t n = c.n, last = n - 1, blocks = c.ends.size();
    const double* ends = c.ends.data();
    const double total = c.total;
    CRand g(static_cast<uint32_t>(seed));
    g = polled_fold(Nsel, 4 + 25 * 64 + 2 * RankSums::kStride, stop, std::move(g),
                    [ends, blocks, out, n, last, total](CRand& g, size_t j) {
                        const double target = g.uniform() * total;
                        const size_t b = static_cast<size_t>(std::upper_bound(ends, ends + blocks, target) - ends);
                        size_t r = b * RankSums::kStride;
                        double run = b > 0 ? ends[b - 1] : 0.0;
                        for (; r < n; ++r) {
                            run += static_cast<double>(n - r);
                            if (run > target) break;
                        }
                        out[j] = static_cast<int32_t>(std::min(r, last));
                    });
}

// Uniform picks among the first h entries of `from` (the rows themselves
// when `from` is null): out[j] = from[rand() mod h].  A pick is a draw, a
// remainder and a read of `from` at a random place.
inline void uniform_picks(const int32_t* from, uint32_t h, int32_t* out, size_t Nsel, int seed, const StopCheck& stop) {
    CRand g(static_cast<uint32_t>(seed));
    const Divisor d(h);
    g = polled_fold(Nsel, from ? 24 : 8, stop, std::move(g), [from, d, out](CRand& g, size_t j) {
        const uint32_t r = d.mod(static_cast<uint32_t>(g.next()));
        out[j] = from ? from[r] : static_cast<int32_t>(r);
    });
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
    if (n <= (size_t(1) << 24)) roulette(rank_weights(n, stop), out, m, seed, stop);
    else roulette(rank_sums(n, stop), out, m, seed, stop);
    if (order == nullptr) return;
    // a read at a random place of the order
    polled_units(m, 16, stop, [order, out](size_t j) { out[j] = order[out[j]]; });
}

}  // namespace mvx
