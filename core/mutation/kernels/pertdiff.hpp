// Differential-evolution mutation (pertdiff): every unit, a result row or,
// with a mask, one selected element, is a base vector plus one or two scaled
// differences of two further vectors,
//     v = (x1 - x2) * F1 + x0                         (one pair)
//     v = (x3 - x4) * F2 + ((x1 - x2) * F1 + x0)      (two pairs),
// then guarded, repaired by FixType and rounded where discrete (mutation/
// kernels/fixvalue.hpp).  Each of the five vectors is a random donor drawn
// without replacement from the population, a row named by an index vector,
// or a row of a matrix the caller gives.
//
// The draws of a unit, in this order: its random donors in entry order (one
// rand() each), a random F1 and then F2 for a negative factor (one rand()
// each), then, column by column, one rand() per value random repair moves.
// Parallel false seeds once per call, Parallel true reseeds with
// randDelta + k before unit k.
//
// Donor pool: every unit starts from the full pool of the Nind rows without
// the unit's own row when the result has Nind rows (a one-row population
// keeps its row), and draws as randomChoice/update_restNum do
// (common/randomchoice.hpp), refilling when it runs dry.  One pool serves the
// whole call: after a unit only the slots it wrote (its own row's slot and
// one per draw, at most six) are set back to -1, which leaves the full pool
// again, since any refill on the way left every other slot full.
//
// The units are a polled loop (common/polled.hpp) of seeded rows: a unit's
// draws before its genes make the row's state (its vectors and factors),
// and a result row of many genes is polled inside.
//
// Plain C++ over raw buffers, no Python.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/crand.hpp"
#include "common/polled.hpp"
#include "common/randomchoice.hpp"
#include "common/seeding.hpp"
#include "mutation/kernels/fixvalue.hpp"

namespace mvx {
namespace pertdiff {

// The kinds of an entry (base or difference vector).
enum Kind : int { kRandom = 0, kIndex = 1, kMatrix = 2 };

struct Entry {
    const double* data;  // kIndex: one row number (as a double) per result row; kMatrix: rows of Lind values
    int kind;
};

// The donor pool of one call (see above).
class DonorPool {
public:
    DonorPool(int32_t nind, const StopCheck& stop)
        : pool_(polled_fill<int32_t>(nind > 0 ? static_cast<size_t>(nind) : 0, -1, stop)), n_(nind) {}

    // The pool of a unit of row i; `exclude` takes row i out (unless it is
    // the only row).
    void start(size_t i, bool exclude) {
        rest_ = n_;
        touched_n_ = 0;
        if (exclude && n_ > 1) {
            pool_[i] = n_ - 1;
            touch(i);
            rest_ = n_ - 1;
        }
    }

    // One donor: randomChoice, then update_restNum.
    int32_t draw(CRand& g) {
        const int32_t s = g.below(rest_);
        const int32_t v = pool_take(pool_.data(), rest_, s);
        touch(static_cast<size_t>(s));
        rest_ = update_restNum(pool_.data(), pool_.size() * sizeof(int32_t), n_, rest_);
        return v;
    }

    // The full pool again.
    void finish() {
        for (size_t t = 0; t < touched_n_; ++t) pool_[touched_[t]] = -1;
    }

private:
    void touch(size_t s) { touched_[touched_n_++] = s; }

    std::vector<int32_t> pool_;
    int32_t n_;
    int32_t rest_ = 0;
    size_t touched_[6] = {};
    size_t touched_n_ = 0;
};

// The parameters of the four kernels, in their order.  The one-pair kernels
// read F1 as their F; the masked ones read MaskIdx and True_len; r[e] is
// entry e (r0 .. r4) with its kind (ndim0 .. ndim4).  lbs and ubs are
// widened in place.
struct Args {
    const double* OldChrom;
    int Nind, Lind;
    double *lbs, *ubs;
    const int32_t* varTypes;
    double F1, F2;
    double* NewChrom;
    const int64_t* MaskIdx;
    size_t True_len;
    int NewChrom_Nind;
    Entry r[5];
    int FixType, randDelta;
    bool Parallel;
    StopCheck stop;  // no default: a module hands in interpreter_stop()
};

// The draws of a unit before its genes: its vectors x[0 .. 2 DN + 1) and
// factors.
template <int DN>
struct Unit {
    const double* x[2 * DN + 1];
    double f1, f2;
};

// The vectors of a unit of row i: a random entry is the next donor of the
// pool, an index entry the row it names, a matrix entry its row i; then a
// random F1 and F2 for a negative factor.
template <int DN>
inline Unit<DN> unit_draws(const Args& a, size_t L, size_t i, CRand& g, DonorPool* pool) {
    Unit<DN> u;
    if (pool) pool->start(i, a.NewChrom_Nind == a.Nind);
    for (int e = 0; e < 2 * DN + 1; ++e) {
        const Entry& en = a.r[e];
        if (en.kind == kRandom) {
            u.x[e] = a.OldChrom + static_cast<size_t>(pool->draw(g)) * L;
        } else if (en.kind == kIndex) {
            u.x[e] = a.OldChrom + static_cast<size_t>(static_cast<int64_t>(en.data[i])) * L;
        } else {
            u.x[e] = en.data + i * L;
        }
    }
    if (pool) pool->finish();
    u.f1 = a.F1 < 0 ? g.uniform() : a.F1;
    u.f2 = a.F2;
    if constexpr (DN == 2) u.f2 = a.F2 < 0 ? g.uniform() : a.F2;
    return u;
}

// The kernel family: Masked units are the selected elements MaskIdx[k] of a
// NewChrom_Nind x Lind grid (row MaskIdx[k] / Lind, column MaskIdx[k] mod
// Lind), written to NewChrom[k]; plain units are the NewChrom_Nind result
// rows.  DN is the number of difference pairs (entries 2 * DN + 1).  A random
// entry needs Nind >= 1 when there is a unit (the caller's check).
template <bool Masked, int DN>
inline void run(const Args& a) {
    constexpr int kEntries = 2 * DN + 1;
    const size_t L = a.Lind > 0 ? static_cast<size_t>(a.Lind) : 0;
    const size_t units = Masked ? a.True_len : (a.NewChrom_Nind > 0 ? static_cast<size_t>(a.NewChrom_Nind) : 0);
    const pert::Columns cols(a.lbs, a.ubs, a.varTypes, L, a.stop);
    bool random = false;
    for (int e = 0; e < kEntries; ++e) random = random || a.r[e].kind == kRandom;
    DonorPool pool(random ? a.Nind : 0, a.stop);
    Seeder<> seeder(a.randDelta, a.Parallel);

    pert::with_fix(a.FixType, [&](auto rule) {
        constexpr int R = decltype(rule)::value;
        // a unit's draws: a donor and its pool moves per entry, two factors;
        // a gene: its vectors read and combined, guarded, repaired, rounded
        const Rows r{units, Masked ? 1 : L, 2 * kEntries + pert::kFixSteps,
                     kEntries * (pert::kDrawSteps + 8) + 2 * pert::kDrawSteps};
        polled_seeded_rows_started(
            seeder, r, a.stop,
            [&a, L, pool = random ? &pool : nullptr, mask = a.MaskIdx](CRand& g, size_t k) {
                return unit_draws<DN>(a, L, Masked ? static_cast<size_t>(mask[k]) / L : k, g, pool);
            },
            [c = pert::Cols(cols), L, out = a.NewChrom, mask = a.MaskIdx](CRand& g, Unit<DN>& u, size_t k, size_t from,
                                                                          size_t to) {
                auto gene = [&](size_t j) {
                    if (c.guarded(j)) return c.finish(j, c.lbs[j]);
                    double v = (u.x[1][j] - u.x[2][j]) * u.f1 + u.x[0][j];
                    if constexpr (DN == 2) v = (u.x[3][j] - u.x[4][j]) * u.f2 + v;
                    return c.finish(j, pert::fix<R>(c, j, v, g));
                };
                if constexpr (Masked) {
                    out[k] = gene(static_cast<size_t>(mask[k]) % L);
                } else {
                    static_cast<void>(mask);  // read by the masked kernels alone
                    double* row = out + k * L;
                    for (size_t j = from; j < to; ++j) row[j] = gene(j);
                }
            });
    });
}

}  // namespace pertdiff

// The four kernels: one or two difference pairs, result rows or masked
// elements.
inline void _pertdiff_1(const pertdiff::Args& a) { pertdiff::run<false, 1>(a); }
inline void _pertdiff_2(const pertdiff::Args& a) { pertdiff::run<false, 2>(a); }
inline void _pertdiff_1_mask(const pertdiff::Args& a) { pertdiff::run<true, 1>(a); }
inline void _pertdiff_2_mask(const pertdiff::Args& a) { pertdiff::run<true, 2>(a); }

}  // namespace mvx
