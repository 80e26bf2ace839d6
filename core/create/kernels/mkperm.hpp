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
// table is filled in polled blocks.  Each block draws out of line from a
// generator of its own: without Parallel the Seeder's, moved in and back;
// with Parallel a Seeder of the block's, reseeded before each row as the
// call's would be.  The draws are those of the loop without polls.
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

// What the draws of a row read and write: the bounds, the pool table and
// its size in bytes, the slots the row took, the divisors of its genes.
struct PermPool {
    int32_t Lb, N;
    int32_t* pool;
    size_t bytes;
    int32_t* touched;
    const Divisor* mod;
};

// Genes [from, to) of a row, drawn while `rest` values remain in the pool;
// returns what remains.
inline int32_t perm_genes(CRand& g, int32_t* row, size_t from, size_t to, int32_t rest, const PermPool& p) {
    // copies: the int32 stores below could alias p's int32 fields
    const int32_t Lb = p.Lb, N = p.N;
    int32_t* const pool = p.pool;
    int32_t* const touched = p.touched;
    const Divisor* const mod = p.mod;
    const size_t bytes = p.bytes;
    for (size_t j = from; j < to; ++j) {
        const int32_t r = static_cast<int32_t>(mod[j].mod(static_cast<uint32_t>(g.next())));
        row[j] = Lb + pool_take(pool, rest, r);
        touched[j] = r;
        rest = update_restNum(pool, bytes, N, rest);
    }
    return rest;
}

// The slots genes [from, to) took, set back to -1.
inline void perm_reset(size_t from, size_t to, const PermPool& p) {
    for (size_t j = from; j < to; ++j) p.pool[static_cast<size_t>(p.touched[j])] = -1;
}

// A row of L genes drawn from a full pool, and the reset of the slots it
// took.  Inlined into the block functions below, whose generator is a local
// of their own: no call sits in the loop around the draws, so the
// generator's positions stay in registers.
MVX_STOP_INLINE inline void perm_row(CRand& g, int32_t* row, size_t L, const PermPool& p) {
    (void)perm_genes(g, row, 0, L, p.N, p);
    perm_reset(0, L, p);
}

// Rows [lo, hi) of L genes from generator g.
MVX_STOP_INLINE inline void perm_rows(CRand& g, int32_t* Chrom, size_t lo, size_t hi, size_t L, const PermPool& p) {
    if (L == 0) return;  // never so here; it spares the row loop a test of L per row
    for (int32_t *row = Chrom + lo * L, *end = Chrom + hi * L; row != end; row += L) perm_row(g, row, L, p);
}

// A block of rows without Parallel: out of line, from a generator moved in
// from `shared` and back.  The loop is taken apart on the generator's kind,
// so that its draws test nothing.
[[gnu::noinline]] inline void perm_block(CRand& shared, int32_t* Chrom, size_t lo, size_t hi, size_t L, PermPool p) {
    CRand g = std::move(shared);
    if (g.replica()) perm_rows(g, Chrom, lo, hi, L, p);
    else perm_rows(g, Chrom, lo, hi, L, p);
    shared = std::move(g);
}

// A block of rows with Parallel: out of line, each row from a Seeder of the
// block's own reseeded before it (the seeding rule does not depend on what
// came before); the Seeder hands the last row's state to the C library when
// the block ends.
[[gnu::noinline]] inline void perm_block_parallel(int32_t randDelta, int32_t* Chrom, size_t lo, size_t hi, size_t L,
                                                  PermPool p) {
    Seeder<> seeder(randDelta, true);
    for (size_t i = lo; i < hi; ++i) perm_row(seeder.at(i), Chrom + i * L, L, p);
}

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
    // Gene j of every row draws among N - j values: rand() mod N - j by a
    // divisor prepared once.
    std::vector<Divisor> mod;
    mod.reserve(L);
    for (const auto [lo, hi] : blocks(L, stop, StopCheck::kEvery / 32)) {  // a divisor takes a 64-bit division
        for (size_t j = lo; j < hi; ++j) mod.emplace_back(static_cast<uint32_t>(N - static_cast<int32_t>(j)));
    }

    const PermPool p{Lb, N, pool.data(), n * sizeof(int32_t), touched.data(), mod.data()};
    Seeder<> seeder(randDelta, Parallel != 0);
    if (L > StopCheck::kEvery) {  // rows longer than a poll's worth: polled inside
        int32_t rest = N;
        long_rows(seeder, rows, L, stop, [&](CRand& g, size_t i, size_t from, size_t to) {
            rest = perm_genes(g, Chrom + i * L, from, to, from == 0 ? N : rest, p);
            if (to == L) row_blocks(L, stop, [&](size_t a, size_t b) { perm_reset(a, b, p); });
        });
        return;
    }
    // Blocks of rows of about StopCheck::kEvery steps: a row's draws and
    // resets, the refill when it takes every value, its reseeding.
    const size_t row_steps = 2 * L + (L == n ? n : 0) + (Parallel != 0 ? kReseedSteps : 0);
    for (const auto [lo, hi] : blocks(rows, stop, StopCheck::kEvery / row_steps)) {
        if (Parallel != 0) perm_block_parallel(randDelta, Chrom, lo, hi, L, p);
        else perm_block(seeder.at(lo), Chrom, lo, hi, L, p);
    }
}

}  // namespace mvx
