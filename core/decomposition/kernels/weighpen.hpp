// _weighpen, _weighpen_1D: the penalty-based boundary intersection around an
// ideal point z.  With the deviation d = f - z and the weight row w:
//   d1 = (d . w) / |w|            signed distance along the weight direction
//   d2 = sqrt(|1 - r*r|) * |d|    distance from the weight line, r = d1 / |d|
//   result = d2 * theta + d1
// The three sums (w.w, d.w, d.d) run together over the columns in order.  A
// deviation or a weight row of length 0 gives NaN (0/0).  theta arrives as a
// 32-bit float and is widened for the arithmetic.
//
// _weighpen pairs objective row i with weight row i (Nind rows); _weighpen_1D
// aggregates one objective row against each of K weight rows.  Row loop, mode
// and empty-objective rules: aggregate.hpp.
//
// Plain C++ over raw buffers, no Python.
#pragma once

#include <cmath>
#include <cstddef>

#include "decomposition/kernels/aggregate.hpp"

namespace mvx {

struct BoundaryIntersection {
    struct Acc {
        double sw, sa, sd;
    };
    // three products added per objective; three square roots and two
    // divisions per row
    static constexpr size_t kCost = 3, kFinish = 16;
    double theta;
    void add(Acc& s, const double* f, const double* w, const double* z, size_t from, size_t to) const {
        if (from == 0) s = Acc{0.0, 0.0, 0.0};
        for (size_t j = from; j < to; ++j) {
            const double d = f[j] - z[j];
            s.sw += w[j] * w[j];
            s.sa += d * w[j];
            s.sd += d * d;
        }
    }
    double finish(const Acc& s) const {
        const double nw = std::sqrt(std::fabs(s.sw)), nd = std::sqrt(std::fabs(s.sd));
        const double d1 = s.sa / nw;
        const double r = d1 / nd;
        const double d2 = std::sqrt(std::fabs(1.0 - r * r)) * nd;
        return d2 * theta + d1;
    }
};

inline void _weighpen(const double* ObjV, int Nind, int Lind, const double* weights, const double* idealPoint,
                      double* CombinObjV, float Theta, int mode, const StopCheck& stop) {
    aggregate_rows(ObjV, paired_rows(Lind), Nind, Lind, weights, idealPoint, CombinObjV, mode,
                   BoundaryIntersection{static_cast<double>(Theta)}, stop);
}

inline void _weighpen_1D(const double* ObjV, int K, int Lind, const double* weights, const double* idealPoint,
                         double* CombinObjV, float Theta, int mode, const StopCheck& stop) {
    aggregate_rows(ObjV, OneRow{}, K, Lind, weights, idealPoint, CombinObjV, mode,
                   BoundaryIntersection{static_cast<double>(Theta)}, stop);
}

}  // namespace mvx
