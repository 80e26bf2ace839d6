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
    using Acc = double;  // the running value
    static constexpr size_t kCost = 2, kFinish = 1;
    static double term(const double* f, const double* w, const double* z, size_t j) {
        return std::fabs(f[j] - z[j]) * w[j];
    }
    void add(double& best, const double* f, const double* w, const double* z, size_t from, size_t to) const {
        if (from == 0) best = term(f, w, z, from++);
        for (size_t j = from; j < to; ++j) {
            const double t = term(f, w, z, j);
            if (t > best) best = t;
        }
    }
    double finish(double best) const { return best; }
};

inline void _weighmax(const double* ObjV, int Nind, int Lind, const double* weights, const double* idealPoint,
                      double* CombinObjV, int mode, const StopCheck& stop) {
    aggregate_rows(ObjV, paired_rows(Lind), Nind, Lind, weights, idealPoint, CombinObjV, mode, Chebyshev{}, stop);
}

inline void _weighmax_1D(const double* ObjV, int K, int Lind, const double* weights, const double* idealPoint,
                         double* CombinObjV, int mode, const StopCheck& stop) {
    aggregate_rows(ObjV, OneRow{}, K, Lind, weights, idealPoint, CombinObjV, mode, Chebyshev{}, stop);
}

}  // namespace mvx
