// Permutation mutation (pertperm): a mutating row gets MutN changes; each
// gives a random position a different value of Lb..Ub, exchanging positions
// when the row already holds that value elsewhere, so no value repeats.
// The rows are a polled loop (common/polled.hpp) whose mutation draw is the
// row's state; a long row is polled between its genes and changes.
//
// Plain C++ over raw buffers, no Python.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

#include "common/crand.hpp"
#include "common/permcheck.hpp"
#include "common/polled.hpp"
#include "common/seeding.hpp"
#include "mutation/kernels/fixvalue.hpp"

namespace mvx {

// Items [from, to) of a mutating row of L genes whose values span R: items
// below L place gene j in the map, the others are its changes, each giving a
// random position a different value of Lb..Ub (exchanging positions when
// the row holds that value elsewhere).
MVX_STOP_INLINE inline void perm_items(CRand& g, int32_t* row, size_t L, uint64_t R, int32_t Lb, perm::PositionMap& map,
                                       size_t from, size_t to) {
    const size_t placed = to < L ? to : L;
    for (size_t j = from; j < placed; ++j) map.set(row[j], static_cast<int32_t>(j));
    for (size_t c = from > L ? from : L; c < to; ++c) {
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
}

// Mutates the Nind x Lind int32 population in place.  Every gene lies in
// Lb..Ub; MutN >= 1 when Lind >= 1.  With Ub = Lb the range holds no other
// value: a mutating row makes its mutation draw and stays as it is.
inline void _pertperm(int32_t* chrom, int Nind, int Lind, int Lb, int Ub, int MutN, double pm, int randDelta,
                      int Parallel, const StopCheck& stop) {
    const size_t n = Nind > 0 ? static_cast<size_t>(Nind) : 0;
    const size_t L = Lind > 0 ? static_cast<size_t>(Lind) : 0;
    const uint64_t R = static_cast<uint64_t>(perm::value_range(Lb, Ub));
    // A mutating row's items: its genes placed in the map, then its MutN
    // changes, then its genes again, whose values (those the map holds)
    // are taken out of it.
    const size_t changes = static_cast<size_t>(MutN);
    const size_t items = L != 0 && R >= 2 ? 2 * L + changes : 0;
    perm::PositionMap map(Lb, Ub, L, stop);
    Seeder<> seeder(randDelta, Parallel != 0);
    // a row: its mutation draw; an item at most two draws, three remainders
    // and the moves of a change in the map (and its share of the reset)
    polled_seeded_rows_started(
        seeder, Rows{n, items, 2 * pert::kDrawSteps + 40, pert::kDrawSteps}, stop,
        [pm](CRand& g, size_t) { return pm > g.uniform(); },
        [chrom, L, changes, R, Lb, map = &map](CRand& g, bool& mutating, size_t i, size_t from, size_t to) {
            if (!mutating) return;
            int32_t* row = chrom + i * L;
            const size_t changed = L + changes;  // the items that place and change
            perm_items(g, row, L, R, Lb, *map, from, to < changed ? to : changed);
            if (to > changed) map->clear(row, (from > changed ? from : changed) - changed, to - changed);
        });
}

}  // namespace mvx
