// The shuffled order of the units of one crossing (genes or gene groups).
//
// Shared by the shuffle crossover (cxriffle) and the shuffled exponential
// crossover (cxriffrun): a forward shuffle of 0 .. n-1 in which step i swaps
// place i with place i + rand() % (n - i).  Every step draws, the last one
// too (it can only swap a place with itself), so a shuffle of n units costs
// exactly n draws.
//
// Plain C++ over raw buffers, no Python.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

#include "_crand.hpp"

namespace mvx {

// Fill order[0 .. n-1] with a fresh random permutation of 0 .. n-1.
inline void shuffled_order(int32_t* order, int n, CRand& g) {
    for (int i = 0; i < n; ++i) order[i] = i;
    for (int i = 0; i < n; ++i) std::swap(order[i], order[i + g.below(n - i)]);
}

}  // namespace mvx
