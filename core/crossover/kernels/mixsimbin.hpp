// Simulated binary crossover kernels (mixsimbin).
//
// The simulated binary step, for parent values x1, x2 of gene k: u = rand() *
// 2^-31; base = 2u when u <= 0.5, else 1 / (2 (1 - u)); beta = pow(base,
// 1 / (n[k] + 1)); v = rand() * 2^-31 and b = -beta when v < 0.5, else beta;
// c1 = 0.5 * ((1 + b) x1 + (1 - b) x2), c2 = 0.5 * ((1 - b) x1 + (1 + b) x2).
// The exponent 1 / (n[k] + 1) is taken once per column per call.
//
//   Pairwise mode (genegroups.hpp: pair i joins rows i and i + Nind/2, the
//   crossing draw first, pc > u crosses, otherwise the parents are copied;
//   with both children an odd last row is copied): every gene of a crossing
//   pair draws s = rand() * 2^-31; with both children it takes the step when
//   s < 0.5 (c1 and c2), with the first child only when s >= 0.5 (c1);
//   otherwise the children keep their parents' genes.
//   Global mode (no rate): every gene draws r (first parent r mod Nind), r'
//   (second parent, used only on a step) and s, and takes the step when
//   s < 0.5, writing c1; otherwise it is the first parent's gene.
//
// Plain C++ over raw buffers, no Python.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/crand.hpp"
#include "common/seeding.hpp"
#include "crossover/kernels/genegroups.hpp"

namespace mvx {
namespace sbx {

// s = r * 2^-31 < 0.5, r being whole: r < 2^30.
constexpr uint32_t kHalf = 1u << 30;

// 1 / (n[k] + 1) for every column.
inline std::vector<double> exponents(const double* n, size_t L) {
    std::vector<double> e(L);
    for (size_t k = 0; k < L; ++k) e[k] = 1.0 / (n[k] + 1.0);
    return e;
}

// The step: c1, and c2 unless null.
inline void step(CRand& g, double x1, double x2, double exponent, double* c1, double* c2) {
    const double u = g.uniform();
    const double base = u <= 0.5 ? 2.0 * u : 1.0 / (2.0 * (1.0 - u));
    const double beta = std::pow(base, exponent);
    const double b = g.uniform() < 0.5 ? -beta : beta;
    *c1 = 0.5 * ((1.0 + b) * x1 + (1.0 - b) * x2);
    if (c2) *c2 = 0.5 * ((1.0 - b) * x1 + (1.0 + b) * x2);
}

inline void pairs(const double* src, int Nind, int Lind, double* dst, const double* n, int randDelta, double pc,
                  bool Parallel, bool first_only) {
    const size_t L = cx::extent(Lind);
    const std::vector<double> e = exponents(n, L);
    cx::for_each_crossing_pair(src, Nind, Lind, dst, randDelta, Parallel, first_only, pc,
                               [&](CRand& shared, const double* P1, const double* P2, double* C1, double* C2) {
                                   CRand g(std::move(shared));
                                   for (size_t k = 0; k < L; ++k) {
                                       // both children: s < 0.5 steps; first child only: s >= 0.5
                                       if ((static_cast<uint32_t>(g.next()) < kHalf) != first_only) {
                                           step(g, P1[k], P2[k], e[k], C1 + k, C2 ? C2 + k : nullptr);
                                       } else {
                                           C1[k] = P1[k];
                                           if (C2) C2[k] = P2[k];
                                       }
                                   }
                                   shared = std::move(g);
                               });
}

inline void rows(const double* src, int Nind, int Lind, double* dst, int Num, const double* n, int randDelta,
                 bool Parallel) {
    const size_t L = cx::extent(Lind);
    const std::vector<double> e = exponents(n, L);
    cx::for_each_global_gene(
        Nind, Lind, dst, Num, randDelta, Parallel, [](CRand&, size_t) { return 0; },
        [&](CRand& g, int, size_t j, size_t p1, size_t p2) {
            double c = src[p1 * L + j];
            if (static_cast<uint32_t>(g.next()) < kHalf) step(g, c, src[p2 * L + j], e[j], &c, nullptr);
            return c;
        });
}

}  // namespace sbx

// ------------------------------------------------------------ kernels --

inline void _mixsimbin(const double* src, int Nind, int Lind, double* dst, const double* n, int randDelta,
                       double pc, bool Parallel) {
    sbx::pairs(src, Nind, Lind, dst, n, randDelta, pc, Parallel, false);
}
inline void _mixsimbin_half(const double* src, int Nind, int Lind, double* dst, const double* n, int randDelta,
                            double pc, bool Parallel) {
    sbx::pairs(src, Nind, Lind, dst, n, randDelta, pc, Parallel, true);
}
inline void _mixsimbin_gb(const double* src, int Nind, int Lind, double* dst, int rows, const double* n,
                          int randDelta, bool Parallel) {
    sbx::rows(src, Nind, Lind, dst, rows, n, randDelta, Parallel);
}

}  // namespace mvx
