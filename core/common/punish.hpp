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

// In place: each row with violation v > 0 (sum of its CV entries above 0) becomes column maxima + v.
inline void modifyObjV(double* ObjV, const double* CV, int N, int M, int NCV) {
    if (N <= 0 || M <= 0 || NCV <= 0) return;  // nothing to penalise, nothing read
    const size_t n = static_cast<size_t>(N);
    const size_t m = static_cast<size_t>(M);

    // Column maxima before any row changes: row 0 first, then strictly
    // greater values only (a NaN in row 0 stays, a later NaN never wins).
    // A failed allocation throws here, before any entry is written.
    std::vector<double> maxima(ObjV, ObjV + m);
    for (size_t i = 1; i < n; ++i) {
        const double* row = ObjV + i * m;
        for (size_t j = 0; j < m; ++j)
            if (row[j] > maxima[j]) maxima[j] = row[j];
    }

    const size_t ncv = static_cast<size_t>(NCV);
    for (size_t i = 0; i < n; ++i) {
        const double* cv = CV + i * ncv;
        double v = 0.0;
        for (size_t k = 0; k < ncv; ++k) v += positive_part(cv[k]);
        if (v > 0.0) {
            double* row = ObjV + i * m;
            for (size_t j = 0; j < m; ++j) row[j] = maxima[j] + v;
        }
    }
}

}  // namespace mvx
