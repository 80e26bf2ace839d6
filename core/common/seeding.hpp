// The seeding rule of the Parallel flag and the draw of two distinct parent
// rows, shared by every random kernel that works row by row or pair by pair.
// Plain C++, no Python.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>

#include "common/crand.hpp"
#include "common/fastmod.hpp"
#include "common/stopcheck.hpp"

namespace mvx {

// ----------------------------------------------------------- seeding --

// The seed of pair or row k under Parallel: randDelta + k in 32 bits.
struct PlusIndex {
    uint32_t operator()(int randDelta, size_t k) const {
        return static_cast<uint32_t>(randDelta) + static_cast<uint32_t>(k);
    }
};

// What a reseeding weighs in a stop count (common/stopcheck.hpp): CRand's
// seeding makes its 344 words one by one, about the work of as many draws,
// so a loop that reseeds per row or pick counts it among the row's steps.
constexpr size_t kReseedSteps = 344;

// rows_per_poll(L): the block of rows (or units) of L genes between two
// Ctrl-C polls, about StopCheck::kEvery cheap steps, a row's own seeding and
// draws counting as kReseedSteps, so that a poll comes every few
// milliseconds whatever L is.
inline size_t rows_per_poll(size_t L) { return StopCheck::kEvery / (L + kReseedSteps); }

// The seeding rule of a kernel: with Parallel false the generator is seeded
// once with randDelta on construction; with Parallel true at(k) reseeds it
// with seed_of(randDelta, k) right before the draws of pair or row k.  A
// kernel that throws away draws after every seeding (mixray's global kernel
// with a scalar factor: one) names their number in Discard; they are drawn
// right after each seeding, the one on construction included.  The
// generator is handed back to the C library when the Seeder goes away; a
// Parallel loop without units never touches it.
template <typename SeedOf = PlusIndex, unsigned Discard = 0>
class Seeder {
public:
    // The generator is made in place: emplace() on the empty optional would
    // first destroy a CRand that is not there, which GCC's flow analysis
    // (under the sanitizers) takes for a read of uninitialised state.
    Seeder(int randDelta, bool parallel, SeedOf seed_of = SeedOf())
        : g_(parallel ? std::optional<CRand>() : std::optional<CRand>(std::in_place, static_cast<uint32_t>(randDelta))),
          delta_(randDelta), parallel_(parallel), seed_of_(seed_of) {
        if (!parallel_) skip(*g_);
    }
    CRand& at(size_t k) {
        if (parallel_) {
            const uint32_t s = seed_of_(delta_, k);
            if (g_) {
                g_->seed(s);
                skip(*g_);
            } else {
                skip(g_.emplace(s));
            }
        }
        return *g_;
    }
    // at(k) for a generator moved out of the Seeder after an earlier at(),
    // and keep(g) to take it back.
    void reseed(CRand& g, size_t k) const {
        if (parallel_) {
            g.seed(seed_of_(delta_, k));
            skip(g);
        }
    }
    void keep(CRand&& g) { *g_ = std::move(g); }
    // The generator as the last at() left it.
    CRand& current() { return *g_; }
    bool parallel() const { return parallel_; }

private:
    static void skip(CRand& g) {
        for (unsigned i = 0; i < Discard; ++i) (void)g.next();
    }

    std::optional<CRand> g_;
    int delta_;
    bool parallel_;
    SeedOf seed_of_;
};

// Units [0, n) (pairs or rows) in blocks of `len` (rows_per_poll), polled
// between two blocks: unit k runs f(g, k) with the generator seeded for it
// by the Seeder rule.  A block runs in a function of its own, which takes a
// copy of f and moves the generator into a local for the block and back: the
// block's loop then keeps the generator's state, and what f captures by
// value, in its own registers, as a loop without polls would; the polls and
// the loop over the blocks stay outside it.  The loop is taken apart on
// CRand::replica(), so that no draw tests the generator's kind (as
// mkperm's perm_block).
template <bool Parallel, typename SeedOf, unsigned Discard, typename F>
inline void seeded_units(Seeder<SeedOf, Discard>& seeder, CRand& g, size_t lo, size_t hi, F& f) {
    for (size_t k = lo; k < hi; ++k) {
        if (Parallel && k != lo) seeder.reseed(g, k);
        f(g, k);
    }
}
template <bool Parallel, typename SeedOf, unsigned Discard, typename F>
[[gnu::noinline, gnu::flatten]] void seeded_block(Seeder<SeedOf, Discard>& seeder, size_t lo, size_t hi, F f) {
    CRand g = std::move(seeder.at(lo));
    if (g.replica()) seeded_units<Parallel>(seeder, g, lo, hi, f);
    else seeded_units<Parallel>(seeder, g, lo, hi, f);
    seeder.keep(std::move(g));
}
template <typename SeedOf, unsigned Discard, typename F>
inline void seeded_blocks(Seeder<SeedOf, Discard>& seeder, size_t n, size_t len, const StopCheck& stop, F&& f) {
    const bool parallel = seeder.parallel();
    for (const auto [lo, hi] : blocks(n, stop, len)) {
        if (parallel) seeded_block<true>(seeder, lo, hi, f);
        else seeded_block<false>(seeder, lo, hi, f);
    }
}

// Rows [0, rows) of `length` steps each, more than StopCheck::kEvery, drawn
// by f(g, i, from, to) in blocks of a row from the generator the Seeder hands
// out for row i, and polled between the blocks and the rows.  Out of line:
// a kernel calls it for rows too long for its blocks of rows, and its polls
// then leave the registers of the kernel's own loop alone.
template <typename F>
[[gnu::noinline]] void long_rows(Seeder<>& seeder, size_t rows, size_t length, const StopCheck& stop, const F& f) {
    for (size_t i = 0; i < rows; ++i) {
        if (i != 0) stop.poll();
        CRand& g = seeder.at(i);
        row_blocks(length, stop, [&](size_t from, size_t to) { f(g, i, from, to); });
    }
}

// Two distinct parents among Nind >= 2 rows: p1 = rand() mod Nind,
// p2 = (p1 + 1 + rand() mod (Nind - 1)) mod Nind.  The sum is below 2 Nind,
// so it is taken in 32 unsigned bits and reduced by one subtraction.
// `mod(r, d)` takes the remainders, so that ParentDraw and draw_parents
// share the rule and differ only in how they divide.
template <typename Mod>
inline void distinct_parents(CRand& g, uint32_t n, Mod&& mod, size_t& p1, size_t& p2) {
    const uint32_t a = mod(static_cast<uint32_t>(g.next()), n);
    const uint32_t b = a + 1 + mod(static_cast<uint32_t>(g.next()), n - 1);
    p1 = a;
    p2 = b >= n ? b - n : b;
}

// The parent draw of a kernel that draws many pairs: the divisors Nind and
// Nind - 1 are prepared once (common/fastmod.hpp) and kept while Nind stays
// the same.
class ParentDraw {
public:
    void operator()(CRand& g, int Nind, size_t& p1, size_t& p2) {
        const uint32_t n = static_cast<uint32_t>(Nind);
        if (n != rows_.value()) {
            rows_ = Divisor(n);
            others_ = Divisor(n - 1);
        }
        distinct_parents(
            g, n, [this, n](uint32_t r, uint32_t d) { return d == n ? rows_.mod(r) : others_.mod(r); }, p1, p2);
    }

private:
    Divisor rows_{0}, others_{0};
};

// One draw of two distinct parents (or of any two distinct positions among
// Nind), with plain remainders.
inline void draw_parents(CRand& g, int Nind, size_t& p1, size_t& p2) {
    distinct_parents(g, static_cast<uint32_t>(Nind), [](uint32_t r, uint32_t d) { return r % d; }, p1, p2);
}

}  // namespace mvx
