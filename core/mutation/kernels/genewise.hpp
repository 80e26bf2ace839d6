// The pass of a gene-wise real-valued mutation (pertbreed, pertflat,
// pertnormal, pertpower): every gene of an n x L row-major population, in
// row-major order, goes through
//
//   guard     a column with cols.guarded(j) takes its widened lower bound
//             and draws nothing;
//   test      u = rand() * 2^-31; the gene mutates when pm[j] > u (a NaN
//             probability never fires);
//   step      v = step(g, st, j, x, v) for a mutating gene, x being the old
//             value, v the value it steps from and st the row's state;
//   repair    rule FixType of fixValue, after the step (StepThenRepair) or
//             on the old value before the test (RepairThenStep: v is then
//             the repaired old value and the step is left as it is);
//   rounding  cols.finish(j, v) into out.
//
// The rule is picked once per call.  Seeding follows the Parallel rule of
// common/seeding.hpp: once with randDelta (also with no rows), or with
// randDelta + k right before unit k, the unit being the row, or the gene
// when SeedPerGene (a one-row population of pertpower).  st = start(g, i)
// runs right after row i is seeded (pertnormal's Gaussian pair, fresh there
// under Parallel).  The rows are a polled loop (common/polled.hpp) of genes
// weighing kFixSteps and a draw, plus what the kernel states for its step:
// a long row is polled inside.
//
// Plain C++ over raw buffers, no Python.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/crand.hpp"
#include "common/polled.hpp"
#include "common/seeding.hpp"
#include "mutation/kernels/fixvalue.hpp"

namespace mvx {
namespace pert {

enum class Order { StepThenRepair, RepairThenStep };

// The forms of a step's size parameter (pertnormal's Sigma3, pertflat's
// Alpha): a bool, one number for every gene, one number per gene.
enum Form : int { kBool = 0, kScalar = 1, kArray = 2 };

// A step around a centre (pertnormal, pertflat), its per-column parts made
// once per call (size and mid, owned by the caller).  The centre of a gene is
// its old value x, or with Middle 1 the midpoint (lb + ub) / 2 of its
// column's widened bounds.  With the bool form and flag 1 the size depends
// on the gene (from_old): the kernel takes it from nearest(j, x); else it is
// size[j].
struct Around {
    Cols cols;
    bool centred;
    bool from_old;
    const double* size;
    const double* mid;

    double centre(size_t j, double x) const { return centred ? mid[j] : x; }

    // min(|ub - x|, |x - lb|) of the widened bounds; a NaN distance gives way
    // to the other.
    double nearest(size_t j, double x) const {
        return std::fmin(std::fabs(cols.ubs[j] - x), std::fabs(x - cols.lbs[j]));
    }
};

// A row without a state of its own.
struct NoRowState {};
struct NoRowStart {
    NoRowState operator()(CRand&, size_t) const { return {}; }
};

// Gene j of a row (old values x, new values y) under rule R.
template <Order O, int R, class Step, class State>
MVX_STOP_INLINE inline void mutate_gene(CRand& g, State& st, const Cols& c, const double* pm, const Step& step,
                                        const double* x, double* y, size_t j) {
    if (c.guarded(j)) {
        y[j] = c.finish(j, c.lbs[j]);
        return;
    }
    double v = O == Order::RepairThenStep ? fix<R>(c, j, x[j], g) : x[j];
    if (pm[j] > g.uniform()) v = step(g, st, j, x[j], v);
    if (O == Order::StepThenRepair) v = fix<R>(c, j, v, g);
    y[j] = c.finish(j, v);
}

// The pass; step_cost is what the step of a mutating gene weighs.  The step
// and start are copied into the loop's blocks: they capture by value.
template <Order O, bool SeedPerGene = false, class Step, class Start = NoRowStart>
inline void mutate_rows(const double* chrom, double* out, size_t n, size_t L, const Cols& cols, const double* pm,
                        int FixType, int randDelta, bool Parallel, const StopCheck& stop, size_t step_cost,
                        const Step& step, Start start = Start()) {
    Seeder<> seeder(randDelta, Parallel);
    const size_t cost = kDrawSteps + kFixSteps + step_cost;
    with_fix(FixType, [&](auto rule) {
        using Rule = decltype(rule);  // a type: a generic body below reads it
        const Cols c = cols;
        if constexpr (SeedPerGene) {
            polled_seeded(seeder, L, cost, stop, [c, pm, step, chrom, out](CRand& g, size_t j) {
                NoRowState none;
                mutate_gene<O, Rule::value>(g, none, c, pm, step, chrom, out, j);
            });
        } else {
            polled_seeded_rows_started(seeder, Rows{n, L, cost}, stop, start,
                                       [c, pm, step, chrom, out, L](CRand& g, auto& st, size_t i, size_t from,
                                                                    size_t to) {
                                           const double* x = chrom + i * L;
                                           double* y = out + i * L;
                                           for (size_t j = from; j < to; ++j)
                                               mutate_gene<O, Rule::value>(g, st, c, pm, step, x, y, j);
                                       });
        }
    });
}

// The arguments of a kernel whose step goes around a centre (pertflat,
// pertnormal), in their order: flag is read by the bool form, value by the
// scalar form, values (Lind entries) by the vector form; lbs and ubs are
// widened in place.
struct AroundArgs {
    const double* chrom;
    int Nind, Lind;
    double *lbs, *ubs;
    const int32_t* varTypes;
    double* out;
    const double* pm;
    int flag;
    double value;
    const double* values;
    int Middle, FixType, randDelta;
    bool Parallel;
    StopCheck stop;  // no default: a module hands in interpreter_stop()
};

// The body of such a kernel: the widened columns, the step's size per column
// (of_bounds(cols, j) for the bool form, of_given(cols, j, a) for the
// others, a the number or entry j of the vector) and the pass over the rows,
// the step of a mutating gene being step(g, st, around, j, x) (repaired
// after it) of step_cost steps.
template <Form Kind, class OfBounds, class OfGiven, class Step, class Start = NoRowStart>
inline void mutate_around(const AroundArgs& a, OfBounds of_bounds, OfGiven of_given, size_t step_cost, const Step& step,
                          Start start = Start()) {
    const size_t n = a.Nind > 0 ? static_cast<size_t>(a.Nind) : 0;
    const size_t L = a.Lind > 0 ? static_cast<size_t>(a.Lind) : 0;
    const Columns cols(a.lbs, a.ubs, a.varTypes, L, a.stop);
    const bool centred = a.Middle == 1;
    std::vector<double> size, mid;
    size.reserve(L);
    mid.reserve(centred ? L : 0);
    // a column: its size and midpoint, a division or two
    polled_units(L, 8, a.stop, [&, c = Cols(cols)](size_t j) {
        if constexpr (Kind == kBool) size.push_back(of_bounds(c, j));
        else size.push_back(of_given(c, j, Kind == kScalar ? a.value : a.values[j]));
        if (centred) mid.push_back((c.lbs[j] + c.ubs[j]) * 0.5);
    });
    const Around around{cols, centred, Kind == kBool && a.flag == 1, size.data(), mid.data()};
    mutate_rows<Order::StepThenRepair>(
        a.chrom, a.out, n, L, cols, a.pm, a.FixType, a.randDelta, a.Parallel, a.stop, step_cost,
        [around, step](CRand& g, auto& st, size_t j, double x, double) { return step(g, st, around, j, x); }, start);
}

}  // namespace pert
}  // namespace mvx
