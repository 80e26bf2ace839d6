// _sortpaths: the two ways the sorting modules assign levels, side by side
// for the test suite: the fast path that serves NaN-free input and each
// module's own kernel, which serves input holding NaN.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <string>
#include <vector>

#include "sorting/sortframe.hpp"
#include "sorting/kernels/layerelim.hpp"
#include "sorting/kernels/layerseq.hpp"
#include "sorting/kernels/layertree.hpp"

namespace py = pybind11;

// (levels, levelNo) of a C-contiguous float64 matrix by `path`: "fast",
// "layertree" or "layerseq" over its distinct rows, "layerelim" over every
// row; needNum already capped at the number of rows.
static py::tuple levels(const py::array_t<double, py::array::c_style | py::array::forcecast>& X, int needNum,
                        int needLevel, const std::string& path) {
    if (X.ndim() != 2) mvx::sorting::wrong_dims(2, X.ndim());
    const size_t n = static_cast<size_t>(X.shape(0)), m = static_cast<size_t>(X.shape(1));
    if (path == "layerelim") {
        std::vector<const double*> rowPtr(n);
        for (size_t i = 0; i < n; ++i) rowPtr[i] = X.data() + i * m;
        std::vector<int32_t> lv(n, 0);
        int64_t levelNo = 1;
        mvx::elim::layersort(rowPtr.data(), n, static_cast<int>(m), needNum, needLevel, lv.data(), &levelNo);
        return py::make_tuple(mvx::sorting::row_levels(lv.data(), nullptr, n), levelNo);
    }
    mvx::sorting::LevelKernel kernel = path == "fast"        ? &mvx::sorting::dominance_levels
                                       : path == "layertree" ? &mvx::tree::layersort
                                       : path == "layerseq"  ? &mvx::seq::layersort
                                                             : nullptr;
    if (!kernel) throw py::value_error("unknown path: " + path);
    const mvx::sorting::Distinct d = mvx::sorting::distinct_rows(X, n, m);
    if (d.nan) throw py::value_error("the paths are compared on NaN-free rows");
    return mvx::sorting::spread_levels(d, n, m, needNum, needLevel, kernel);
}

PYBIND11_MODULE(_sortpaths, m) {
    mvx::import_numpy();
    m.doc() = "Internal: the sorting modules' fast path and their own kernels, for tests.";
    m.def("levels", &levels, py::arg("X"), py::arg("needNum"), py::arg("needLevel"), py::arg("path"));
}
