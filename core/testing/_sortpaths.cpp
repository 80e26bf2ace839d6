// _sortpaths: the ways the sorting modules assign levels, side by side for
// the test suite: the fast path that serves NaN-free input, and each
// module's own method taken step by step (layertree's search trees,
// layerseq's scan of the members, both compiled here alone), which input
// holding NaN must follow.
#include <algorithm>
#include <string>
#include <vector>

#include "sorting/kernels/layerelim.hpp"
#include "sorting/kernels/layerseq.hpp"
#include "sorting/kernels/layertree.hpp"
#include "sorting/sortframe.hpp"
#include "testing/memberscan.hpp"
#include "testing/searchtrees.hpp"

namespace py = pybind11;

// (levels, levelNo) of a C-contiguous float64 matrix by `path`: "fast" (no
// NaN), "layertree" or "layerseq" over its distinct rows, "layerelim" over
// every row; needNum already capped at the number of rows.
static py::object levels(py::args args, py::kwargs kw) {
    auto a = mvx::bind("levels", args, kw,
                       {mvx::req("X"), mvx::req("needNum"), mvx::req("needLevel"), mvx::req("path")});
    const mvx::array_t<double, mvx::array::c_style | mvx::array::forcecast | mvx::nd::aligned> X(a[0]);
    const int needNum = mvx::cast<int>(a[1]), needLevel = mvx::cast<int>(a[2]);
    const char* utf8 = PyUnicode_AsUTF8(py::str(a[3]).ptr());
    if (!utf8) mvx::raise_pending();
    const std::string path = utf8;
    if (X.ndim() != 2) mvx::sorting::wrong_dims(2, X.ndim());
    const size_t n = static_cast<size_t>(X.shape(0)), m = static_cast<size_t>(X.shape(1));
    std::vector<double> own = mvx::sorting::own_rows(X, n, m);  // X may be the caller's array
    if (path == "layerelim") {
        const mvx::StopCheck stop = mvx::interpreter_stop();
        std::vector<const double*> rowPtr;
        rowPtr.reserve(n);
        mvx::polled_units(n, 1, stop, [&rowPtr, x = own.data(), m](size_t i) { rowPtr.push_back(x + i * m); });
        std::vector<int32_t> lv = mvx::polled_fill<int32_t>(n, 0, stop);
        int64_t levelNo = 1;
        mvx::elim::layersort(rowPtr.data(), n, static_cast<int>(m), needNum, needLevel, lv.data(), &levelNo, stop);
        return mvx::make_tuple(mvx::sorting::row_levels(lv.data(), nullptr, n), levelNo);
    }
    // the modules' own kernels for one or two objectives, from three on the
    // search trees and the scan of the members
    const bool many = m >= 3;
    mvx::sorting::LevelKernel kernel = path == "fast" ? &mvx::sorting::dominance_levels
                                       : path == "layertree"
                                           ? (many ? &mvx::tree::layersort_trees : &mvx::tree::layersort)
                                       : path == "layerseq" ? (many ? &mvx::seq::layersort_scan : &mvx::seq::layersort)
                                                            : nullptr;
    if (!kernel) mvx::raise(PyExc_ValueError, "unknown path: " + path);
    const mvx::sorting::Distinct d = mvx::sorting::distinct_rows(X, std::move(own), n, m);
    if (d.nan && path == "fast") mvx::raise(PyExc_ValueError, "the fast path takes NaN-free rows");
    return mvx::sorting::spread_levels(d, n, m, needNum, needLevel, kernel);
}

// The distinct rows of a C-contiguous float64 matrix as the sorts take them:
// (rows, inverse, counts, native), native false where numpy gave them.
static py::object distinct(py::args args, py::kwargs kw) {
    auto a = mvx::bind("distinct", args, kw, {mvx::req("X")});
    const mvx::array_t<double, mvx::array::c_style | mvx::array::forcecast | mvx::nd::aligned> X(a[0]);
    if (X.ndim() != 2) mvx::sorting::wrong_dims(2, X.ndim());
    const size_t n = static_cast<size_t>(X.shape(0)), m = static_cast<size_t>(X.shape(1));
    const mvx::sorting::Distinct d = mvx::sorting::distinct_rows(X, mvx::sorting::own_rows(X, n, m), n, m);
    const size_t k = d.rowPtr.size();
    mvx::array_t<double> rows = mvx::empty<double>(static_cast<Py_ssize_t>(k), static_cast<Py_ssize_t>(m));
    mvx::array_t<int64_t> inverse(static_cast<Py_ssize_t>(n));
    mvx::array_t<int32_t> counts(static_cast<Py_ssize_t>(k));
    const mvx::StopCheck stop = mvx::interpreter_stop();
    mvx::polled_units(k, m + 1, stop, [&d, m, to = mvx::data(rows), c = mvx::data(counts)](size_t i) {
        std::copy(d.rowPtr[i], d.rowPtr[i] + m, to + i * m);
        c[i] = d.rowCount[i];
    });
    mvx::polled_units(n, 1, stop, [&d, to = mvx::data(inverse)](size_t r) { to[r] = static_cast<int64_t>(d.back[r]); });
    return mvx::make_tuple(rows, inverse, counts, py::bool_(!d.tied));
}

MVX_MODULE(_sortpaths, m) {
    m.attr("__doc__") = py::str("Internal: the sorting modules' fast path and their own kernels, for tests.");
    mvx::def(m, "levels", &levels, "(levels, levelNo) of X by one level assignment path.");
    mvx::def(m, "distinct", &distinct,
             "(rows, inverse, counts, native): the distinct rows of X as the sorts take them.");
}
