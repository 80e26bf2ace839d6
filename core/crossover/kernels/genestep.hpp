// The gene loops of the recombinations that cross gene by gene (mixgauss,
// mixsimbin), around the operator's step S:
//
//   typename S::State   started afresh for every crossing pair and every
//                       global result row (mixgauss: a fresh Gaussian pair);
//   S::joins(r, who)    whether a gene whose take-part draw is r takes part,
//                       who being the children written (Both, First) or
//                       Global;
//   S::step(g, state, j, x1, x2, c1, c2)
//                       the step of gene j from parent values x1, x2: the
//                       first child into *c1, the second into *c2 unless c2
//                       is null.
//
//   Pairwise (genegroups.hpp: the crossing draw first, then every gene of a
//   crossing pair draws r): a gene that joins takes the step, any other
//   keeps its parents' values.
//   Global (for_each_global_gene: every gene draws its two parents p1, p2,
//   then r): a gene that joins is the first child of the step from p1 and
//   p2, any other is p1's gene.
//
//   S::kGeneSteps       what a pair's gene weighs in the polled loop, its
//                       draws and the step's arithmetic for both children;
//                       a global gene weighs its parents' draws more.
//
// Plain C++ over raw buffers, no Python.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

#include "common/crand.hpp"
#include "crossover/kernels/genegroups.hpp"

namespace mvx {
namespace cx {

enum class Children { Both, First, Global };

template <typename S>
inline void step_pairs(const double* src, int Nind, int Lind, double* dst, int randDelta, double pc, bool Parallel,
                       bool first_only, const S& s, const StopCheck& stop) {
    using State = typename S::State;
    const size_t L = extent(Lind);
    const Children who = first_only ? Children::First : Children::Both;
    for_each_crossing_pair(
        src, Nind, Lind, dst, randDelta, Parallel, first_only, pc, Work{L, S::kGeneSteps, kStartSteps}, stop,
        [](CRand&, size_t) { return State{}; },
        [&s, who](CRand& g, State& st, const double* P1, const double* P2, double* C1, double* C2, size_t from,
                  size_t to) {
            for (size_t j = from; j < to; ++j) {
                if (s.joins(static_cast<uint32_t>(g.next()), who)) {
                    s.step(g, st, j, P1[j], P2[j], C1 + j, C2 ? C2 + j : nullptr);
                } else {
                    C1[j] = P1[j];
                    if (C2) C2[j] = P2[j];
                }
            }
        });
}

template <typename S>
inline void step_rows(const double* src, int Nind, int Lind, double* dst, int Num, int randDelta, bool Parallel,
                      const S& s, const StopCheck& stop) {
    const size_t L = extent(Lind);
    using State = typename S::State;
    for_each_global_gene(
        Nind, Lind, dst, Num, randDelta, Parallel, S::kGeneSteps + kDrawingGeneSteps, stop,
        [](CRand&, size_t) { return State{}; },
        [=, &s](CRand& g, State& st, size_t j, size_t p1, size_t p2) {
            double c = src[p1 * L + j];
            if (s.joins(static_cast<uint32_t>(g.next()), Children::Global))
                s.step(g, st, j, c, src[p2 * L + j], &c, nullptr);
            return c;
        });
}

}  // namespace cx
}  // namespace mvx
