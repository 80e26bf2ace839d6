// _pairmetric: distances between the rows of two float64 matrices.
//
// Entry (i, j) of C relates row i of A to row j of B: the Euclidean distance
// sqrt(sum_k (A[i][k] - B[j][k])^2) or the city-block distance
// sum_k |A[i][k] - B[j][k]|, each sum from 0.0 in column order.  The self
// variants take B = A, compute the pairs j >= i only (the diagonal included)
// and write each value to (i, j) and (j, i); the square and the absolute
// value of a difference do not depend on its sign, so the result is exactly
// symmetric and equal to the two-matrix result.
//
// The cosine metrics normalise rows with _matrix_normalize (here
// _pairmetric_cos_normalize) and finish "cosine" with num_sub_matrix
// (_matcore's m_num_sub, x = 1.0).
//
// Modes 0 and 1 run the same serial loop; any other mode, and a row count of
// 0 or less, write nothing.  A column count of 0 or less gives 0.0 sums.
// The distance kernels are polled loops (common/polled.hpp): a term (a
// difference, its square or absolute value, added) is a step, and a row of A
// meeting a chunk of rows of B costs a term per column and row of B, however
// wide the rows are (two matrices of modest size make billions of pairs).
//
// Plain C++ over raw buffers, no Python.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/matcore.hpp"
#include "common/matnorm.hpp"
#include "common/polled.hpp"
#include "common/stopcheck.hpp"

namespace mvx {

namespace pairmetric {

// Rows of B are handled kTile at a time: their columns are packed side by
// side, so one row of A meets all of them in one pass over its columns, each
// sum still running over the columns in order.
inline constexpr size_t kTile = 4;

struct Euclidean {
    static double term(double d) { return d * d; }
    static void finish(const double* s, double* v) {
#if defined(__SSE2__)
        _mm_storeu_pd(v, _mm_sqrt_pd(_mm_loadu_pd(s)));
        _mm_storeu_pd(v + 2, _mm_sqrt_pd(_mm_loadu_pd(s + 2)));
#else
        for (size_t t = 0; t < kTile; ++t) v[t] = std::sqrt(s[t]);
#endif
    }
};
struct CityBlock {
    static double term(double d) { return std::fabs(d); }
    static void finish(const double* s, double* v) {
        for (size_t t = 0; t < kTile; ++t) v[t] = s[t];
    }
};

// The terms of row a of A against a packed tile p over columns [k0, k1),
// added into the tile's sums s.
template <class Metric>
inline void add_terms(const double* a, const double* p, size_t k0, size_t k1, double* s) {
    p += k0 * kTile;
    for (size_t k = k0; k < k1; ++k, p += kTile) {
        const double x = a[k];
        for (size_t t = 0; t < kTile; ++t) s[t] += Metric::term(x - p[t]);
    }
}

// C(j, i) = C(i, j) for every j > i, in squares of b x b; a stripe of b rows
// is a unit of at most b n steps.
inline void mirror_upper(double* C, size_t n, const StopCheck& stop) {
    constexpr size_t b = 32;
    polled_units((n + b - 1) / b, b * n, stop, [C, n](size_t stripe) {
        const size_t i0 = stripe * b, i1 = std::min(i0 + b, n);
        for (size_t j0 = i0; j0 < n; j0 += b) {
            const size_t j1 = std::min(j0 + b, n);
            for (size_t i = i0; i < i1; ++i)
                for (size_t j = std::max(j0, i + 1); j < j1; ++j) C[j * n + i] = C[i * n + j];
        }
    });
}

// Self: B is A; the pairs j >= i are computed and then mirrored.
template <class Metric, bool Self>
inline void distances(const double* A, const double* B, double* C, int row_a, int row_b, int cols, int mode,
                      const StopCheck& stop) {
    if (mode != 0 && mode != 1) return;
    if (row_a <= 0 || row_b <= 0) return;
    const size_t ra = static_cast<size_t>(row_a), rb = static_cast<size_t>(row_b);
    const size_t m = cols > 0 ? static_cast<size_t>(cols) : 0;
    // Rows of B packed per chunk: about 64 KiB of scratch.
    const size_t chunk = std::max<size_t>(1, 2048 / std::max<size_t>(m, 1)) * kTile;
    std::vector<double> scratch = polled_fill(std::min(chunk, rb + kTile) * std::max<size_t>(m, 1), 0.0, stop);
    double* const packed = scratch.data();
    // A chunk: its rows of B packed, then met by each row of A, a tile of B
    // being a term per column and row of it, besides its finish.
    const size_t tiles_max = chunk / kTile;
    polled_units((rb + chunk - 1) / chunk, tiles_max * kTile * (m + ra * (m + 1)), stop, [=](size_t c0) {
        const size_t b0 = c0 * chunk, b1 = std::min(b0 + chunk, rb);
        const size_t tiles = (b1 - b0 + kTile - 1) / kTile;
        polled_rows(Rows{tiles, m, kTile}, stop, [=](size_t q, size_t from, size_t to) {
            for (size_t k = from; k < to; ++k)
                for (size_t t = 0; t < kTile; ++t) {
                    const size_t j = b0 + q * kTile + t;
                    packed[(q * m + k) * kTile + t] = j < b1 ? B[j * m + k] : 0.0;
                }
        });
        // Row i of A meets the tiles q >= first(i): all of them, or under Self
        // those holding a j >= i; tile q writes the entries j0 + [from, to)
        // of its rows j0 = b0 + q kTile, ...
        auto first = [=](size_t i) { return Self && i > b0 ? (i - b0) / kTile : 0; };
        // ... their Euclidean or city-block distances to row a of A.
        auto put = [=](const double* s, double* c, size_t i, size_t q) {
            const size_t j0 = b0 + q * kTile;
            const size_t from = Self && i > j0 ? i - j0 : 0, to = std::min(kTile, b1 - j0);
            double v[kTile];
            Metric::finish(s, v);
            if (to - from == kTile) std::copy(v, v + kTile, c + j0);  // a whole tile: a copy of fixed size
            else std::copy(v + from, v + to, c + j0 + from);
        };
        double cut[kTile];  // the sums of a tile cut between pieces of a row
        polled_rows_split(
            Rows{Self ? b1 : ra, tiles * m, kTile, tiles * kTile}, stop,
            [=](size_t i) {
                const double* a = A + i * m;
                for (size_t q = first(i); q < tiles; ++q) {
                    double s[kTile] = {};
                    add_terms<Metric>(a, packed + q * m * kTile, 0, m, s);
                    put(s, C + i * rb, i, q);
                }
            },
            [=, &cut](size_t i, size_t from, size_t to) {
                const double* a = A + i * m;
                for (size_t x = std::max(from, first(i) * m); x < to;) {
                    const size_t q = x / m, k0 = x % m, k1 = std::min(m, k0 + (to - x));
                    double s[kTile];
                    for (size_t t = 0; t < kTile; ++t) s[t] = k0 == 0 ? 0.0 : cut[t];
                    add_terms<Metric>(a, packed + q * m * kTile, k0, k1, s);
                    if (k1 == m) put(s, C + i * rb, i, q);
                    else std::copy(s, s + kTile, cut);
                    x += k1 - k0;
                }
            });
    });
    if (Self) mirror_upper(C, rb, stop);
}

}  // namespace pairmetric

inline void _pairmetric_eu(const double* A, const double* B, double* C, int row_a, int row_b, int cols, int mode,
                           const StopCheck& stop) {
    pairmetric::distances<pairmetric::Euclidean, false>(A, B, C, row_a, row_b, cols, mode, stop);
}
inline void _pairmetric_eu_self(const double* A, double* C, int rows, int cols, int mode, const StopCheck& stop) {
    pairmetric::distances<pairmetric::Euclidean, true>(A, A, C, rows, rows, cols, mode, stop);
}
inline void _pairmetric_ci(const double* A, const double* B, double* C, int row_a, int row_b, int cols, int mode,
                           const StopCheck& stop) {
    pairmetric::distances<pairmetric::CityBlock, false>(A, B, C, row_a, row_b, cols, mode, stop);
}
inline void _pairmetric_ci_self(const double* A, double* C, int rows, int cols, int mode, const StopCheck& stop) {
    pairmetric::distances<pairmetric::CityBlock, true>(A, A, C, rows, rows, cols, mode, stop);
}

// The shared routines under this module's names.
inline constexpr auto* _pairmetric_cos_normalize = &_matrix_normalize;
inline constexpr auto* num_sub_matrix = &m_num_sub;

}  // namespace mvx
