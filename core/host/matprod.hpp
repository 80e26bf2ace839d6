// numpy's matrix product of a large pair of matrices, cut into blocks of the
// first one's rows with a poll between them, so that a product of seconds
// answers Ctrl-C (host/stop.hpp).
//
// A product weighs its multiply-adds and, for each entry of its result, 4096
// more (the write of fresh memory).  One of at most `whole_fmas` is numpy's
// one call, as it always was.  A heavier one is written block by block into
// its result, each block numpy's product of some rows of `a` with all of
// `b`: `granule` rows or a multiple of it, weighing about `block_fmas`; rows
// left over at the end make a last block of their own when they are half a
// block or more, else they join the one before (so no block is less than
// half of one, nor one row alone, and every block starts on a multiple of
// `granule`).  Where a has too few rows for two blocks, or a granule of its
// rows weighs more than a block (few individuals against many reference
// points), the blocks are b's rows, the result's columns, cut the same way;
// the result is then zeroed between polls first, as each such block writes
// into every one of its rows.
//
// The bits.  A BLAS computes each entry as a sum over the shared dimension
// in an order of its own; OpenBLAS's order depends on the kernel, which it
// may switch for a narrow product (one row: a matrix-vector product; a small
// product: its small-matrix kernels) and on the row groups its kernel takes
// together.  Blocks of a multiple of 48 rows or columns (the groups of 4,
// 8, 12 and 16 of its x86-64 kernels) that each weigh far more than its
// small-matrix limit give the whole product's bits with one BLAS thread.  With several
// threads OpenBLAS splits a product among them by its size, and the bits of
// a whole product already depend on the thread count; a block is split as a
// smaller product, so its last bits may differ from the whole product's.
// numpy's product of a matrix with its own transpose (b the same object as
// a) is a symmetric rank-k update (syrk), whose sums run in another order
// than the general product's.  Cut into blocks, a block's rows are computed
// from the diagonal on as a general product (the last block as numpy's syrk
// again), the rest of them mirrored from the rows above: exactly symmetric
// as syrk's result, half the work, but past `whole_fmas` its last bits may
// differ from that one call's.  So that no product that was one call before
// changes its bits, its entries weigh 512 multiply-adds, not 4096, when it
// is decided whether it is one call.
#pragma once

#include <cstddef>

#include "common/stopcheck.hpp"
#include "host/host.hpp"

namespace mvx {

struct ProductCut {
    // Up to here one call: about a tenth of a second of a core.
    size_t whole_fmas = size_t(1) << 32;
    // A block: a quarter of that (half to one and a half of it), so that
    // one block with its fresh memory stays well inside the half second of
    // CPU that Ctrl-C may wait on a busy host.  OpenBLAS packs b anew for
    // each block, which a smaller block pays for in speed.
    size_t block_fmas = size_t(1) << 30;
    size_t granule = 48;
};

// numpy.matmul(a, b.T) of two C-contiguous float64 matrices (n x m, k x m):
// a new C-contiguous n x k matrix.
mvx::array_t<double> matmul_t(const mvx::array_t<double>& a, const mvx::array_t<double>& b, const StopCheck& stop,
                              const ProductCut& cut = ProductCut());

}  // namespace mvx
