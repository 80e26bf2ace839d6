// Small matrix routines over raw float64 buffers.
//
// A matrix is rows x cols values, row-major, element (i, j) at i * cols + j;
// a vector is n contiguous values.  Inputs are only read; the output of an
// element-wise routine may be its input buffer.  `par` carries the calling
// module's Parallel switch: 0 and 1 run the same serial loop, any other value
// writes nothing (m_sum then returns 0.0).  Nothing allocates; only
// shuffle_index touches the C library generator.
//
// Plain C++, no Python.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "common/crand.hpp"
#include "common/stopcheck.hpp"

namespace mvx {

namespace matcore {

inline bool par_ok(int par) { return par == 0 || par == 1; }

inline size_t count(int n) { return n > 0 ? static_cast<size_t>(n) : 0; }

// C(i, j) = op(k, i, j), k = i * cols + j, in row-major order; nothing for an
// empty matrix or an unknown par.
template <class Op>
inline void each(double* C, int rows, int cols, int par, Op op) {
    if (!par_ok(par) || rows < 1 || cols < 1) return;
    const size_t r = static_cast<size_t>(rows), c = static_cast<size_t>(cols);
    for (size_t i = 0; i < r; ++i) {
        double* out = C + i * c;
        for (size_t j = 0; j < c; ++j) out[j] = op(i * c + j, i, j);
    }
}

// Sums of term(x) along an axis, each from 0.0 in ascending order, then
// finish(sum): axis 0 one per column, axis 1 one per row.
template <class Term, class Finish>
inline void sums(const double* A, int rows, int cols, int axis, double* out, int par, Term term, Finish finish) {
    if (!par_ok(par)) return;
    const size_t r = count(rows), c = count(cols);
    if (axis == 0) {
        for (size_t j = 0; j < c; ++j) out[j] = 0.0;
        for (size_t i = 0; i < r; ++i) {
            const double* a = A + i * c;
            for (size_t j = 0; j < c; ++j) out[j] += term(a[j]);
        }
        for (size_t j = 0; j < c; ++j) out[j] = finish(out[j]);
    } else if (axis == 1) {
        for (size_t i = 0; i < r; ++i) {
            const double* a = A + i * c;
            double s = 0.0;
            for (size_t j = 0; j < c; ++j) s += term(a[j]);
            out[i] = finish(s);
        }
    }
}

struct Less {
    bool operator()(double a, double b) const { return a < b; }
};
struct Greater {
    bool operator()(double a, double b) const { return a > b; }
};

// The reduced value itself is the result (minimum, maximum).
struct KeepValue {
    double* out;
    void set(size_t k, double v, size_t) const { out[k] = v; }
    void none(size_t) const {}
    template <class Rows>
    double best(size_t k, Rows) const {
        return out[k];
    }
};

// The position of the reduced value is the result (argmin).
struct KeepPos {
    int* idx;
    void set(size_t k, double, size_t pos) const { idx[k] = static_cast<int>(pos); }
    void none(size_t k) const { idx[k] = 0; }
    template <class Rows>
    double best(size_t k, Rows row) const {
        return row(static_cast<size_t>(idx[k]))[k];
    }
};

// Position of the running best of a left-to-right scan over n >= 1 values:
// start with a[0], take a later a[j] only when better(a[j], best).  That is
// the first position holding the best value (a NaN wins only at position 0).
// Four independent lanes, merged by value and then by the lower position.
template <class Better>
inline size_t first_best(const double* a, size_t n) {
    const Better better{};
    double b[4] = {a[0], a[0], a[0], a[0]};
    size_t p[4] = {0, 0, 0, 0};
    size_t j = 1;
    for (; j + 4 <= n; j += 4)
        for (size_t l = 0; l < 4; ++l)
            if (better(a[j + l], b[l])) {
                b[l] = a[j + l];
                p[l] = j + l;
            }
    for (; j < n; ++j)
        if (better(a[j], b[0])) {
            b[0] = a[j];
            p[0] = j;
        }
    for (size_t l = 1; l < 4; ++l)
        if (better(b[l], b[0]) || (b[l] == b[0] && p[l] < p[0])) {
            b[0] = b[l];
            p[0] = p[l];
        }
    return p[0];
}

// Reduction along an axis: the running best starts with the first element and
// is replaced only by a later element for which better(later, best) holds.
// row(i) gives a pointer to row i.  An empty reduced dimension writes only
// what keep.none writes.
template <class Better, class Rows, class Keep>
inline void reduce(Rows row, int rows, int cols, int axis, int par, Keep keep) {
    if (!par_ok(par)) return;
    const Better better{};
    const size_t r = count(rows), c = count(cols);
    if (axis == 1) {
        for (size_t i = 0; i < r; ++i) {
            if (c == 0) {
                keep.none(i);
                continue;
            }
            const double* a = row(i);
            const size_t at = first_best<Better>(a, c);
            keep.set(i, a[at], at);
        }
    } else if (axis == 0) {
        if (r == 0) {
            for (size_t j = 0; j < c; ++j) keep.none(j);
            return;
        }
        const double* a = row(0);
        for (size_t j = 0; j < c; ++j) keep.set(j, a[j], 0);
        for (size_t i = 1; i < r; ++i) {
            a = row(i);
            for (size_t j = 0; j < c; ++j)
                if (better(a[j], keep.best(j, row))) keep.set(j, a[j], i);
        }
    }
}

// Rows of a contiguous matrix.
struct Dense {
    const double* A;
    size_t cols;
    const double* operator()(size_t i) const { return A + i * cols; }
};

// Rows given by an array of row pointers.
struct Pointers {
    const double* const* P;
    const double* operator()(size_t i) const { return P[i]; }
};

}  // namespace matcore

// C = A + B, element-wise.
inline void m_add(const double* A, const double* B, double* C, int rows, int cols, int par) {
    matcore::each(C, rows, cols, par, [=](size_t k, size_t, size_t) { return A[k] + B[k]; });
}

// C = A - B, element-wise.
inline void m_sub(const double* A, const double* B, double* C, int rows, int cols, int par) {
    matcore::each(C, rows, cols, par, [=](size_t k, size_t, size_t) { return A[k] - B[k]; });
}

// C(i, j) = A(i, j) - v[j]: v subtracted from every row.
inline void m_sub_row(const double* A, const double* v, double* C, int rows, int cols, int par) {
    matcore::each(C, rows, cols, par, [=](size_t k, size_t, size_t j) { return A[k] - v[j]; });
}

// C = x - A, element-wise.
inline void m_num_sub(const double* A, double* C, int rows, int cols, int par, double x) {
    matcore::each(C, rows, cols, par, [=](size_t k, size_t, size_t) { return x - A[k]; });
}

// C = A * B, element-wise.
inline void m_mul(const double* A, const double* B, double* C, int rows, int cols, int par) {
    matcore::each(C, rows, cols, par, [=](size_t k, size_t, size_t) { return A[k] * B[k]; });
}

// c = a * b over n entries.
inline void m_1d_mul(const double* a, const double* b, double* c, int n, int par) {
    matcore::each(c, 1, n, par, [=](size_t k, size_t, size_t) { return a[k] * b[k]; });
}

// C(i, j) = A(i, j) * v[j]: every row scaled column-wise.
inline void m_mul_row(const double* A, const double* v, double* C, int rows, int cols, int par) {
    matcore::each(C, rows, cols, par, [=](size_t k, size_t, size_t j) { return A[k] * v[j]; });
}

// C = A / B, element-wise, plain floating division.
inline void m_div(const double* A, const double* B, double* C, int rows, int cols, int par) {
    matcore::each(C, rows, cols, par, [=](size_t k, size_t, size_t) { return A[k] / B[k]; });
}

// C(i, j) = A(i, j) / v[i]: every row divided by its own entry of v.
inline void m_v_div(const double* A, const double* v, double* C, int rows, int cols, int par) {
    matcore::each(C, rows, cols, par, [=](size_t k, size_t i, size_t) { return A[k] / v[i]; });
}

// c = x / a over n entries.
inline void m_num_1d_div(const double* a, double* c, int n, int par, double x) {
    matcore::each(c, 1, n, par, [=](size_t k, size_t, size_t) { return x / a[k]; });
}

// c = sqrt(a) over n entries.
inline void m_1d_sqrt(const double* a, double* c, int n, int par) {
    matcore::each(c, 1, n, par, [=](size_t k, size_t, size_t) { return std::sqrt(a[k]); });
}

// Sum of all entries in row-major order from 0.0; 0.0 when empty or par is unknown.
inline double m_sum(const double* A, int rows, int cols, int par) {
    double s = 0.0;
    if (!matcore::par_ok(par) || rows < 1 || cols < 1) return s;
    const size_t n = static_cast<size_t>(rows) * static_cast<size_t>(cols);
    for (size_t k = 0; k < n; ++k) s += A[k];
    return s;
}

// Sums by column (axis 0) or by row (axis 1), in ascending order from 0.0.
inline void m_sum_axis(const double* A, int rows, int cols, int axis, double* out, int par) {
    matcore::sums(A, rows, cols, axis, out, par, [](double x) { return x; }, [](double s) { return s; });
}

// Euclidean norm of a vector, squares added in index order; 0.0 when empty.
inline double v_norm(const double* a, int n) {
    double s = 0.0;
    for (size_t k = 0; k < matcore::count(n); ++k) s += a[k] * a[k];
    return std::sqrt(s);
}

// Euclidean norms of the columns (axis 0) or rows (axis 1).
inline void m_norm(const double* A, int rows, int cols, int axis, double* out, int par) {
    matcore::sums(A, rows, cols, axis, out, par, [](double x) { return x * x; }, [](double s) { return std::sqrt(s); });
}

// Minima of the columns (axis 0) or rows (axis 1); a later element wins only when strictly smaller.
inline void m_min_axis(const double* A, int rows, int cols, int axis, double* out, int par) {
    matcore::reduce<matcore::Less>(matcore::Dense{A, matcore::count(cols)}, rows, cols, axis, par,
                                   matcore::KeepValue{out});
}

// m_min_axis over a matrix given as rows pointers P[i] to rows of cols values.
inline void M_min_axis(const double* const* P, int rows, int cols, int axis, double* out, int par) {
    matcore::reduce<matcore::Less>(matcore::Pointers{P}, rows, cols, axis, par, matcore::KeepValue{out});
}

// Positions (int32) of the column (axis 0) or row (axis 1) minima; ties keep the first.
inline void m_argmin_axis(const double* A, int rows, int cols, int axis, int* idx, int par) {
    matcore::reduce<matcore::Less>(matcore::Dense{A, matcore::count(cols)}, rows, cols, axis, par,
                                   matcore::KeepPos{idx});
}

// Maxima of the columns (axis 0) or rows (axis 1); a later element wins only when strictly greater.
inline void m_max_axis(const double* A, int rows, int cols, int axis, double* out, int par) {
    matcore::reduce<matcore::Greater>(matcore::Dense{A, matcore::count(cols)}, rows, cols, axis, par,
                                      matcore::KeepValue{out});
}

// Exchanges *p and *q.
inline void swap_int(int* p, int* q) {
    const int t = *p;
    *p = *q;
    *q = t;
}

// srand(seed), then a forward Fisher-Yates shuffle of idx: n draws, idx[i] <-> idx[i + rand() mod (n - i)].
inline void shuffle_index(int* idx, int n, int seed, const StopCheck& stop = StopCheck()) {
    CRand seeded(static_cast<uint32_t>(seed));
    const size_t len = matcore::count(n);
    for (const auto [lo, hi] : blocks(len, stop)) {
        // a generator of the block's own: one that lived across the poll would
        // keep its state in memory, not in registers
        CRand rng = std::move(seeded);
        for (size_t i = lo; i < hi; ++i)
            swap_int(idx + i, idx + i + static_cast<size_t>(rng.below(static_cast<int>(len - i))));
        seeded = std::move(rng);
    }
}

// Mean of n entries, added in index order from 0.0 (NaN when n is 0).
inline double cal_mean(const double* a, int n) {
    double s = 0.0;
    for (size_t k = 0; k < matcore::count(n); ++k) s += a[k];
    return s / n;
}

}  // namespace mvx
