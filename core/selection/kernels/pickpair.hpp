// One-to-one survivor selection kernels (pickpair).
//
// The Nind = Nsel * SUBPOP rows form SUBPOP consecutive blocks of Nsel rows;
// F(j, k) is the fitness of row k * Nsel + j, position j of block k.  For
// each position the strictly fittest block survives (ties and NaN keep the
// lowest block); entry j of the result is that row.  The Nsel survivors are
// then shuffled by shuffle_index with the seed (one srand, Nsel draws).
//
// Plain C++ over raw buffers, no Python.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/matcore.hpp"
#include "common/polled.hpp"
#include "common/stopcheck.hpp"

namespace mvx {

// F(j, k) read from a fitness column of Nsel * SUBPOP values `stride` bytes apart.
struct BlockColumn {
    const char* base;
    std::ptrdiff_t stride;
    size_t Nsel;
    double operator()(size_t j, size_t k) const {
        double v;
        std::memcpy(&v, base + static_cast<std::ptrdiff_t>(k * Nsel + j) * stride, sizeof v);
        return v;
    }
};

// F(j, k) read from a row-major Nsel x SUBPOP matrix.
struct BlockMatrix {
    const double* F;
    size_t SUBPOP;
    double operator()(size_t j, size_t k) const { return F[j * SUBPOP + k]; }
};

// The survivors into out[0..Nsel), then the shuffle.  Blocks are visited one
// after another (contiguous reads), each a row of the polled loop: for each
// position the blocks are still compared in ascending order, so the strict
// comparison decides as stated.  A position of a block is two fitness
// values read and compared, and the survivor written.
template <class Fit>
inline void survivors(const Fit& F, int32_t* out, size_t Nsel, size_t SUBPOP, int seed, const StopCheck& stop) {
    polled_blocks(Nsel, 1, stop, [out](Block b) { std::fill(out + b.lo, out + b.hi, 0); });
    polled_rows(Rows{SUBPOP > 1 ? SUBPOP - 1 : 0, Nsel, 4}, stop, [F, out](size_t r, size_t from, size_t to) {
        const size_t k = r + 1;
        for (size_t j = from; j < to; ++j)
            if (F(j, k) > F(j, static_cast<size_t>(out[j]))) out[j] = static_cast<int32_t>(k);
    });
    polled_units(Nsel, 1, stop,
                 [out, Nsel](size_t j) { out[j] = static_cast<int32_t>(static_cast<size_t>(out[j]) * Nsel + j); });
    shuffle_index(out, static_cast<int>(Nsel), seed, stop);
}

// _pickpair: F row-major Nsel x SUBPOP; Parallel changes nothing.
inline void _pickpair(const double* F, int32_t* out, int Nsel, int SUBPOP, int seed, int /*Parallel*/,
                      const StopCheck& stop) {
    survivors(BlockMatrix{F, static_cast<size_t>(SUBPOP)}, out, static_cast<size_t>(Nsel), static_cast<size_t>(SUBPOP),
              seed, stop);
}

}  // namespace mvx
