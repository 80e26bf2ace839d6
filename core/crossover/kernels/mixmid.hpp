// Intermediate recombination kernels (mixmid): line recombination with one
// factor per gene instead of one per child (mixray.hpp holds the line
// arithmetic and the scalar kernels, which both modules run).
//
//   Pairwise mode (pairing, crossing draw and copies as in mixray): a crossing
//   pair walks its genes in order; with random factors gene k of the first
//   child draws its factor, then gene k of the second child draws its own;
//   with an Alpha matrix (Nind x Lind, row-major) gene k of result row r takes
//   Alpha[r][k].
//   Global mode (no rate): gene k of result row i draws its two distinct
//   parents p1, p2, then its factor (random factors) or takes Alpha[p1][k],
//   the row of its first parent; a scalar factor draws nothing more.
//
// Plain C++ over raw buffers, no Python.
#pragma once

#include <cstddef>

#include "common/crand.hpp"
#include "common/seeding.hpp"
#include "crossover/kernels/genegroups.hpp"
#include "crossover/kernels/mixray.hpp"

namespace mvx {
namespace mid {

using line::Factor;

template <Factor F>
inline void pairs(const double* src, int Nind, int Lind, double* dst, int randDelta, bool Parallel, double pc,
                  bool first_only, const double* alpha, const StopCheck& stop) {
    const size_t L = cx::extent(Lind), half = cx::extent(Nind) / 2;
    const size_t gene = F == Factor::Vector ? line::kLineGeneSteps : cx::kDrawingGeneSteps;
    cx::for_each_crossing_pair(
        src, Nind, Lind, dst, randDelta, Parallel, first_only, pc,
        cx::Work{L, first_only ? gene : 2 * gene, cx::kStartSteps}, stop, [](CRand&, size_t k) { return k; },
        [=](CRand& g, size_t k, const double* A, const double* B, double* C1, double* C2, size_t from, size_t to) {
            if (F == Factor::Vector) {
                for (size_t j = from; j < to; ++j) C1[j] = line::point(A[j], B[j], alpha[k * L + j]);
                if (C2)
                    for (size_t j = from; j < to; ++j) C2[j] = line::point(A[j], B[j], alpha[(k + half) * L + j]);
                return;
            }
            for (size_t j = from; j < to; ++j) {
                C1[j] = line::point(A[j], B[j], line::factor(g));
                if (C2) C2[j] = line::point(A[j], B[j], line::factor(g));
            }
        });
}

template <Factor F>
inline void rows(const double* src, int Nind, int Lind, double* dst, int Num, int randDelta, bool Parallel,
                 const double* alpha, double scalar, const StopCheck& stop) {
    const size_t L = cx::extent(Lind);
    cx::for_each_global_gene(
        Nind, Lind, dst, Num, randDelta, Parallel, cx::kDrawingGeneSteps, stop, [](CRand&, size_t) { return 0; },
        [=](CRand& g, int, size_t j, size_t p1, size_t p2) {
            const double a = F == Factor::Random ? line::factor(g) : F == Factor::Vector ? alpha[p1 * L + j] : scalar;
            return line::point(src[p1 * L + j], src[p2 * L + j], a);
        });
}

}  // namespace mid

// ------------------------------------------------------------ kernels --
// (scalar factor, pairwise: _mixray_scalar and _mixray_half_scalar)

inline void _mixmid(const double* OldChrom, int Nind, int Lind, double* NewChrom, int randDelta, bool Parallel,
                    double pc, const StopCheck& stop) {
    mid::pairs<line::Factor::Random>(OldChrom, Nind, Lind, NewChrom, randDelta, Parallel, pc, false, nullptr, stop);
}
inline void _mixmid_half(const double* OldChrom, int Nind, int Lind, double* NewChrom, int randDelta, bool Parallel,
                         double pc, const StopCheck& stop) {
    mid::pairs<line::Factor::Random>(OldChrom, Nind, Lind, NewChrom, randDelta, Parallel, pc, true, nullptr, stop);
}
inline void _mixmid_array(const double* OldChrom, int Nind, int Lind, double* NewChrom, const double* Alpha,
                          int randDelta, bool Parallel, double pc, const StopCheck& stop) {
    mid::pairs<line::Factor::Vector>(OldChrom, Nind, Lind, NewChrom, randDelta, Parallel, pc, false, Alpha, stop);
}
inline void _mixmid_half_array(const double* OldChrom, int Nind, int Lind, double* NewChrom, const double* Alpha,
                               int randDelta, bool Parallel, double pc, const StopCheck& stop) {
    mid::pairs<line::Factor::Vector>(OldChrom, Nind, Lind, NewChrom, randDelta, Parallel, pc, true, Alpha, stop);
}
inline void _mixmid_gb(const double* OldChrom, int Nind, int Lind, double* NewChrom, int Half_N, int randDelta,
                       bool Parallel, const StopCheck& stop) {
    mid::rows<line::Factor::Random>(OldChrom, Nind, Lind, NewChrom, Half_N, randDelta, Parallel, nullptr, 0.0, stop);
}
inline void _mixmid_scalar_gb(const double* OldChrom, int Nind, int Lind, double* NewChrom, int Half_N, int randDelta,
                              bool Parallel, double Alpha, const StopCheck& stop) {
    mid::rows<line::Factor::Scalar>(OldChrom, Nind, Lind, NewChrom, Half_N, randDelta, Parallel, nullptr, Alpha, stop);
}
inline void _mixmid_array_gb(const double* OldChrom, int Nind, int Lind, double* NewChrom, int Half_N,
                             const double* Alpha, int randDelta, bool Parallel, const StopCheck& stop) {
    mid::rows<line::Factor::Vector>(OldChrom, Nind, Lind, NewChrom, Half_N, randDelta, Parallel, Alpha, 0.0, stop);
}

}  // namespace mvx
