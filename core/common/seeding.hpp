// The seeding rule of the Parallel flag and the draw of two distinct parent
// rows, shared by every random kernel that works row by row or pair by pair.
// Plain C++, no Python.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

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
    Seeder(int randDelta, bool parallel, SeedOf seed_of = SeedOf())
        : delta_(randDelta), parallel_(parallel), seed_of_(seed_of) {
        if (!parallel_) skip(g_.emplace(static_cast<uint32_t>(randDelta)));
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
// p2 = (p1 + 1 + rand() mod (Nind - 1)) mod Nind.  The sum is below
// 2 Nind, so it is taken in 32 unsigned bits and reduced by one subtraction.
inline void draw_parents(CRand& g, int Nind, size_t& p1, size_t& p2) {
    const uint32_t n = static_cast<uint32_t>(Nind);
    const uint32_t a = static_cast<uint32_t>(g.next()) % n;
    const uint32_t b = a + 1 + static_cast<uint32_t>(g.next()) % (n - 1);
    p1 = a;
    p2 = b >= n ? b - n : b;
}

// draw_parents with the divisors Nind and Nind - 1 taken once (common/fastmod.hpp)
// for the many rows of a call: the same draws and the same parents.
class ParentDraw {
public:
    void operator()(CRand& g, int Nind, size_t& p1, size_t& p2) {
        if (static_cast<uint32_t>(Nind) != rows_.value()) {
            rows_ = Divisor(static_cast<uint32_t>(Nind));
            others_ = Divisor(static_cast<uint32_t>(Nind) - 1);
        }
        const uint32_t n = rows_.value();
        const uint32_t a = rows_.mod(static_cast<uint32_t>(g.next()));
        const uint32_t b = a + 1 + others_.mod(static_cast<uint32_t>(g.next()));
        p1 = a;
        p2 = b >= n ? b - n : b;
    }

private:
    Divisor rows_{0}, others_{0};
};

}  // namespace mvx
