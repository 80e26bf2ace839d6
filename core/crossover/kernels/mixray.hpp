// Line recombination kernels (mixray), and the line arithmetic and scalar
// kernels that intermediate recombination (mixmid) shares.
//
// A child lies on the line through its parents: P1 + a * (P2 - P1) gene by
// gene, the difference formed first, then the product, then the sum, with no
// fused multiply-add.  A random factor is a = 1.5 * (r * 2^-31) - 0.25 for one
// draw r, so a lies in [-0.25, 1.25); 1.5 * 2^-31 is exact, so only the
// subtraction rounds.
//
// mixray takes one factor per child, from a fresh draw, from a vector with
// one entry per result row, or one scalar for every child.
//   Pairwise mode (genegroups.hpp: pair k joins rows k and k + Nind/2, the
//   crossing draw u first, pc > u crosses, otherwise the parents are copied;
//   with both children an odd last row is copied): a crossing pair draws the
//   factor of the first child, then that of the second (random factors), or
//   takes Alpha[k] and Alpha[k + Nind/2]; both children take the first parent
//   as their base.
//   Global mode (no rate): result row k draws its factor (random factors) or
//   takes Alpha[k], then every gene draws its two distinct parents.  The
//   scalar kernel throws one draw away after every seeding.
//
// Plain C++ over raw buffers, no Python.
#pragma once

#include <cstddef>

#include "common/crand.hpp"
#include "common/seeding.hpp"
#include "crossover/kernels/genegroups.hpp"

namespace mvx {
namespace line {

// 1.5 * 2^-31: exact.
constexpr double kFactorScale = 1.5 * CRand::kScale;

// The factor of one draw: 1.5 * (r * 2^-31) - 0.25.
inline double factor(CRand& g) { return static_cast<double>(g.next()) * kFactorScale - 0.25; }

// x1 + a * (x2 - x1)
inline double point(double x1, double x2, double a) { return x1 + a * (x2 - x1); }

// C = P1 + a * (P2 - P1) over genes [from, to).
inline void child(const double* P1, const double* P2, double* C, size_t from, size_t to, double a) {
    for (size_t j = from; j < to; ++j) C[j] = point(P1[j], P2[j], a);
}

// Where a child's factor comes from.
enum class Factor { Random, Vector, Scalar };

// The factors of a crossing pair's two children.
struct Factors {
    double a1 = 0.0, a2 = 0.0;
};

// A gene of a line is a few steps of arithmetic; a gene that draws as well
// (mixmid's random factors, the global mode's parents) counts as a drawing
// gene.
inline constexpr size_t kLineGeneSteps = 4;

template <Factor F>
inline void pairs(const double* src, int Nind, int Lind, double* dst, int randDelta, bool Parallel, double pc,
                  bool first_only, const double* alpha, double scalar, const StopCheck& stop) {
    const size_t L = cx::extent(Lind), half = cx::extent(Nind) / 2;
    cx::for_each_crossing_pair(
        src, Nind, Lind, dst, randDelta, Parallel, first_only, pc,
        cx::Work{L, first_only ? kLineGeneSteps : 2 * kLineGeneSteps, cx::kStartSteps}, stop,
        [=](CRand& g, size_t k) {
            Factors f{scalar, scalar};
            if (F == Factor::Random) {
                f.a1 = factor(g);
                if (!first_only) f.a2 = factor(g);
            } else if (F == Factor::Vector) {
                f.a1 = alpha[k];
                if (!first_only) f.a2 = alpha[k + half];
            }
            return f;
        },
        [](CRand&, Factors f, const double* A, const double* B, double* C1, double* C2, size_t from, size_t to) {
            child(A, B, C1, from, to, f.a1);
            if (C2) child(A, B, C2, from, to, f.a2);
        });
}

template <Factor F>
inline void rows(const double* src, int Nind, int Lind, double* dst, int Num, int randDelta, bool Parallel,
                 const double* alpha, double scalar, const StopCheck& stop) {
    const size_t L = cx::extent(Lind);
    cx::for_each_global_gene<F == Factor::Scalar ? 1u : 0u>(
        Nind, Lind, dst, Num, randDelta, Parallel, cx::kDrawingGeneSteps, stop,
        [=](CRand& g, size_t k) { return F == Factor::Random   ? factor(g)
                                         : F == Factor::Vector ? alpha[k]
                                                               : scalar; },
        [=](CRand&, double a, size_t j, size_t p1, size_t p2) { return point(src[p1 * L + j], src[p2 * L + j], a); });
}

}  // namespace line

// ------------------------------------------------------------ kernels --

inline void _mixray(const double* OldChrom, int Nind, int Lind, double* NewChrom, int randDelta, bool Parallel,
                    double pc, const StopCheck& stop) {
    line::pairs<line::Factor::Random>(OldChrom, Nind, Lind, NewChrom, randDelta, Parallel, pc, false, nullptr, 0.0,
                                      stop);
}
inline void _mixray_half(const double* OldChrom, int Nind, int Lind, double* NewChrom, int randDelta, bool Parallel,
                         double pc, const StopCheck& stop) {
    line::pairs<line::Factor::Random>(OldChrom, Nind, Lind, NewChrom, randDelta, Parallel, pc, true, nullptr, 0.0,
                                      stop);
}
inline void _mixray_array(const double* OldChrom, int Nind, int Lind, double* NewChrom, const double* Alpha,
                          int randDelta, bool Parallel, double pc, const StopCheck& stop) {
    line::pairs<line::Factor::Vector>(OldChrom, Nind, Lind, NewChrom, randDelta, Parallel, pc, false, Alpha, 0.0, stop);
}
inline void _mixray_half_array(const double* OldChrom, int Nind, int Lind, double* NewChrom, const double* Alpha,
                               int randDelta, bool Parallel, double pc, const StopCheck& stop) {
    line::pairs<line::Factor::Vector>(OldChrom, Nind, Lind, NewChrom, randDelta, Parallel, pc, true, Alpha, 0.0, stop);
}
inline void _mixray_scalar(const double* OldChrom, int Nind, int Lind, double* NewChrom, int randDelta, bool Parallel,
                           double pc, double Alpha, const StopCheck& stop) {
    line::pairs<line::Factor::Scalar>(OldChrom, Nind, Lind, NewChrom, randDelta, Parallel, pc, false, nullptr, Alpha,
                                      stop);
}
inline void _mixray_half_scalar(const double* OldChrom, int Nind, int Lind, double* NewChrom, int randDelta,
                                bool Parallel, double pc, double Alpha, const StopCheck& stop) {
    line::pairs<line::Factor::Scalar>(OldChrom, Nind, Lind, NewChrom, randDelta, Parallel, pc, true, nullptr, Alpha,
                                      stop);
}
inline void _mixray_gb(const double* OldChrom, int Nind, int Lind, double* NewChrom, int Half_N, int randDelta,
                       bool Parallel, const StopCheck& stop) {
    line::rows<line::Factor::Random>(OldChrom, Nind, Lind, NewChrom, Half_N, randDelta, Parallel, nullptr, 0.0, stop);
}
inline void _mixray_array_gb(const double* OldChrom, int Nind, int Lind, double* NewChrom, int Half_N,
                             const double* Alpha, int randDelta, bool Parallel, const StopCheck& stop) {
    line::rows<line::Factor::Vector>(OldChrom, Nind, Lind, NewChrom, Half_N, randDelta, Parallel, Alpha, 0.0, stop);
}
inline void _mixray_scalar_gb(const double* OldChrom, int Nind, int Lind, double* NewChrom, int Half_N, int randDelta,
                              bool Parallel, double Alpha, const StopCheck& stop) {
    line::rows<line::Factor::Scalar>(OldChrom, Nind, Lind, NewChrom, Half_N, randDelta, Parallel, nullptr, Alpha, stop);
}

}  // namespace mvx
