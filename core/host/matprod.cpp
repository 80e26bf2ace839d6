// Out-of-line bodies of host/matprod.hpp.
#include "host/matprod.hpp"

#include <pybind11/pybind11.h>

#include <algorithm>

#include "common/polled.hpp"
#include "host/pycall.hpp"

namespace mvx {

namespace {
// Multiply-adds a step of the polled loop stands for (a BLAS does some
// dozens a nanosecond).
constexpr size_t kFmasPerStep = 16;
// What an entry of the result weighs besides its multiply-adds, in
// multiply-adds: a write to fresh memory, its page faults shared, takes some
// nanoseconds, and up to a hundred where a virtual machine's host backs the
// memory only as it is first touched (60 us a page measured): a product of
// few columns is all writes.
constexpr size_t kEntryFmas = 4096;
// A matrix times its own transpose stays numpy's one call (a symmetric
// rank-k update) up to the cut-off it always had, an entry weighing 512
// there: cut into blocks it is general products, whose last bits may differ.
constexpr size_t kSyrkEntryFmas = 512;
}  // namespace

namespace {

// A cut of `count` units (rows) of `weight` each into blocks of about
// `target`: `len` units a block, a multiple of the granule, and how many.
struct Cut {
    size_t len, blocks;
};
Cut cut_of(size_t count, size_t weight, size_t target, size_t granule) {
    size_t len = weight == 0 ? count : target / weight;
    len = len < granule ? granule : len - len % granule;
    // the last block takes a remainder of less than half a block
    return {len, count / len + (count % len >= (len + 1) / 2 ? 1 : 0)};
}

py::slice slice(size_t from, size_t to) {
    return py::slice(static_cast<Py_ssize_t>(from), static_cast<Py_ssize_t>(to), 1);
}

}  // namespace

mvx::array_t<double> matmul_t(const mvx::array_t<double>& a, const mvx::array_t<double>& b, const StopCheck& stop,
                              const ProductCut& cut) {
    const py::object& matmul = numpy().attr("matmul");
    const py::object bt = b.attr("T");
    const size_t n = static_cast<size_t>(a.shape(0)), m = static_cast<size_t>(a.shape(1));
    const size_t k = static_cast<size_t>(b.shape(0));
    const size_t granule = cut.granule == 0 ? 1 : cut.granule;
    // the weight of one row, and of one column, of the result, saturated
    const size_t per_row = k > SIZE_MAX / (m + kEntryFmas) ? SIZE_MAX : k * (m + kEntryFmas);
    const size_t per_col = n > SIZE_MAX / (m + kEntryFmas) ? SIZE_MAX : n * (m + kEntryFmas);
    const bool self = a.is(b);
    const size_t entry = self ? kSyrkEntryFmas : kEntryFmas;
    const size_t per_whole_row = k > SIZE_MAX / (m + entry) ? SIZE_MAX : k * (m + entry);
    const bool whole = per_whole_row == 0 || (n <= SIZE_MAX / per_whole_row && n * per_whole_row <= cut.whole_fmas);
    const Cut rows = cut_of(n, per_row, cut.block_fmas, granule), cols = cut_of(k, per_col, cut.block_fmas, granule);
    // a's rows, or where they are too few to cut or a granule of them is
    // heavier than a block (few individuals against very many reference
    // points), b's (the result's columns)
    const bool granule_heavy = per_row > cut.block_fmas / rows.len;
    const bool by_cols = !self && cols.blocks >= 2 && (rows.blocks < 2 || granule_heavy);
    if (whole || (rows.blocks < 2 && !by_cols)) {
        // the callers read and write it as an n x k C-ordered matrix
        const py::object r = mvx::call(matmul, a, bt);
        const mvx::dtype f64 = mvx::dtype::of<double>();
        return array_view_of<mvx::array_t<double>>(
            made_for_call(r, "numpy.matmul", {static_cast<Py_ssize_t>(n), static_cast<Py_ssize_t>(k)}, &f64),
            "numpy.matmul's result");
    }
    mvx::array_t<double> C = empty<double>(static_cast<Py_ssize_t>(n), static_cast<Py_ssize_t>(k));
    if (by_cols) {
        // A block of columns writes into every row of the result: its fresh
        // memory is first touched here, between polls, not by the first block.
        double* const c = data(C);
        polled_blocks(n * k, kEntryFmas / kFmasPerStep, stop, [c](Block b) { std::fill(c + b.lo, c + b.hi, 0.0); });
        polled_units(cols.blocks, cols.len * (per_col / kFmasPerStep + 1), stop, [&](size_t q) {
            const size_t lo = q * cols.len, hi = q + 1 == cols.blocks ? k : lo + cols.len;
            mvx::call(matmul, a, b[slice(lo, hi)].attr("T"),
                      mvx::arg("out") = C[py::make_tuple(slice(0, n), slice(lo, hi))]);
        });
        return C;
    }
    double* const c = data(C);
    polled_units(rows.blocks, rows.len * (per_row / kFmasPerStep + 1), stop, [&](size_t q) {
        const size_t lo = q * rows.len, hi = q + 1 == rows.blocks ? n : lo + rows.len;
        if (!self) {
            mvx::call(matmul, a[slice(lo, hi)], bt, mvx::arg("out") = C[slice(lo, hi)]);
            return;
        }
        // a a^T: the block's rows from the diagonal on, then the rest of
        // them mirrored from the rows above (so that the result stays exactly
        // symmetric, and each block writes its own rows only)
        mvx::call(matmul, a[slice(lo, hi)], a[slice(lo, n)].attr("T"),
                  mvx::arg("out") = C[py::make_tuple(slice(lo, hi), slice(lo, n))]);
        constexpr size_t kTile = 32;  // columns mirrored together, their rows in cache
        for (size_t j0 = 0; j0 < hi; j0 += kTile)
            for (size_t i = std::max(lo, j0 + 1); i < hi; ++i)
                for (size_t j = j0, j1 = std::min(j0 + kTile, i); j < j1; ++j) c[i * n + j] = c[j * n + i];
    });
    return C;
}

}  // namespace mvx
