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

// rows_per_poll(L): the block of rows (or units) of L genes between two
// Ctrl-C polls, about StopCheck::kEvery cheap steps, a row's own seeding and
// draws counting as kRowSteps (a reseed under Parallel runs the C library's
// 344 warm-up steps), so that a poll comes every few milliseconds whatever L
// is.
inline constexpr size_t kRowSteps = 344;
inline size_t rows_per_poll(size_t L) { return StopCheck::kEvery / (L + kRowSteps); }

// The seed of pair or row k under Parallel: randDelta + k in 32 bits.
struct PlusIndex {
    uint32_t operator()(int randDelta, size_t k) const {
        return static_cast<uint32_t>(randDelta) + static_cast<uint32_t>(k);
    }
};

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
// the loop over the blocks stay outside it.
// GCC: the block's loop over genes is split on what stays the same through
// it (whether the generator is the C library's replica), as the loop without
// polls was; the floating-point contraction stays off as everywhere else.
#if defined(__GNUC__) && !defined(__clang__)
#define MVX_BLOCK_LOOP __attribute__((optimize("unswitch-loops", "fp-contract=off")))
#else
#define MVX_BLOCK_LOOP
#endif

template <bool Parallel, typename SeedOf, unsigned Discard, typename F>
[[gnu::noinline, gnu::flatten]] MVX_BLOCK_LOOP void seeded_block(Seeder<SeedOf, Discard>& seeder, size_t lo, size_t hi, F f) {
    CRand g = std::move(seeder.at(lo));
    for (size_t k = lo; k < hi; ++k) {
        if (Parallel && k != lo) seeder.reseed(g, k);
        f(g, k);
    }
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
