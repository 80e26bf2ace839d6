// Rank-based fitness kernels: positions by a stable sort, tie groups, and
// the fitness of each sorted position under linear or non-linear ranking.
//
// Every pass over the rows goes through the polled loop (common/polled.hpp), a
// running float64 carried from block to block; the comments say what a unit
// costs in steps.
//
// Plain C++, no Python.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "common/polled.hpp"
#include "common/stopcheck.hpp"

namespace mvx {

namespace ranking_detail {

// An integer with the order of the float64 value -v: -0.0 and 0.0 map to one
// key, every NaN to the largest key (it sorts after every number).
inline uint64_t negated_key(double v) {
    double k = -v;
    if (k != k) return UINT64_MAX;
    if (k == 0.0) k = 0.0;
    uint64_t u;
    std::memcpy(&u, &k, sizeof u);
    return (u >> 63) ? ~u : (u | (UINT64_C(1) << 63));
}

struct RankItem {
    uint64_t key;
    size_t row;
};

// Items into ascending key order, equal keys in their present order.  Long
// lists by a least-significant-digit radix sort (8 bits a pass; a pass whose
// digit is the same for every item is skipped); short ones by comparison,
// rows being unique and ascending.  An item is 8 counts, then in every pass
// not skipped a move into one of 256 runs, a write far from the last one on
// a long list (caches and address translation missed: about 32 steps).
inline void stable_key_sort(std::vector<RankItem>& items, const StopCheck& stop) {
    const size_t n = items.size();
    if (n < 512) {
        std::sort(items.begin(), items.end(), [](const RankItem& a, const RankItem& b) {
            return a.key < b.key || (a.key == b.key && a.row < b.row);
        });
        return;
    }
    std::vector<size_t> count(8 * 256, 0);
    polled_units(n, 8, stop, [from = items.data(), all = count.data()](size_t k) {
        for (size_t d = 0; d < 8; ++d) ++all[d * 256 + ((from[k].key >> (8 * d)) & 255)];
    });
    std::vector<RankItem> spare = polled_fill(n, RankItem{0, 0}, stop);
    for (size_t d = 0; d < 8; ++d) {
        size_t* c = count.data() + d * 256;
        if (c[(items[0].key >> (8 * d)) & 255] == n) continue;
        size_t at = 0;
        for (size_t b = 0; b < 256; ++b) {
            const size_t k = c[b];
            c[b] = at;
            at += k;
        }
        polled_units(n, 32, stop, [from = items.data(), to = spare.data(), c, d](size_t k) {
            to[c[(from[k].key >> (8 * d)) & 255]++] = from[k];
        });
        items.swap(spare);
    }
}

}  // namespace ranking_detail

// first[i] = the lowest sorted position of the tie group that holds row i.
// Rows are sorted by their negated value, ascending (worst first), equal
// values in row order; values equal as float64 share one group, and so do
// all NaNs.  A row's key is a step or two; a sorted position a comparison
// and a write at a random place.
inline void rank_tie_positions(const double* values, size_t N, size_t* first, const StopCheck& stop) {
    using ranking_detail::RankItem;
    std::vector<RankItem> items = polled_fill(N, RankItem{0, 0}, stop);
    polled_units(N, 2, stop, [values, to = items.data()](size_t i) {
        to[i] = RankItem{ranking_detail::negated_key(values[i]), i};
    });
    ranking_detail::stable_key_sort(items, stop);
    size_t lead = 0;
    polled_units(N, 16, stop, [sorted = items.data(), first, &lead](size_t p) {
        if (p == 0 || sorted[p].key != sorted[p - 1].key) lead = p;
        first[sorted[p].row] = lead;
    });
}

// Linear ranking: RFun[k] = (2 - SP) + (2 (SP - 1) k) / (N - 1), a product,
// a quotient and a sum.
inline void linear_rfun(size_t N, double SP, double* RFun, const StopCheck& stop) {
    const double low = 2 - SP, step = 2 * (SP - 1), span = static_cast<double>(N) - 1;
    polled_units(N, 4, stop,
                 [RFun, low, step, span](size_t k) { RFun[k] = low + (step * static_cast<double>(k)) / span; });
}

// The positive root r of (SP - N) x^(N-1) + SP x^(N-2) + ... + SP x + SP, for
// 1 <= SP <= N - 2; r >= 1, exactly 1 when SP is 1.  Found as r = 1 / y with
// y the root in (0, 1] of g(y) = SP (y + y^2 + ... + y^(N-1)) - (N - SP),
// increasing and convex there, by Newton steps kept inside a bracket
// (bisection where a step would leave it or shrink it too slowly).  An
// evaluation is a Horner step per power, two products and two sums.
inline double nonlinear_root(size_t N, double SP, const StopCheck& stop) {
    const double c = static_cast<double>(N) - SP;
    struct Horner {
        double p, dp;  // y + ... + y^(N-1) and its derivative
    };
    auto eval = [&](double y, double& g, double& dg) {
        Horner h{0.0, 0.0};
        h = polled_fold(N > 1 ? N - 1 : 0, 4, stop, std::move(h), [y](Horner& s, size_t) {
            s.dp = s.dp * y + s.p;
            s.p = s.p * y + 1.0;
        });
        const double dp = h.dp * y + h.p, p = h.p * y;
        g = SP * p - c;
        dg = SP * dp;
    };
    double g, dg;
    double y = 1.0;
    eval(y, g, dg);
    if (!(g > 0.0)) return 1.0;  // g(1) = N (SP - 1)
    double lo = 0.0, hi = 1.0, dx = hi - lo, dxold = dx;
    for (int it = 0; it < 400; ++it) {
        const double newton = y - g / dg;
        double next;
        if (!(newton > lo && newton < hi) || std::fabs(2.0 * g) > std::fabs(dxold * dg)) {
            dxold = dx;
            dx = 0.5 * (hi - lo);
            next = lo + dx;
        } else {
            dxold = dx;
            dx = y - newton;
            next = newton;
        }
        if (next == y || next <= lo || next >= hi) break;
        y = next;
        eval(y, g, dg);
        if (g == 0.0) break;
        if (g < 0.0) lo = y;
        else hi = y;
    }
    return 1.0 / y;
}

// Non-linear ranking: RFun[k] = r^k, then scaled to sum to N.  r^k is
// r^(64 q) r^m (k = 64 q + m), two powers taken once each, so every value is
// within two roundings of the exact power.  A group of 64 is a power (about
// 64 steps) and 64 products summed; the scaling a quotient and a product.
inline void nonlinear_rfun(size_t N, double r, double* RFun, const StopCheck& stop) {
    double low[64];
    for (size_t m = 0; m < 64 && m < N; ++m) low[m] = std::pow(r, static_cast<double>(m));
    double sum = 0.0;
    sum = polled_fold((N + 63) / 64, 64 + 2 * 64, stop, sum, [lows = &low[0], r, N, RFun](double& s, size_t q) {
        const double high = std::pow(r, static_cast<double>(q * 64));
        for (size_t m = 0; m < 64 && q * 64 + m < N; ++m) {
            const double v = high * lows[m];
            RFun[q * 64 + m] = v;
            s += v;
        }
    });
    const double n = static_cast<double>(N);
    polled_units(N, 4, stop, [RFun, sum, n](size_t k) { RFun[k] = RFun[k] / sum * n; });
}

// FitnV[i] = RFun[first[i]], a read at a random place.
template <typename T>
inline void gather_rfun(const T* RFun, const size_t* first, size_t N, T* FitnV, const StopCheck& stop) {
    polled_units(N, 16, stop, [RFun, first, FitnV](size_t i) { FitnV[i] = RFun[first[i]]; });
}

}  // namespace mvx
