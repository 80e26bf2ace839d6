// Out-of-line bodies of refpoints/matprod.hpp.
#include "refpoints/matprod.hpp"

#include <pybind11/pybind11.h>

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
    // the weight of one row of the result, saturated
    const size_t per_row = k > SIZE_MAX / (m + kEntryFmas) ? SIZE_MAX : k * (m + kEntryFmas);
    const bool whole = per_row == 0 || (n <= SIZE_MAX / per_row && n * per_row <= cut.whole_fmas);
    const Cut rows = cut_of(n, per_row, cut.block_fmas, granule);
    if (whole || rows.blocks < 2 || a.is(b)) {
        // the callers read and write it as an n x k C-ordered matrix
        const py::object r = mvx::call(matmul, a, bt);
        const mvx::dtype f64 = mvx::dtype::of<double>();
        return as_array<mvx::array_t<double>>(numpy_result(r, "numpy.matmul",
                                                           {static_cast<Py_ssize_t>(n), static_cast<Py_ssize_t>(k)},
                                                           mvx::Use::write, &f64),
                                              "numpy.matmul's result");
    }
    mvx::array_t<double> C = empty<double>(static_cast<Py_ssize_t>(n), static_cast<Py_ssize_t>(k));
    polled_units(rows.blocks, rows.len * (per_row / kFmasPerStep + 1), stop, [&](size_t q) {
        const size_t lo = q * rows.len, hi = q + 1 == rows.blocks ? n : lo + rows.len;
        mvx::call(matmul, a[slice(lo, hi)], bt, mvx::arg("out") = C[slice(lo, hi)]);
    });
    return C;
}

}  // namespace mvx
