// The shuffled order of the units of one crossing (genes or gene groups).
//
// Shared by the shuffle crossover (cxriffle) and the shuffled exponential
// crossover (cxriffrun): a forward shuffle of 0 .. n-1 in which step i swaps
// place i with place i + rand() % (n - i).  Every step draws, the last one
// too (it can only swap a place with itself), so a shuffle of n units costs
// exactly n draws.
//
// Every crossing shuffles, one remainder per unit, by the divisors n, n-1,
// .., 1 in turn; they are the same for every crossing of a call, so their
// reciprocals are taken once per call (common/fastmod.hpp), a 64-bit
// division each.
//
// A shuffle is 2 n steps: steps [0, n) set the places to 0 .. n-1, steps
// [n, 2n) make the swaps, so that a long one is made in pieces.
//
// Plain C++ over raw buffers, no Python.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "common/crand.hpp"
#include "common/fastmod.hpp"
#include "common/polled.hpp"
#include "crossover/kernels/genegroups.hpp"

namespace mvx {

// The forward shuffle of n units (n >= 0).
class Shuffle {
public:
    Shuffle(int n, const StopCheck& stop) {
        const size_t m = cx::extent(n);
        steps_.reserve(m);
        polled_units(m, 32, stop, [&](size_t i) { steps_.emplace_back(static_cast<uint32_t>(m - i)); });
    }

    size_t steps() const { return 2 * steps_.size(); }

    // A fresh random permutation of 0 .. n-1 in order[0 .. n-1]: n draws.
    void operator()(int32_t* order, CRand& g) const {
        places(order, 0, steps_.size());
        swaps(order, g, 0, steps_.size());
    }
    // Its steps [from, to): the places, then the swaps.
    void step(int32_t* order, CRand& g, size_t from, size_t to) const {
        cx::phases(
            from, to, steps_.size(), [&](size_t a, size_t b) { places(order, a, b); }, steps_.size(),
            [&](size_t a, size_t b) { swaps(order, g, a, b); });
    }

private:
    static void places(int32_t* order, size_t from, size_t to) {
        for (size_t i = from; i < to; ++i) order[i] = static_cast<int32_t>(i);
    }
    void swaps(int32_t* order, CRand& g, size_t from, size_t to) const {
        for (size_t i = from; i < to; ++i)
            std::swap(order[i], order[i + steps_[i].mod(static_cast<uint32_t>(g.next()))]);
    }

    std::vector<Divisor> steps_;  // steps_[i]: n - i
};

}  // namespace mvx
