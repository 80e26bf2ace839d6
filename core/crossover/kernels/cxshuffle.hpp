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
// reciprocals are taken once per call (common/fastmod.hpp).
//
// Plain C++ over raw buffers, no Python.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "common/crand.hpp"
#include "common/fastmod.hpp"

namespace mvx {

// The forward shuffle of n units (n >= 0).
class Shuffle {
public:
    explicit Shuffle(int n) {
        for (int d = n; d >= 1; --d) steps_.emplace_back(static_cast<uint32_t>(d));
    }

    // Fill order[0 .. n-1] with a fresh random permutation of 0 .. n-1: n draws.
    void operator()(int32_t* order, CRand& g) const {
        const size_t n = steps_.size();
        for (size_t i = 0; i < n; ++i) order[i] = static_cast<int32_t>(i);
        for (size_t i = 0; i < n; ++i) std::swap(order[i], order[i + steps_[i].mod(static_cast<uint32_t>(g.next()))]);
    }

private:
    std::vector<Divisor> steps_;  // steps_[i]: n - i
};

}  // namespace mvx
