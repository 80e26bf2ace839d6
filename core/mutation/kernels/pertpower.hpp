// Polynomial mutation (pertpower): every gene's old value is first guarded
// and repaired by FixType (mutation/kernels/fixvalue.hpp); then, with its
// probability pm[j], it moves by a step of the polynomial distribution of
// index DisI[j]; the step is not repaired; discrete genes are rounded.
//
// The step of a value v in column j, with R the range of the widened
// bounds lb and ub, e = DisI[j] + 1 and one draw u (m = u + u):
//   u <= 0.5   d = (b (1 - m) + m)^(1/e),  b = (1 - (v - lb) / R)^e,
//              v + (d - 1) R;
//   u >  0.5   d = (b (m - 1) + 2 - m)^(1/e),  b = (1 - (ub - v) / R)^e,
//              v + (1 - d) R;
// the powers by the C library's pow.
//
// The draws of one gene: none for a guarded column; else the draw of random
// repair for an old value outside the bounds, the test draw (it mutates when
// pm[j] > u), and u for a mutating gene.
//
// _pertpower and _pertpower_1D differ only in their seeding under Parallel:
// randDelta + i before row i, or, for one row, randDelta + j before gene j
// (guarded genes included).  Without Parallel both seed once.  Ctrl-C is
// polled between the blocks of genes of the pass (mutation/kernels/
// genewise.hpp), inside long rows too.
//
// Plain C++ over raw buffers, no Python.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/crand.hpp"
#include "mutation/kernels/genewise.hpp"

namespace mvx {
namespace pertpower {

template <bool OneRow>
inline void run(const double* OldChrom, size_t n, size_t L, double* lbs, double* ubs, const int32_t* varTypes,
                double* NewChrom, const double* Pm, const double* DisI, int FixType, int randDelta, bool Parallel,
                const StopCheck& stop) {
    const pert::Columns cols(lbs, ubs, varTypes, L, stop);
    std::vector<double> e, inv;
    e.reserve(L);
    inv.reserve(L);
    // a column: its exponent and a division
    polled_units(L, 8, stop, [&](size_t j) {
        e.push_back(DisI[j] + 1);
        inv.push_back(1 / e.back());
    });
    // a mutating gene's step: a draw, a division and two powers
    pert::mutate_rows<pert::Order::RepairThenStep, OneRow>(
        OldChrom, NewChrom, n, L, cols, Pm, FixType, randDelta, Parallel, stop, pert::kDrawSteps + 60,
        [c = pert::Cols(cols), e = e.data(), inv = inv.data()](CRand& g, pert::NoRowState&, size_t j, double,
                                                               double v) {
            const double R = c.range[j];
            const double u = g.uniform();
            const double m = u + u;
            if (u <= 0.5) {
                const double b = std::pow(1 - (v - c.lbs[j]) / R, e[j]);
                return v + (std::pow(b * (1 - m) + m, inv[j]) - 1) * R;
            }
            const double b = std::pow(1 - (c.ubs[j] - v) / R, e[j]);
            return v + (1 - std::pow(b * (m - 1) + (2 - m), inv[j])) * R;
        });
}

}  // namespace pertpower

inline void _pertpower(const double* OldChrom, int Nind, int Lind, double* lbs, double* ubs, const int32_t* varTypes,
                       double* NewChrom, const double* Pm, const double* DisI, int FixType, int randDelta,
                       bool Parallel, const StopCheck& stop) {
    pertpower::run<false>(OldChrom, Nind > 0 ? static_cast<size_t>(Nind) : 0, Lind > 0 ? static_cast<size_t>(Lind) : 0,
                          lbs, ubs, varTypes, NewChrom, Pm, DisI, FixType, randDelta, Parallel, stop);
}

inline void _pertpower_1D(const double* OldChrom, int Lind, double* lbs, double* ubs, const int32_t* varTypes,
                          double* NewChrom, const double* Pm, const double* DisI, int FixType, int randDelta,
                          bool Parallel, const StopCheck& stop) {
    pertpower::run<true>(OldChrom, 1, Lind > 0 ? static_cast<size_t>(Lind) : 0, lbs, ubs, varTypes, NewChrom, Pm, DisI,
                         FixType, randDelta, Parallel, stop);
}

}  // namespace mvx
