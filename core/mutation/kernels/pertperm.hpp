// Permutation mutation (pertperm): a mutating row gets MutN changes; each
// gives a random position a different value of Lb..Ub, exchanging positions
// when the row already holds that value elsewhere, so no value repeats.
//
// Plain C++ over raw buffers, no Python.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

#include "common/crand.hpp"
#include "common/permcheck.hpp"
#include "common/seeding.hpp"
#include "common/stopcheck.hpp"
#include "mutation/kernels/fixvalue.hpp"

namespace mvx {

// Mutates the Nind x Lind int32 population in place.  Every gene lies in
// Lb..Ub; MutN >= 1 when Lind >= 1.  With Ub = Lb the range holds no other
// value: a mutating row makes its mutation draw and stays as it is.
inline void _pertperm(int32_t* chrom, int Nind, int Lind, int Lb, int Ub, int MutN, double pm, int randDelta,
                      int Parallel, const StopCheck& stop = StopCheck()) {
    const size_t n = Nind > 0 ? static_cast<size_t>(Nind) : 0;
    const size_t L = Lind > 0 ? static_cast<size_t>(Lind) : 0;
    const uint64_t R = static_cast<uint64_t>(perm::value_range(Lb, Ub));
    const bool changes = L != 0 && R >= 2;
    perm::PositionMap map(Lb, Ub, L);
    Seeder<> seeder(randDelta, Parallel != 0);
    // A row costs its draw, and a mutating one its MutN changes besides.
    StopMeter meter(stop);
    for (size_t i = 0; i < n; ++i) {
        meter.add(kReseedSteps);
        CRand& g = seeder.at(i);
        if (!(pm > g.uniform()) || !changes) continue;
        meter.add(L + 4 * static_cast<size_t>(MutN));
        int32_t* row = chrom + i * L;
        map.fill(row, 0, L);
        for (int c = 0; c < MutN; ++c) {
            const size_t k = static_cast<size_t>(g.next()) % L;
            const int32_t old = row[k];
            const uint64_t v = perm::offset(old, Lb);
            const uint64_t w = (v + 1 + static_cast<uint64_t>(g.next()) % (R - 1)) % R;
            const int32_t value = static_cast<int32_t>(static_cast<uint32_t>(Lb) + static_cast<uint32_t>(w));
            const int32_t t = map.at(value);
            if (t == -1) {
                row[k] = value;
                map.set(value, static_cast<int32_t>(k));
                map.set(old, -1);
            } else {
                std::swap(row[k], row[t]);
                map.set(old, t);
                map.set(value, static_cast<int32_t>(k));
            }
        }
        map.clear(row, 0, L);
    }
}

}  // namespace mvx
