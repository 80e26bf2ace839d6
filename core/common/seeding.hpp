// What every random kernel that works row by row or pair by pair shares:
//   - PlusIndex and Seeder: the seeding rule of the Parallel flag (seeded
//     once, or reseeded before each pair or row), which the seeded forms of
//     the polled loop (common/polled.hpp) follow;
//   - kReseedSteps: what a reseeding weighs in a polled loop's cost;
//   - distinct_parents, ParentDraw, draw_parents: the draw of two distinct
//     parent rows.
// Plain C++, no Python.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>

#include "common/crand.hpp"
#include "common/fastmod.hpp"

namespace mvx {

// ----------------------------------------------------------- seeding --

// The seed of pair or row k under Parallel: randDelta + k in 32 bits.
struct PlusIndex {
    uint32_t operator()(int randDelta, size_t k) const {
        return static_cast<uint32_t>(randDelta) + static_cast<uint32_t>(k);
    }
};

// What a reseeding weighs in the cost of a polled loop (common/polled.hpp):
// CRand's seeding makes its 344 words one by one, about the work of as many
// draws, so a loop that reseeds per row or pick counts it among the row's
// steps.
constexpr size_t kReseedSteps = 344;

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
