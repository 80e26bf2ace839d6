// numpy's matrix product of a large pair of matrices, cut into blocks of the
// first one's rows with a poll between them, so that a product of seconds
// answers Ctrl-C (host/stop.hpp): the cosine functions' product.
//
// A product weighs its multiply-adds and, for each entry of its result, 4096
// more (the write of fresh memory).  One of at most `whole_fmas` is numpy's
// one call, as it always was.  A heavier one is written block by block into
// its result, each block numpy's product of some rows of `a` with all of
// `b`: `granule` rows or a multiple of it, weighing about `block_fmas` (one
// granule where a granule weighs more); rows left over at the end make a
// last block of their own when they are half a block or more, else they join
// the one before (so no block is less than half of one, nor one row alone,
// and every block starts on a multiple of `granule`).  A product whose rows
// make fewer than two blocks (fewer than a granule and a half, 72 rows: few
// individuals against many reference points) stays numpy's one call, as
// does a matrix times its own transpose (b the same object as a), whatever
// their size: neither answers Ctrl-C before its end.
//
// The bits.  A BLAS computes each entry as a sum over the shared dimension
// in an order of its own; OpenBLAS's order depends on the kernel, which it
// may switch for a narrow product (one row: a matrix-vector product; a small
// product: its small-matrix kernels) and on the row groups its kernel takes
// together.  Blocks of a multiple of 48 rows (the groups of 4, 8, 12 and 16
// of its x86-64 kernels) that each weigh far more than its small-matrix
// limit give the whole product's bits with one BLAS thread.  Blocks of b's
// rows (the result's columns) do not: with one BLAS thread, two standard
// normal 1500 x 20000 matrices cut so gave another last bit in some
// thousands of the 2.25 million entries; nor do blocks of a product of a
// matrix with its own transpose, which numpy makes a symmetric rank-k update
// (syrk) whose sums run in another order than a general product's (some
// hundreds of entries there).  So neither is cut.  With several BLAS threads
// OpenBLAS splits a product among them by its size, and the bits of a whole
// product already depend on the thread count; a block is split as a smaller
// product, so its last bits may differ from the whole product's.
#pragma once

#include <cstddef>

#include "common/stopcheck.hpp"
#include "host/host.hpp"

namespace mvx {

struct ProductCut {
    // Up to here one call: at most about a tenth of a second of CPU on a slow
    // core of about 10 G multiply-adds a second, with every core of the
    // machine busy (one BLAS thread): 0.04 to 0.08 s measured for products
    // of this weight, 100 x 51000 against 100 x 51000 (nearly all
    // multiply-adds) and 1000 x 1250 against 100 x 1250.
    size_t whole_fmas = size_t(1) << 29;
    // A block: a quarter of that (half to one and a half of it, at most a
    // few hundredths of a second of such a core), so that one block with its
    // fresh memory stays far inside the half second of CPU that Ctrl-C may
    // wait on a busy host.  OpenBLAS packs b anew for each block, which a
    // smaller block pays for in speed.
    size_t block_fmas = size_t(1) << 27;
    size_t granule = 48;
};

// numpy.matmul(a, b.T) of two C-contiguous float64 matrices (n x m, k x m):
// a new C-contiguous n x k matrix.
mvx::array_t<double> matmul_t(const mvx::array_t<double>& a, const mvx::array_t<double>& b, const StopCheck& stop,
                              const ProductCut& cut = ProductCut());

}  // namespace mvx
