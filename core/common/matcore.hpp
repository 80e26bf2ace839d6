// Small matrix routines over raw float64 buffers.
//
// A matrix is rows x cols values, row-major, element (i, j) at i * cols + j;
// a vector is n contiguous values.  Inputs are only read; the output of an
// element-wise routine may be its input buffer.  `par` carries the calling
// module's Parallel switch: 0 and 1 run the same serial loop, any other value
// writes nothing (m_sum then returns 0.0).  Nothing allocates; only
// shuffle_index touches the C library generator.
//
// Every routine's loop is polled (common/polled.hpp), the stop check its last
// parameter: an element is a step (a square root a few, a draw and a swap
// sixteen), and a running sum or best is carried through a row however long.
//
// Plain C++, no Python.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "common/crand.hpp"
#include "common/polled.hpp"
#include "common/stopcheck.hpp"

namespace mvx {

namespace matcore {

inline bool par_ok(int par) { return par == 0 || par == 1; }

inline size_t count(int n) { return n > 0 ? static_cast<size_t>(n) : 0; }

// What a square root weighs in steps.
inline constexpr size_t kSqrtSteps = 4;

// C(i, j) = op(k, i, j), k = i * cols + j, in row-major order; nothing for an
// empty matrix or an unknown par.
template <class Op>
inline void each(double* C, int rows, int cols, int par, Op op, const StopCheck& stop, size_t cost = 1) {
    if (!par_ok(par) || rows < 1 || cols < 1) return;
    const size_t r = static_cast<size_t>(rows), c = static_cast<size_t>(cols);
    polled_rows(Rows{r, c, cost}, stop, [=](size_t i, size_t from, size_t to) {
        double* out = C + i * c;
        for (size_t j = from; j < to; ++j) out[j] = op(i * c + j, i, j);
    });
}

// Sums of term(x) along an axis, each from 0.0 in ascending order, then
// finish(sum): axis 0 one per column, axis 1 one per row.
template <class Term, class Finish>
inline void sums(const double* A, int rows, int cols, int axis, double* out, int par, Term term, Finish finish,
                 const StopCheck& stop) {
    if (!par_ok(par)) return;
    const size_t r = count(rows), c = count(cols);
    if (axis == 0) {
        polled_blocks(c, 1, stop, [=](Block b) {
            for (size_t j = b.lo; j < b.hi; ++j) out[j] = 0.0;
        });
        polled_rows(Rows{r, c}, stop, [=](size_t i, size_t from, size_t to) {
            const double* a = A + i * c;
            for (size_t j = from; j < to; ++j) out[j] += term(a[j]);
        });
        polled_blocks(c, kSqrtSteps, stop, [=](Block b) {
            for (size_t j = b.lo; j < b.hi; ++j) out[j] = finish(out[j]);
        });
    } else if (axis == 1) {
        double sum = 0.0;
        sum = polled_rows_fold(Rows{r, c, 1, kSqrtSteps}, stop, sum, [=](double& s, size_t i, size_t from, size_t to) {
            const double* a = A + i * c;
            if (from == 0) s = 0.0;
            for (size_t j = from; j < to; ++j) s += term(a[j]);
            if (to == c) out[i] = finish(s);
        });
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

// The running best of a left-to-right scan and its position.
struct Best {
    double value;
    size_t pos;
};

// The scan continued over a[from, to): a later a[j] replaces the running
// best only when better(a[j], best).  That keeps the first position holding
// the best value (a NaN wins only as the scan's first value).  Four
// independent lanes from the running best, merged by value and then by the
// lower position.
template <class Better>
inline void scan_best(const double* a, size_t from, size_t to, Best& best) {
    const Better better{};
    double b[4] = {best.value, best.value, best.value, best.value};
    size_t p[4] = {best.pos, best.pos, best.pos, best.pos};
    size_t j = from;
    for (; j + 4 <= to; j += 4)
        for (size_t l = 0; l < 4; ++l)
            if (better(a[j + l], b[l])) {
                b[l] = a[j + l];
                p[l] = j + l;
            }
    for (; j < to; ++j)
        if (better(a[j], b[0])) {
            b[0] = a[j];
            p[0] = j;
        }
    for (size_t l = 1; l < 4; ++l)
        if (better(b[l], b[0]) || (b[l] == b[0] && p[l] < p[0])) {
            b[0] = b[l];
            p[0] = p[l];
        }
    best = Best{b[0], p[0]};
}

// Reduction along an axis: the running best starts with the first element and
// is replaced only by a later element for which better(later, best) holds.
// row(i) gives a pointer to row i.  An empty reduced dimension writes only
// what keep.none writes.
template <class Better, class Rows, class Keep>
inline void reduce(Rows row, int rows, int cols, int axis, int par, Keep keep, const StopCheck& stop) {
    if (!par_ok(par)) return;
    const Better better{};
    const size_t r = count(rows), c = count(cols);
    if (axis == 1) {
        if (c == 0) {
            polled_units(r, 1, stop, [=](size_t i) { keep.none(i); });
            return;
        }
        Best running{0.0, 0};
        running = polled_rows_fold(mvx::Rows{r, c}, stop, std::move(running),
                                   [=](Best& b, size_t i, size_t from, size_t to) {
                                       const double* a = row(i);
                                       if (from == 0) b = Best{a[from++], 0};
                                       scan_best<Better>(a, from, to, b);
                                       if (to == c) keep.set(i, b.value, b.pos);
                                   });
    } else if (axis == 0) {
        if (r == 0) {
            polled_units(c, 1, stop, [=](size_t j) { keep.none(j); });
            return;
        }
        const double* first = row(0);
        polled_units(c, 1, stop, [=](size_t j) { keep.set(j, first[j], 0); });
        // rows 1 .. r - 1
        polled_rows(mvx::Rows{r - 1, c}, stop, [=](size_t i, size_t from, size_t to) {
            const double* a = row(i + 1);
            for (size_t j = from; j < to; ++j)
                if (better(a[j], keep.best(j, row))) keep.set(j, a[j], i + 1);
        });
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

// The sum of term(a[k]) over n values, in index order from 0.0.
template <class Term>
inline double sum_of(const double* a, size_t n, Term term, const StopCheck& stop) {
    double s = 0.0;
    s = polled_fold_blocks(n, 1, stop, s, [a, term](double& t, Block b) {
        for (size_t k = b.lo; k < b.hi; ++k) t += term(a[k]);
    });
    return s;
}

// The terms and finishes of the sums, as types (inlined where they are used).
struct Same {
    double operator()(double x) const { return x; }
};
struct Square {
    double operator()(double x) const { return x * x; }
};
struct Root {
    double operator()(double x) const { return std::sqrt(x); }
};

}  // namespace matcore

// C = A + B, element-wise.
inline void m_add(const double* A, const double* B, double* C, int rows, int cols, int par, const StopCheck& stop) {
    matcore::each(C, rows, cols, par, [=](size_t k, size_t, size_t) { return A[k] + B[k]; }, stop);
}

// C = A - B, element-wise.
inline void m_sub(const double* A, const double* B, double* C, int rows, int cols, int par, const StopCheck& stop) {
    matcore::each(C, rows, cols, par, [=](size_t k, size_t, size_t) { return A[k] - B[k]; }, stop);
}

// C(i, j) = A(i, j) - v[j]: v subtracted from every row.
inline void m_sub_row(const double* A, const double* v, double* C, int rows, int cols, int par, const StopCheck& stop) {
    matcore::each(C, rows, cols, par, [=](size_t k, size_t, size_t j) { return A[k] - v[j]; }, stop);
}

// C = x - A, element-wise.
inline void m_num_sub(const double* A, double* C, int rows, int cols, int par, double x, const StopCheck& stop) {
    matcore::each(C, rows, cols, par, [=](size_t k, size_t, size_t) { return x - A[k]; }, stop);
}

// C = A * B, element-wise.
inline void m_mul(const double* A, const double* B, double* C, int rows, int cols, int par, const StopCheck& stop) {
    matcore::each(C, rows, cols, par, [=](size_t k, size_t, size_t) { return A[k] * B[k]; }, stop);
}

// c = a * b over n entries.
inline void m_1d_mul(const double* a, const double* b, double* c, int n, int par, const StopCheck& stop) {
    matcore::each(c, 1, n, par, [=](size_t k, size_t, size_t) { return a[k] * b[k]; }, stop);
}

// C(i, j) = A(i, j) * v[j]: every row scaled column-wise.
inline void m_mul_row(const double* A, const double* v, double* C, int rows, int cols, int par, const StopCheck& stop) {
    matcore::each(C, rows, cols, par, [=](size_t k, size_t, size_t j) { return A[k] * v[j]; }, stop);
}

// C = A / B, element-wise, plain floating division.
inline void m_div(const double* A, const double* B, double* C, int rows, int cols, int par, const StopCheck& stop) {
    matcore::each(C, rows, cols, par, [=](size_t k, size_t, size_t) { return A[k] / B[k]; }, stop);
}

// C(i, j) = A(i, j) / v[i]: every row divided by its own entry of v.
inline void m_v_div(const double* A, const double* v, double* C, int rows, int cols, int par, const StopCheck& stop) {
    matcore::each(C, rows, cols, par, [=](size_t k, size_t i, size_t) { return A[k] / v[i]; }, stop);
}

// c = x / a over n entries.
inline void m_num_1d_div(const double* a, double* c, int n, int par, double x, const StopCheck& stop) {
    matcore::each(c, 1, n, par, [=](size_t k, size_t, size_t) { return x / a[k]; }, stop);
}

// c = sqrt(a) over n entries.
inline void m_1d_sqrt(const double* a, double* c, int n, int par, const StopCheck& stop) {
    matcore::each(c, 1, n, par, [=](size_t k, size_t, size_t) { return std::sqrt(a[k]); }, stop, matcore::kSqrtSteps);
}

// Sum of all entries in row-major order from 0.0; 0.0 when empty or par is unknown.
inline double m_sum(const double* A, int rows, int cols, int par, const StopCheck& stop) {
    if (!matcore::par_ok(par) || rows < 1 || cols < 1) return 0.0;
    return matcore::sum_of(A, static_cast<size_t>(rows) * static_cast<size_t>(cols), matcore::Same{}, stop);
}

// Sums by column (axis 0) or by row (axis 1), in ascending order from 0.0.
inline void m_sum_axis(const double* A, int rows, int cols, int axis, double* out, int par, const StopCheck& stop) {
    matcore::sums(A, rows, cols, axis, out, par, matcore::Same{}, matcore::Same{}, stop);
}

// Euclidean norm of a vector, squares added in index order; 0.0 when empty.
inline double v_norm(const double* a, int n, const StopCheck& stop) {
    return std::sqrt(matcore::sum_of(a, matcore::count(n), matcore::Square{}, stop));
}

// Euclidean norms of the columns (axis 0) or rows (axis 1).
inline void m_norm(const double* A, int rows, int cols, int axis, double* out, int par, const StopCheck& stop) {
    matcore::sums(A, rows, cols, axis, out, par, matcore::Square{}, matcore::Root{}, stop);
}

// Minima of the columns (axis 0) or rows (axis 1); a later element wins only when strictly smaller.
inline void m_min_axis(const double* A, int rows, int cols, int axis, double* out, int par, const StopCheck& stop) {
    matcore::reduce<matcore::Less>(matcore::Dense{A, matcore::count(cols)}, rows, cols, axis, par,
                                   matcore::KeepValue{out}, stop);
}

// m_min_axis over a matrix given as rows pointers P[i] to rows of cols values.
inline void M_min_axis(const double* const* P, int rows, int cols, int axis, double* out, int par,
                       const StopCheck& stop) {
    matcore::reduce<matcore::Less>(matcore::Pointers{P}, rows, cols, axis, par, matcore::KeepValue{out}, stop);
}

// Positions (int32) of the column (axis 0) or row (axis 1) minima; ties keep the first.
inline void m_argmin_axis(const double* A, int rows, int cols, int axis, int* idx, int par, const StopCheck& stop) {
    matcore::reduce<matcore::Less>(matcore::Dense{A, matcore::count(cols)}, rows, cols, axis, par,
                                   matcore::KeepPos{idx}, stop);
}

// Maxima of the columns (axis 0) or rows (axis 1); a later element wins only when strictly greater.
inline void m_max_axis(const double* A, int rows, int cols, int axis, double* out, int par, const StopCheck& stop) {
    matcore::reduce<matcore::Greater>(matcore::Dense{A, matcore::count(cols)}, rows, cols, axis, par,
                                      matcore::KeepValue{out}, stop);
}

// Exchanges *p and *q.
inline void swap_int(int* p, int* q) {
    const int t = *p;
    *p = *q;
    *q = t;
}

// srand(seed), then a forward Fisher-Yates shuffle of idx: n draws, idx[i] <-> idx[i + rand() mod (n - i)].
inline void shuffle_index(int* idx, int n, int seed, const StopCheck& stop) {
    CRand g(static_cast<uint32_t>(seed));
    const size_t len = matcore::count(n);
    // a draw, its remainder (a division) and a swap at a random place
    g = polled_fold(len, 16, stop, std::move(g), [idx, len](CRand& r, size_t i) {
        swap_int(idx + i, idx + i + static_cast<size_t>(r.below(static_cast<int>(len - i))));
    });
}

// Mean of n entries, added in index order from 0.0 (NaN when n is 0).
inline double cal_mean(const double* a, int n, const StopCheck& stop) {
    return matcore::sum_of(a, matcore::count(n), matcore::Same{}, stop) / n;
}

}  // namespace mvx
