// _weighmax, _weighmax_1D: the weighted Chebyshev aggregation around an ideal
// point z.  A result row is the largest |f[j] - z[j]| * w[j] over the
// objectives j, taken in column order: a term replaces the running value only
// when strictly greater, so a NaN term in a later column is passed over and a
// NaN first term stays.
//
// _weighmax pairs objective row i with weight row i (Nind rows);
// _weighmax_1D aggregates one objective row against each of K weight rows.
// Row loop, mode and empty-objective rules: aggregate.hpp.
//
// Plain C++ over raw buffers, no Python.
#pragma once

#include <cmath>
#include <cstddef>

#include "decomposition/kernels/aggregate.hpp"

namespace mvx {

struct Chebyshev {
    double operator()(const double* f, const double* w, const double* z, size_t m) const {
        double best = std::fabs(f[0] - z[0]) * w[0];
        for (size_t j = 1; j < m; ++j) {
            const double t = std::fabs(f[j] - z[j]) * w[j];
            if (t > best) best = t;
        }
        return best;
    }
};

inline void _weighmax(const double* ObjV, int Nind, int Lind, const double* weights, const double* idealPoint,
                      double* CombinObjV, int mode, const StopCheck& stop = StopCheck()) {
    aggregate_rows(ObjV, paired_rows(Lind), Nind, Lind, weights, idealPoint, CombinObjV, mode, Chebyshev{}, stop);
}

inline void _weighmax_1D(const double* ObjV, int K, int Lind, const double* weights, const double* idealPoint,
                         double* CombinObjV, int mode, const StopCheck& stop = StopCheck()) {
    aggregate_rows(ObjV, 0, K, Lind, weights, idealPoint, CombinObjV, mode, Chebyshev{}, stop);
}

}  // namespace mvx
