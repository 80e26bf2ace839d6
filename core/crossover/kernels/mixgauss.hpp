// Normal-distribution crossover kernels (mixgauss).
//
// The crossed-gene step, for parent values x1, x2 of gene j: m = (x1 + x2) *
// 0.5 and D = (x1 - x2) * 0.5; a sign draw r, then z = gaussrand (two more
// draws when a fresh Box-Muller pair is due); when |D| <= 1e-15 both children
// are m, otherwise t = A[j] * z, negated when r * 2^-31 > 0.5, and the children
// are m + D * t and m - D * t.  Every gene that takes part makes the sign draw
// and one gaussrand call, whether or not the equal-parents case applies.
//
//   The loops are genestep.hpp's: a crossing pair (pairwise mode) or a result
//   row (global mode) starts a fresh Gaussian pair; every gene draws
//   s = rand() * 2^-31 and takes part when s >= 0.5, in both modes.
//
// Plain C++ over raw buffers, no Python.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "common/crand.hpp"
#include "common/gaussrand.hpp"
#include "crossover/kernels/genestep.hpp"

namespace mvx {
namespace gauss {

// s = r * 2^-31 >= 0.5, r being whole: r >= 2^30.
constexpr uint32_t kHalf = 1u << 30;

// The crossed-gene step of exploitation parameters A; a gene takes part when
// s >= 0.5, in every mode.
struct Step {
    const double* A;
    using State = GaussState;
    // a gene: the take-part draw and, for half of them, the sign draw and a
    // Gaussian deviate (a fresh pair every other one: two draws, a log, a
    // root, a sine)
    static constexpr size_t kGeneSteps = 32;

    static bool joins(uint32_t r, cx::Children) { return r >= kHalf; }

    void step(CRand& g, GaussState& st, size_t j, double x1, double x2, double* c1, double* c2) const {
        const double m = (x1 + x2) * 0.5;
        const double D = (x1 - x2) * 0.5;
        const uint32_t r = static_cast<uint32_t>(g.next());
        const double z = gaussrand(g, st);
        if (std::fabs(D) <= 1e-15) {
            *c1 = m;
            if (c2) *c2 = m;
            return;
        }
        double t = A[j] * z;
        if (r > kHalf) t = -t;  // r * 2^-31 > 0.5
        const double Dt = D * t;
        *c1 = m + Dt;
        if (c2) *c2 = m - Dt;
    }
};

}  // namespace gauss

// ------------------------------------------------------------ kernels --

// The global kernel's Gaussian generator is gaussrand itself.
constexpr double (*gaussrand_for_mixgauss_gb)(CRand&, GaussState&) = gaussrand;

inline void _mixgauss(const double* OldChrom, int Nind, int Lind, double* NewChrom, const double* A, int randDelta,
                      double pc, bool Parallel, const StopCheck& stop) {
    cx::step_pairs(OldChrom, Nind, Lind, NewChrom, randDelta, pc, Parallel, false, gauss::Step{A}, stop);
}
inline void _mixgauss_half(const double* OldChrom, int Nind, int Lind, double* NewChrom, const double* A, int randDelta,
                           double pc, bool Parallel, const StopCheck& stop) {
    cx::step_pairs(OldChrom, Nind, Lind, NewChrom, randDelta, pc, Parallel, true, gauss::Step{A}, stop);
}
inline void _mixgauss_gb(const double* OldChrom, int Nind, int Lind, double* NewChrom, int rows, const double* A,
                         int randDelta, bool Parallel, const StopCheck& stop) {
    cx::step_rows(OldChrom, Nind, Lind, NewChrom, rows, randDelta, Parallel, gauss::Step{A}, stop);
}

}  // namespace mvx
