// Simulated binary crossover kernels (mixsimbin).
//
// The simulated binary step, for parent values x1, x2 of gene k: u = rand() *
// 2^-31; base = 2u when u <= 0.5, else 1 / (2 (1 - u)); beta = pow(base,
// 1 / (n[k] + 1)); v = rand() * 2^-31 and b = -beta when v < 0.5, else beta;
// c1 = 0.5 * ((1 + b) x1 + (1 - b) x2), c2 = 0.5 * ((1 - b) x1 + (1 + b) x2).
// The exponent 1 / (n[k] + 1) is taken once per column per call.
//
//   The loops are genestep.hpp's: every gene draws s = rand() * 2^-31 and
//   takes the step when s < 0.5 (pairwise with both children, and global
//   mode) or when s >= 0.5 (pairwise with the first child only).
//
// Plain C++ over raw buffers, no Python.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/crand.hpp"
#include "common/polled.hpp"
#include "crossover/kernels/genestep.hpp"

namespace mvx {
namespace sbx {

// s = r * 2^-31 < 0.5, r being whole: r < 2^30.
constexpr uint32_t kHalf = 1u << 30;

// The simulated binary step of distribution indices n.  A gene takes part
// when s < 0.5, except in pairwise mode with the first child only, where it
// takes part when s >= 0.5.
struct Step {
    std::vector<double> exponent;  // 1 / (n[k] + 1) for every column
    struct State {};
    // a gene: the take-part draw and, for half of them, two more and a pow
    static constexpr size_t kGeneSteps = 48;

    Step(const double* n, int Lind, const StopCheck& stop) {
        const size_t L = cx::extent(Lind);
        exponent.reserve(L);
        // a division each
        polled_units(L, cx::kDrawingGeneSteps, stop, [&](size_t k) { exponent.push_back(1.0 / (n[k] + 1.0)); });
    }

    static bool joins(uint32_t r, cx::Children who) { return who == cx::Children::First ? r >= kHalf : r < kHalf; }

    void step(CRand& g, State&, size_t k, double x1, double x2, double* c1, double* c2) const {
        const double u = g.uniform();
        const double base = u <= 0.5 ? 2.0 * u : 1.0 / (2.0 * (1.0 - u));
        const double beta = std::pow(base, exponent[k]);
        const double b = g.uniform() < 0.5 ? -beta : beta;
        *c1 = 0.5 * ((1.0 + b) * x1 + (1.0 - b) * x2);
        if (c2) *c2 = 0.5 * ((1.0 - b) * x1 + (1.0 + b) * x2);
    }
};

}  // namespace sbx

// ------------------------------------------------------------ kernels --

inline void _mixsimbin(const double* src, int Nind, int Lind, double* dst, const double* n, int randDelta, double pc,
                       bool Parallel, const StopCheck& stop) {
    cx::step_pairs(src, Nind, Lind, dst, randDelta, pc, Parallel, false, sbx::Step(n, Lind, stop), stop);
}
inline void _mixsimbin_half(const double* src, int Nind, int Lind, double* dst, const double* n, int randDelta,
                            double pc, bool Parallel, const StopCheck& stop) {
    cx::step_pairs(src, Nind, Lind, dst, randDelta, pc, Parallel, true, sbx::Step(n, Lind, stop), stop);
}
inline void _mixsimbin_gb(const double* src, int Nind, int Lind, double* dst, int rows, const double* n, int randDelta,
                          bool Parallel, const StopCheck& stop) {
    cx::step_rows(src, Nind, Lind, dst, rows, randDelta, Parallel, sbx::Step(n, Lind, stop), stop);
}

}  // namespace mvx
