// Normal-distribution crossover kernels (mixgauss).
//
// The crossed-gene step, for parent values x1, x2 of gene j: m = (x1 + x2) *
// 0.5 and D = (x1 - x2) * 0.5; a sign draw r, then z = gaussrand (two more
// draws when a fresh Box-Muller pair is due); when |D| <= 1e-15 both children
// are m, otherwise t = A[j] * z, negated when r * 2^-31 > 0.5, and the children
// are m + D * t and m - D * t.  Every gene that takes part makes the sign draw
// and one gaussrand call, whether or not the equal-parents case applies.
//
//   Pairwise mode (genegroups.hpp: pair k joins rows k and k + Nind/2, the
//   crossing draw first, pc > u crosses, otherwise the parents are copied;
//   with both children an odd last row is copied): a crossing pair starts a
//   fresh Gaussian pair, then every gene draws s = rand() * 2^-31 and takes
//   part when s >= 0.5; otherwise the children keep their parents' genes.
//   Global mode (no rate): every result row starts a fresh Gaussian pair;
//   every gene draws r1 (first parent r1 mod Nind), r2 (second parent, used
//   only when the gene takes part) and s, and takes part when s >= 0.5,
//   writing the first child; otherwise it is the first parent's gene.
//
// Plain C++ over raw buffers, no Python.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "common/crand.hpp"
#include "common/gaussrand.hpp"
#include "common/seeding.hpp"
#include "crossover/kernels/genegroups.hpp"

namespace mvx {
namespace gauss {

// s = r * 2^-31 >= 0.5, r being whole: r >= 2^30.
constexpr uint32_t kHalf = 1u << 30;

// The crossed-gene step: the first child, and the second unless c2 is null.
inline void step(CRand& g, GaussState& st, double x1, double x2, double a, double* c1, double* c2) {
    const double m = (x1 + x2) * 0.5;
    const double D = (x1 - x2) * 0.5;
    const uint32_t r = static_cast<uint32_t>(g.next());
    const double z = gaussrand(g, st);
    if (std::fabs(D) <= 1e-15) {
        *c1 = m;
        if (c2) *c2 = m;
        return;
    }
    double t = a * z;
    if (r > kHalf) t = -t;  // r * 2^-31 > 0.5
    const double Dt = D * t;
    *c1 = m + Dt;
    if (c2) *c2 = m - Dt;
}

inline void pairs(const double* src, int Nind, int Lind, double* dst, const double* A, int randDelta, double pc,
                  bool Parallel, bool first_only) {
    const size_t L = cx::extent(Lind);
    cx::for_each_crossing_pair(src, Nind, Lind, dst, randDelta, Parallel, first_only, pc,
                               [&](CRand& shared, const double* P1, const double* P2, double* C1, double* C2) {
                                   CRand g(std::move(shared));
                                   GaussState st;
                                   for (size_t j = 0; j < L; ++j) {
                                       if (static_cast<uint32_t>(g.next()) >= kHalf) {
                                           step(g, st, P1[j], P2[j], A[j], C1 + j, C2 ? C2 + j : nullptr);
                                       } else {
                                           C1[j] = P1[j];
                                           if (C2) C2[j] = P2[j];
                                       }
                                   }
                                   shared = std::move(g);
                               });
}

inline void rows(const double* src, int Nind, int Lind, double* dst, int Num, const double* A, int randDelta,
                 bool Parallel) {
    const size_t L = cx::extent(Lind);
    cx::for_each_global_gene(
        Nind, Lind, dst, Num, randDelta, Parallel, [](CRand&, size_t) { return GaussState(); },
        [&](CRand& g, GaussState& st, size_t j, size_t p1, size_t p2) {
            double c = src[p1 * L + j];
            if (static_cast<uint32_t>(g.next()) >= kHalf) step(g, st, c, src[p2 * L + j], A[j], &c, nullptr);
            return c;
        });
}

}  // namespace gauss

// ------------------------------------------------------------ kernels --

// The global kernel's Gaussian generator is gaussrand itself.
constexpr double (*gaussrand_for_mixgauss_gb)(CRand&, GaussState&) = gaussrand;

inline void _mixgauss(const double* OldChrom, int Nind, int Lind, double* NewChrom, const double* A, int randDelta,
                      double pc, bool Parallel) {
    gauss::pairs(OldChrom, Nind, Lind, NewChrom, A, randDelta, pc, Parallel, false);
}
inline void _mixgauss_half(const double* OldChrom, int Nind, int Lind, double* NewChrom, const double* A,
                           int randDelta, double pc, bool Parallel) {
    gauss::pairs(OldChrom, Nind, Lind, NewChrom, A, randDelta, pc, Parallel, true);
}
inline void _mixgauss_gb(const double* OldChrom, int Nind, int Lind, double* NewChrom, int rows, const double* A,
                         int randDelta, bool Parallel) {
    gauss::rows(OldChrom, Nind, Lind, NewChrom, rows, A, randDelta, Parallel);
}

}  // namespace mvx
