// The pass of a gene-wise real-valued mutation (pertbreed, pertflat,
// pertpower): every gene of an n x L row-major population, in row-major
// order, goes through
//
//   guard     a column with cols.guarded(j) takes its widened lower bound
//             and draws nothing;
//   test      u = rand() * 2^-31; the gene mutates when pm[j] > u (a NaN
//             probability never fires);
//   step      v = step(g, j, x, v) for a mutating gene, x being the old
//             value and v the value it steps from;
//   repair    rule FixType of fixValue, after the step (StepThenRepair) or
//             on the old value before the test (RepairThenStep: v is then
//             the repaired old value and the step is left as it is);
//   rounding  cols.finish(j, v) into out.
//
// The rule is picked once per call.  Seeding follows the Parallel rule of
// common/seeding.hpp: once with randDelta (also with no rows), or with
// randDelta + k right before unit k, the unit being the row, or the gene
// when SeedPerGene (a one-row population of pertpower).  row_start(i), if
// given, runs right after row i is seeded (pertnormal starts a fresh pair
// of deviates there under Parallel).  Ctrl-C is polled between blocks of
// rows (rows_per_poll).
//
// Plain C++ over raw buffers, no Python.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/crand.hpp"
#include "common/seeding.hpp"
#include "mutation/kernels/fixvalue.hpp"

namespace mvx {
namespace pert {

enum class Order { StepThenRepair, RepairThenStep };

// The forms of a step's size parameter (pertnormal's Sigma3, pertflat's
// Alpha): a bool, one number for every gene, one number per gene.
enum Form : int { kBool = 0, kScalar = 1, kArray = 2 };

// A step around a centre (pertnormal, pertflat), its per-column parts made
// once per call.  The centre of a gene is its old value x, or with Middle 1
// the midpoint (lb + ub) / 2 of its column's widened bounds.  The size of
// column j: of_bounds(j) for the bool form, of_given(j, a) for the others (a
// the number, or entry j of the vector).  With the bool form and flag 1 the
// size depends on the gene instead (from_old): the kernel takes it from
// nearest(j, x).
template <Form Kind>
struct Around {
    const Columns& cols;
    const bool centred;
    const bool from_old;
    std::vector<double> size, mid;

    template <class OfBounds, class OfGiven>
    Around(const Columns& c, int flag, double value, const double* values, int Middle, OfBounds&& of_bounds,
           OfGiven&& of_given)
        : cols(c), centred(Middle == 1), from_old(Kind == kBool && flag == 1), size(c.range.size()),
          mid(centred ? c.range.size() : 0) {
        for (size_t j = 0; j < size.size(); ++j) {
            if constexpr (Kind == kBool) size[j] = of_bounds(j);
            else size[j] = of_given(j, Kind == kScalar ? value : values[j]);
            if (centred) mid[j] = (c.lbs[j] + c.ubs[j]) * 0.5;
        }
    }

    double centre(size_t j, double x) const { return centred ? mid[j] : x; }

    // min(|ub - x|, |x - lb|) of the widened bounds; a NaN distance gives way
    // to the other.
    double nearest(size_t j, double x) const {
        return std::fmin(std::fabs(cols.ubs[j] - x), std::fabs(x - cols.lbs[j]));
    }
};

struct NoRowStart {
    void operator()(size_t) const {}
};

template <Order O, bool SeedPerGene = false, class Step, class RowStart = NoRowStart>
inline void mutate_rows(const double* chrom, double* out, size_t n, size_t L, const Columns& cols, const double* pm,
                        int FixType, int randDelta, bool Parallel, const StopCheck& stop, Step&& step,
                        RowStart&& row_start = RowStart()) {
    Seeder<> seeder(randDelta, Parallel);
    StopMeter reseeds(stop);  // SeedPerGene: one row, a reseed per gene
    with_fix(FixType, [&](auto rule) {
        constexpr int R = decltype(rule)::value;
        for (const Block b : blocks(n, stop, rows_per_poll(L)))
            for (size_t i = b.lo; i < b.hi; ++i) {
                CRand* g = SeedPerGene ? nullptr : &seeder.at(i);
                row_start(i);
                const double* x = chrom + i * L;
                double* y = out + i * L;
                for (size_t j = 0; j < L; ++j) {
                    if constexpr (SeedPerGene) {
                        g = &seeder.at(j);
                        reseeds.add(kReseedSteps);
                    }
                    if (cols.guarded(j)) {
                        y[j] = cols.finish(j, cols.lbs[j]);
                        continue;
                    }
                    double v = O == Order::RepairThenStep ? fix<R>(cols, j, x[j], *g) : x[j];
                    if (pm[j] > g->uniform()) v = step(*g, j, x[j], v);
                    if (O == Order::StepThenRepair) v = fix<R>(cols, j, v, *g);
                    y[j] = cols.finish(j, v);
                }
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
    StopCheck stop = StopCheck();
};

// The body of such a kernel: the widened columns, the step's size per column
// (Around: of_bounds(cols, j) for the bool form, of_given(cols, j, a) for the
// others) and the pass over the rows, the step of a mutating gene being
// step(g, around, j, x) (repaired after it).
template <Form Kind, class OfBounds, class OfGiven, class Step, class RowStart = NoRowStart>
inline void mutate_around(const AroundArgs& a, OfBounds&& of_bounds, OfGiven&& of_given, Step&& step,
                          RowStart&& row_start = RowStart()) {
    const size_t n = a.Nind > 0 ? static_cast<size_t>(a.Nind) : 0;
    const size_t L = a.Lind > 0 ? static_cast<size_t>(a.Lind) : 0;
    const Columns cols(a.lbs, a.ubs, a.varTypes, L);
    const Around<Kind> around(
        cols, a.flag, a.value, a.values, a.Middle, [&](size_t j) { return of_bounds(cols, j); },
        [&](size_t j, double v) { return of_given(cols, j, v); });
    mutate_rows<Order::StepThenRepair>(
        a.chrom, a.out, n, L, cols, a.pm, a.FixType, a.randDelta, a.Parallel, a.stop,
        [&](CRand& g, size_t j, double x, double) { return step(g, around, j, x); }, row_start);
}

}  // namespace pert
}  // namespace mvx
