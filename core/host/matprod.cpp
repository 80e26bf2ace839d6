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
// nanoseconds (a product of few columns is all writes).
constexpr size_t kEntryFmas = 512;
}  // namespace

mvx::array_t<double> matmul_t(const mvx::array_t<double>& a, const mvx::array_t<double>& b, const StopCheck& stop,
                              const ProductCut& cut) {
    const py::object& matmul = numpy().attr("matmul");
    const py::object bt = b.attr("T");
    const size_t n = static_cast<size_t>(a.shape(0)), m = static_cast<size_t>(a.shape(1));
    const size_t k = static_cast<size_t>(b.shape(0));
    // the weight of one row of the result in multiply-adds, saturated
    const size_t per_row = k > SIZE_MAX / (m + kEntryFmas) ? SIZE_MAX : k * (m + kEntryFmas);
    const size_t granule = cut.granule == 0 ? 1 : cut.granule;
    size_t rows = per_row == 0 ? n : cut.block_fmas / per_row;  // rows of a block
    rows = rows < granule ? granule : rows - rows % granule;
    // blocks of `rows`, the last one taking a remainder of less than half a block
    const size_t blocks = n / rows + (n % rows >= (rows + 1) / 2 ? 1 : 0);
    const bool whole = per_row == 0 || (n <= SIZE_MAX / per_row && n * per_row <= cut.whole_fmas);
    if (whole || blocks < 2) return mvx::array_t<double>(mvx::call(matmul, a, bt));
    mvx::array_t<double> C = empty<double>(static_cast<Py_ssize_t>(n), static_cast<Py_ssize_t>(k));
    const auto slice = [](size_t from, size_t to) {
        return py::slice(static_cast<Py_ssize_t>(from), static_cast<Py_ssize_t>(to), 1);
    };
    const bool self = a.is(b);
    double* const c = data(C);
    polled_units(blocks, rows * (per_row / kFmasPerStep + 1), stop, [&](size_t q) {
        const size_t lo = q * rows, hi = q + 1 == blocks ? n : lo + rows;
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
