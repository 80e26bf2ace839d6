// layerelim: non-dominated levels by elimination of dominated individuals.
#include <algorithm>
#include <vector>

#include "sorting/kernels/layerelim.hpp"
#include "sorting/sortframe.hpp"

namespace py = pybind11;

static const char* const kDoc =
    "layerelim : function - 基于排除被支配个体的非支配排序(Non-dominated sorting by elimination of dominated individuals)\n"
    "\n" MVX_SORT_DOC_BODY("layerelim")
    "参考文献:\n"
    "    Deb K, Pratap A, Agarwal S, Meyarivan T. A fast and elitist multiobjective genetic\n"
    "    algorithm: NSGA-II. IEEE Transactions on Evolutionary Computation, 2002, 6(2): 182-197.\n"
    "\n"
    MVX_DOC_VERSION;

static py::tuple _layerelim(const mvx::array& X, int needNum, int needLevel) {
    // A one-dimensional X raises IndexError with the message of indexing a missing shape entry,
    // before the general dimension check below.
    if (X.ndim() == 1) mvx::raise(PyExc_IndexError, "tuple index out of range");
    if (X.ndim() != 2) mvx::sorting::wrong_dims(2, X.ndim());
    // Row and objective counts are C ints.
    const size_t n = static_cast<size_t>(mvx::to_c_int(X.shape(0))), m = static_cast<size_t>(mvx::to_c_int(X.shape(1)));
    // the rows the dominance tests read, counted across polls: the call's own
    std::vector<double> own = mvx::sorting::own_rows(X, n, m);
    const double* x = own.data();
    const mvx::StopCheck stop = mvx::interpreter_stop();
    // The NaN test picks the path: NaN-free input is sorted over distinct rows by dominance, and
    // input with NaN goes to the elimination kernel row by row.
    if (!mvx::sorting::has_nan(x, n * m, stop)) {
        // Without NaN the levels follow from dominance alone, equal rows
        // together; the cap by needLevel leaves levelNo at needLevel here.
        const mvx::sorting::Distinct d = mvx::sorting::distinct_rows(X, std::move(own), n, m);
        py::tuple t = mvx::sorting::spread_levels(d, n, m, needNum, needLevel, &mvx::sorting::dominance_levels);
        // Clamps the level count to max(needLevel, 0): with needLevel 3 and t[1] of 4 it gives 3,
        // and a negative needLevel gives 0.
        const int64_t levelNo = std::min(mvx::cast<int64_t>(t[1]), std::max<int64_t>(needLevel, 0));
        return mvx::make_tuple(t[0], levelNo);
    }
    std::vector<const double*> rowPtr;
    rowPtr.reserve(n);
    // Row i of the copy starts at x + i*m, with its m objectives contiguous.
    mvx::polled_units(n, 1, stop, [&rowPtr, x, m](size_t i) { rowPtr.push_back(x + i * m); });
    std::vector<int32_t> levels = mvx::polled_fill<int32_t>(n, 0, stop);
    int64_t levelNo = 1;
    // m fits an int because to_c_int accepted X.shape(1) above; every row of X, duplicates
    // included, goes to the kernel.
    mvx::elim::layersort(rowPtr.data(), n, static_cast<int>(m), needNum, needLevel, levels.data(), &levelNo, stop);
    return mvx::make_tuple(mvx::sorting::row_levels(levels.data(), nullptr, n), levelNo);
}

static py::object layerelim(py::args args, py::kwargs kw) {
    // As a function-local static, this is built on the first call only.
    static const mvx::sorting::Messages msg{MVX_MS_MAXORMINS_ERR("layerelim"), MVX_MS_CV_DIM_ERR("layerelim"),
                                            MVX_MS_CV_ROWS_ERR("layerelim")};
    return mvx::sorting::call("layerelim", args, kw, msg, &_layerelim, mvx::sorting::Order::elim);
}

MVX_MODULE(layerelim, m) {
    mvx::def(m, "layerelim", &layerelim, kDoc);
}
