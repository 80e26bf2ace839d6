// mkperm's kernel: rows of Lind distinct values of Lb .. Ub.
//
// Every gene is one draw without replacement (the pool move of randomChoice
// at r = rand() mod restNum, then update_restNum) from the pool 0 .. N - 1,
// N = Ub - Lb + 1, plus Lb; each row starts from a full pool.  Seeding is
// the Seeder rule (common/seeding.hpp), row by row: with Parallel 0 the
// generator is seeded once with randDelta; with Parallel 1 it is reseeded
// with randDelta + i (unsigned 32-bit) before row i.
//
// The pool table is allocated once per call; after each row only the slots
// that row wrote are set back to -1, which leaves the table as a fresh fill
// would, so the rows are drawn exactly as with a new table per row.
//
// Ctrl-C: rows are taken in blocks of about StopCheck::kEvery steps (a
// row's draws, the reset of the slots it wrote, a reseeding, a refill of the
// pool), a row longer than that is polled inside (row_blocks), and the pool
// table is filled in polled blocks.  The generator is the Seeder's own, as
// without polls, so the draws are those of the loop without them.
//
// The caller guarantees Lind <= N < 2^31.  Plain C++, no Python.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/crand.hpp"
#include "common/fastmod.hpp"
#include "common/randomchoice.hpp"
#include "common/seeding.hpp"
#include "common/stopcheck.hpp"

namespace mvx {

inline void _mkperm(int32_t* Chrom, int Nind, int Lind, int Lb, int Ub, int32_t randDelta, int Parallel,
                    const StopCheck& stop = StopCheck()) {
    const size_t rows = Nind > 0 ? static_cast<size_t>(Nind) : 0;
    const size_t L = Lind > 0 ? static_cast<size_t>(Lind) : 0;
    const int32_t N = static_cast<int32_t>(static_cast<int64_t>(Ub) - Lb + 1);
    const size_t n = N > 0 ? static_cast<size_t>(N) : 0;
    // Rows without genes draw nothing: only the last row's seeding shows.
    if (L == 0) {
        Seeder<> seeder(randDelta, Parallel != 0);
        if (rows > 0) seeder.at(rows - 1);
        return;
    }

    std::vector<int32_t> pool;  // every slot -1, filled between polls (fresh memory is slow to fill)
    pool.reserve(n);
    for (const auto [lo, hi] : blocks(n, stop)) pool.insert(pool.end(), hi - lo, -1);
    std::vector<int32_t> touched(L);
    const size_t bytes = n * sizeof(int32_t);
    // Gene j of every row draws among N - j values: rand() mod N - j by a
    // divisor prepared once.
    std::vector<Divisor> mod;
    mod.reserve(L);
    for (size_t j = 0; j < L; ++j) mod.emplace_back(static_cast<uint32_t>(N - static_cast<int32_t>(j)));

    Seeder<> seeder(randDelta, Parallel != 0);
    // A row's steps: its draws and resets, the refill when it takes every
    // value, its reseeding.
    const size_t row_steps = 2 * L + (L == n ? n : 0) + (Parallel != 0 ? kReseedSteps : 0);
    for (const auto [lo, hi] : blocks(rows, stop, StopCheck::kEvery / row_steps)) {
        for (size_t i = lo; i < hi; ++i) {
            CRand& g = seeder.at(i);
            int32_t* row = Chrom + i * L;
            int32_t restNum = N;
            row_blocks(L, stop, [&](size_t from, size_t to) {
                for (size_t j = from; j < to; ++j) {
                    const int32_t r = static_cast<int32_t>(mod[j].mod(static_cast<uint32_t>(g.next())));
                    row[j] = Lb + pool_take(pool.data(), restNum, r);
                    touched[j] = r;
                    restNum = update_restNum(pool.data(), bytes, N, restNum);
                }
            });
            row_blocks(L, stop, [&](size_t from, size_t to) {
                for (size_t j = from; j < to; ++j) pool[static_cast<size_t>(touched[j])] = -1;
            });
        }
    }
}

}  // namespace mvx
