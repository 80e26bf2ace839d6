// _sortpaths: the ways the sorting modules assign levels, side by side for
// the test suite: the fast path that serves NaN-free input, and each
// module's own method taken step by step (layertree's search trees,
// layerseq's scan of the members), which input holding NaN must follow.
#include <string>
#include <vector>

#include "sorting/sortframe.hpp"
#include "sorting/kernels/layerelim.hpp"
#include "sorting/kernels/layerseq.hpp"
#include "sorting/kernels/layertree.hpp"

namespace py = pybind11;

// (levels, levelNo) of a C-contiguous float64 matrix by `path`: "fast" (no
// NaN), "layertree" or "layerseq" over its distinct rows, "layerelim" over
// every row; needNum already capped at the number of rows.
static py::object levels(py::args args, py::kwargs kw) {
    auto a = mvx::bind("levels", args, kw,
                       {mvx::req("X"), mvx::req("needNum"), mvx::req("needLevel"), mvx::req("path")});
    const mvx::array_t<double, mvx::array::c_style | mvx::array::forcecast> X(a[0]);
    const int needNum = mvx::cast<int>(a[1]), needLevel = mvx::cast<int>(a[2]);
    const char* utf8 = PyUnicode_AsUTF8(py::str(a[3]).ptr());
    if (!utf8) mvx::raise_pending();
    const std::string path = utf8;
    if (X.ndim() != 2) mvx::sorting::wrong_dims(2, X.ndim());
    const size_t n = static_cast<size_t>(X.shape(0)), m = static_cast<size_t>(X.shape(1));
    if (path == "layerelim") {
        std::vector<const double*> rowPtr(n);
        for (size_t i = 0; i < n; ++i) rowPtr[i] = X.data() + i * m;
        std::vector<int32_t> lv(n, 0);
        int64_t levelNo = 1;
        mvx::elim::layersort(rowPtr.data(), n, static_cast<int>(m), needNum, needLevel, lv.data(), &levelNo);
        return mvx::make_tuple(mvx::sorting::row_levels(lv.data(), nullptr, n), levelNo);
    }
    mvx::sorting::LevelKernel kernel = path == "fast"        ? &mvx::sorting::dominance_levels
                                       : path == "layertree" ? &mvx::tree::layersort
                                       : path == "layerseq"  ? &mvx::seq::layersort
                                                             : nullptr;
    if (!kernel) mvx::raise(PyExc_ValueError, "unknown path: " + path);
    const mvx::sorting::Distinct d = mvx::sorting::distinct_rows(X, n, m);
    if (d.nan && path == "fast") mvx::raise(PyExc_ValueError, "the fast path takes NaN-free rows");
    return mvx::sorting::spread_levels(d, n, m, needNum, needLevel, kernel);
}

MVX_MODULE(_sortpaths, m) {
    mvx::import_numpy();
    m.attr("__doc__") = py::str("Internal: the sorting modules' fast path and their own kernels, for tests.");
    mvx::def(m, "levels", &levels, "(levels, levelNo) of X by one level assignment path.");
}
