// The feasibility penalty.
//
// Callers hand over a private, C-contiguous float64 copy of the objectives,
// already turned into minimisation form, and a C-contiguous float64
// constraint matrix whose row count they have checked.  Larger objective
// values are worse; a constraint entry above 0 is a violation.
//
// Plain C++, no Python.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "common/matcore.hpp"
#include "common/polled.hpp"
#include "common/stopcheck.hpp"

namespace mvx {

// x when x > 0, else +0.0 (NaN included), without a branch: violations are
// scattered at random, and adding +0.0 leaves the sum as it is.
inline double positive_part(double x) {
    uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    bits &= -static_cast<uint64_t>(x > 0.0);
    std::memcpy(&x, &bits, sizeof x);
    return x;
}

// v plus the violations of CV entries [from, to), in order.
inline double add_violations(const double* cv, size_t from, size_t to, double v) {
    for (size_t k = from; k < to; ++k) v += positive_part(cv[k]);
    return v;
}

// Objectives [from, to) of a penalised row: the column maxima top plus v.
inline void raise_row(double* row, const double* top, double v, size_t from, size_t to) {
    for (size_t j = from; j < to; ++j) row[j] = top[j] + v;
}

// In place: each row with violation v > 0 (sum of its CV entries above 0) becomes column maxima + v.
// A row is a polled loop (common/polled.hpp) of its NCV entries of CV, then
// its M objectives, a step each.
inline void modifyObjV(double* ObjV, const double* CV, int N, int M, int NCV, const StopCheck& stop) {
    if (N <= 0 || M <= 0 || NCV <= 0) return;  // nothing to penalise, nothing read
    const size_t n = static_cast<size_t>(N);
    const size_t m = static_cast<size_t>(M);

    // Column maxima before any row changes: row 0 first, then strictly
    // greater values only (a NaN in row 0 stays, a later NaN never wins).
    // A failed allocation throws here, before any entry is written.
    std::vector<double> maxima = polled_fill(m, 0.0, stop);
    m_max_axis(ObjV, N, M, 0, maxima.data(), 0, stop);

    // Steps [0, NCV) of row i add its violations into v (carried through a
    // long row), steps [NCV, NCV + M) set its objectives when v > 0.
    const size_t ncv = static_cast<size_t>(NCV);
    const double* top = maxima.data();
    double carried = 0.0;
    carried = polled_rows_fold_split(
        Rows{n, ncv + m}, stop, carried,
        [=](double&, size_t i) {
            if (ncv == 0 || m == 0) __builtin_unreachable();  // spares the row two tests
            const double v = add_violations(CV + i * ncv, 0, ncv, 0.0);
            if (v > 0.0) raise_row(ObjV + i * m, top, v, 0, m);
        },
        [=](double& v, size_t i, size_t from, size_t to) {
            if (from < ncv) v = add_violations(CV + i * ncv, from, to < ncv ? to : ncv, from == 0 ? 0.0 : v);
            if (v > 0.0 && to > ncv) raise_row(ObjV + i * m, top, v, from > ncv ? from - ncv : 0, to - ncv);
        });
}

}  // namespace mvx
