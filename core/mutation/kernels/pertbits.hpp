// Bit-flip mutation (pertbits): gene j of every row becomes 1 - v with the
// probability pm[j], one uniform draw per gene in row-major order whatever
// pm holds (pm 0 never flips, 1 always does, NaN never).  The flip is
// arithmetic on the int32 value, taken modulo 2^32, so 2 becomes -1 and
// -2^31 wraps instead of overflowing.  The rows are a polled loop
// (common/polled.hpp) of genes of a draw, a test and a flip, polled inside
// long rows too.
//
// Plain C++ over raw buffers, no Python.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/crand.hpp"
#include "common/polled.hpp"
#include "common/seeding.hpp"

namespace mvx {

inline void _pertbits(const int32_t* OldChrom, size_t Nind, size_t Lind, int32_t* NewChrom, const double* pm,
                      int randDelta, bool Parallel, const StopCheck& stop) {
    Seeder<> seeder(randDelta, Parallel);
    // a gene: a draw, a test and a flip
    polled_seeded_rows(seeder, Rows{Nind, Lind, 2}, stop, [=](CRand& g, size_t i, size_t from, size_t to) {
        const int32_t* src = OldChrom + i * Lind;
        int32_t* dst = NewChrom + i * Lind;
        for (size_t j = from; j < to; ++j) {
            const uint32_t v = static_cast<uint32_t>(src[j]);
            // All ones when the gene flips: the select stays free of branches.
            const uint32_t flip = 0u - static_cast<uint32_t>(pm[j] > g.uniform());
            dst[j] = static_cast<int32_t>(v ^ ((v ^ (1u - v)) & flip));
        }
    });
}

}  // namespace mvx
