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
// table is filled in polled blocks.  Without Parallel each block draws from
// a generator of its own, moved out of the Seeder and back, so the draws are
// those of the loop without polls.
//
// The caller guarantees Lind <= N < 2^31.  Plain C++, no Python.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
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

    std::vector<int32_t> pool = polled_fill<int32_t>(n, -1, stop);
    std::vector<int32_t> touched(L);
    const size_t bytes = n * sizeof(int32_t);
    // Gene j of every row draws among N - j values: rand() mod N - j by a
    // divisor prepared once.
    std::vector<Divisor> mod;
    mod.reserve(L);
    for (const auto [lo, hi] : blocks(L, stop, StopCheck::kEvery / 32)) {  // a divisor takes a 128-bit division
        for (size_t j = lo; j < hi; ++j) mod.emplace_back(static_cast<uint32_t>(N - static_cast<int32_t>(j)));
    }

    // Genes [from, to) of row i, drawn while `rest` values remain in the
    // pool, and the reset of the slots they wrote: copies of what they use,
    // so that the draws keep it in registers.
    auto genes = [Chrom, L, Lb, N, bytes, p = pool.data(), t = touched.data(),
                  m = mod.data()](CRand& g, size_t i, size_t from, size_t to, int32_t rest) MVX_STOP_INLINE {
        int32_t* row = Chrom + i * L;
        for (size_t j = from; j < to; ++j) {
            const int32_t r = static_cast<int32_t>(m[j].mod(static_cast<uint32_t>(g.next())));
            row[j] = Lb + pool_take(p, rest, r);
            t[j] = r;
            rest = update_restNum(p, bytes, N, rest);
        }
        return rest;
    };
    auto reset = [p = pool.data(), t = touched.data()](size_t from, size_t to) MVX_STOP_INLINE {
        for (size_t j = from; j < to; ++j) p[static_cast<size_t>(t[j])] = -1;
    };
    Seeder<> seeder(randDelta, Parallel != 0);
    if (L > StopCheck::kEvery) {  // rows longer than a poll's worth: polled inside
        int32_t rest = N;
        long_rows(seeder, rows, L, stop, [&](CRand& g, size_t i, size_t from, size_t to) {
            rest = genes(g, i, from, to, from == 0 ? N : rest);
            if (to == L) row_blocks(L, stop, reset);
        });
        return;
    }
    // Blocks of rows of about StopCheck::kEvery steps (a row's draws and
    // resets, the refill when it takes every value, its reseeding).  Without
    // Parallel the block draws from a generator of its own (see tournaments).
    const size_t row_steps = 2 * L + (L == n ? n : 0) + (Parallel != 0 ? kReseedSteps : 0);
    const size_t per = row_steps < StopCheck::kEvery ? StopCheck::kEvery / row_steps : 1;
    for (size_t lo = 0; lo < rows; lo += per) {  // blocks() by hand: fewer registers held across the draws
        if (lo != 0) stop.poll();
        const size_t hi = rows - lo < per ? rows : lo + per;
        if (Parallel != 0) {
            for (size_t i = lo; i < hi; ++i) {
                (void)genes(seeder.at(i), i, 0, L, N);
                reset(0, L);
            }
        } else {
            CRand g = std::move(seeder.at(lo));
            for (size_t i = lo; i < hi; ++i) {
                (void)genes(g, i, 0, L, N);
                reset(0, L);
            }
            seeder.at(lo) = std::move(g);
        }
    }
}

}  // namespace mvx
