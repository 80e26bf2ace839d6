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
// would, so the rows are drawn exactly as with a new table per row.  A row is
// thus 2 Lind steps for the polled loop (common/polled.hpp): Lind draws, then
// Lind resets; the pool left to draw from is the row's state.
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
#include "common/polled.hpp"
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

// A row of L >= 1 genes drawn from a full pool, and the reset of the slots
// it took.
MVX_STOP_INLINE inline void perm_row(CRand& g, int32_t* row, size_t L, const PermPool& p) {
    if (L == 0) __builtin_unreachable();  // spares the row loop a test of L per row
    (void)perm_genes(g, row, 0, L, p.N, p);
    perm_reset(0, L, p);
}

inline void _mkperm(int32_t* Chrom, int Nind, int Lind, int Lb, int Ub, int32_t randDelta, int Parallel,
                    const StopCheck& stop) {
    const size_t rows = Nind > 0 ? static_cast<size_t>(Nind) : 0;
    const size_t L = Lind > 0 ? static_cast<size_t>(Lind) : 0;
    const int32_t N = static_cast<int32_t>(static_cast<int64_t>(Ub) - Lb + 1);
    const size_t n = N > 0 ? static_cast<size_t>(N) : 0;
    Seeder<> seeder(randDelta, Parallel != 0);
    // Rows without genes draw nothing: only the last row's seeding shows.
    if (L == 0) {
        if (rows > 0) seeder.at(rows - 1);
        return;
    }

    std::vector<int32_t> pool = polled_fill<int32_t>(n, -1, stop);
    std::vector<int32_t> touched = polled_fill<int32_t>(L, 0, stop);
    // Gene j of every row draws among N - j values: rand() mod N - j by a
    // divisor prepared once (a 64-bit division each).
    std::vector<Divisor> mod;
    mod.reserve(L);
    polled_units(L, 32, stop, [&](size_t j) { mod.emplace_back(static_cast<uint32_t>(N - static_cast<int32_t>(j))); });

    // Steps [0, L) of a row draw its genes, steps [L, 2L) reset the slots
    // they took; a row that takes every value refills the pool besides.
    const PermPool p{Lb, N, pool.data(), n * sizeof(int32_t), touched.data(), mod.data()};
    polled_seeded_rows_started_split(
        seeder, Rows{rows, 2 * L, 1, L == n ? n : 0}, stop, [N](CRand&, size_t) { return N; },
        [Chrom, L, p](CRand& g, int32_t&, size_t i) { perm_row(g, Chrom + i * L, L, p); },
        [Chrom, L, p](CRand& g, int32_t& rest, size_t i, size_t from, size_t to) {
            if (from < L) rest = perm_genes(g, Chrom + i * L, from, to < L ? to : L, rest, p);
            if (to > L) perm_reset(from > L ? from - L : 0, to - L, p);
        });
}

}  // namespace mvx
