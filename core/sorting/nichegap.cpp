// nichegap: crowding distance of every individual within its non-dominated level.
#include <cmath>
#include <limits>
#include <vector>

#include "common/polled.hpp"

#include "sorting/kernels/nichegap.hpp"
#include "sorting/kernels/rowunique.hpp"
#include "sorting/sortframe.hpp"

namespace py = pybind11;

// clang-format off
static const char* const kDoc =
    "nichegap : function - 拥挤距离计算(Crowding distance)\n"
    "\n"
    "描述:\n"
    "    计算目标空间中各个点的拥挤距离, 拥挤距离在每个非支配层内单独计算。\n"
    "\n"
    "语法:\n"
    "    dis = nichegap(ObjV, levels)\n"
    "    dis = nichegap(ObjV, levels, enhanceFlag)\n"
    "    dis = nichegap(ObjV, levels, enhanceFlag, Parallel)\n"
    "\n"
    "输入参数:\n"
    "    ObjV        : array - 目标函数值矩阵, 每一行对应一个个体, 每一列对应一个目标。\n"
    "    levels      : array - 一维数组, 各个体所在的非支配层级, 未分层的个体为inf。\n"
    "    enhanceFlag : bool  - 是否采用增强的拥挤距离计算策略, 使之后选出的个体分布更均匀,\n"
    "                          缺省时为False。\n"
    "    Parallel    : bool  - 是否采用并行计算, 缺省或为None时为False。\n"
    "\n"
    "输出参数:\n"
    "    dis : array - 一维数组, 各个体的拥挤距离, 未分层的个体为0。\n"
    "\n"
    "注意:\n"
    "    目标是最小化还是最大化对拥挤距离没有影响。\n"
    "\n"
    "参考文献:\n"
    "    Deb K, Pratap A, Agarwal S, Meyarivan T. A fast and elitist multiobjective genetic\n"
    "    algorithm: NSGA-II. IEEE Transactions on Evolutionary Computation, 2002, 6(2): 182-197.\n"
    "\n"
    MVX_DOC_VERSION;
// clang-format on

namespace {

using mvx::sorting::wrong_dims;

// An array argument as float64 values the kernels may read, through an
// array of the call's own: an ndarray's own values, converted by numpy from
// its buffer (the values its astype would give, whatever an override of
// astype returns, so that numpy's unique of ObjV and the kernels see the same
// rows), a view with its own fields where they need no conversion; any other
// object's astype.
mvx::array f64_of(const py::object& o) {
    if (mvx::is_ndarray(o)) return mvx::array_t<double, mvx::array::forcecast | mvx::nd::aligned>(o);
    return mvx::own_copy<double>(o);
}

// ObjV as a float64 array the kernels may read in place: itself when it
// already is one (C-contiguous, aligned, native order; only read), else a
// C-contiguous copy, or its float64 values for another element type.
mvx::array float64(const py::object& ObjV) {
    if (mvx::is_ndarray(ObjV) && mvx::has_dtype<double>(mvx::as_array(ObjV, "ObjV"))) return mvx::c_array<double>(ObjV);
    return f64_of(ObjV);
}

// The crowding distances of the population made of rows[0..n) of X with
// level values lv[0..n) (the core's checks: X two-dimensional, levels one-
// dimensional, no NaN level value).
void core(const mvx::array& X, const size_t* rows, size_t n, const double* lv, double* dis, int par) {
    const mvx::crowd::View v{static_cast<const char*>(X.data()), X.strides(0), X.strides(1)};
    mvx::crowd::nichegap(v, rows, n, static_cast<size_t>(X.shape(1)), lv, dis, par, mvx::interpreter_stop());
}

// Checks shared by both variants, in the core's order; returns the levels.
std::vector<double> checked_levels(const mvx::array& X, const mvx::array& levels) {
    if (X.ndim() != 2) wrong_dims(2, X.ndim());
    if (levels.ndim() != 1) wrong_dims(1, levels.ndim());
    mvx::c_int_dims(X);
    if (levels.shape(0) != X.shape(0)) mvx::raise(PyExc_ValueError, "nichegap: levels do not match ObjV");
    const size_t n = static_cast<size_t>(levels.shape(0));
    std::vector<double> lv;
    lv.reserve(n);
    // a value read and tested
    mvx::polled_units(n, 2, mvx::interpreter_stop(),
                      [&lv, p = static_cast<const char*>(levels.data()), step = levels.strides(0)](size_t k) {
                          const double v = *reinterpret_cast<const double*>(p + static_cast<Py_ssize_t>(k) * step);
                          // A NaN level value has no members, so its block is empty: no level.
                          if (std::isnan(v))
                              mvx::raise(PyExc_IndexError, "nichegap: levels holds NaN, which is no level");
                          lv.push_back(v);
                      });
    return lv;
}

// The first occurrence of every distinct row of ObjV, in the ascending
// lexicographic order of the rows (numpy's unique over rows; of a subclass,
// over the plain ndarray of its buffer, which the kernels read: plain_view).
std::vector<size_t> first_occurrences(const py::object& ObjV) {
    if (mvx::is_ndarray(ObjV)) {
        const mvx::array a = mvx::as_array(ObjV, "ObjV");
        if (a.ndim() == 2 && mvx::has_dtype<double>(a)) {
            // numpy sorts stably here (return_index), so the native rows are its own
            const mvx::array c = mvx::c_array<double>(a);
            const size_t n = static_cast<size_t>(c.shape(0)), m = static_cast<size_t>(c.shape(1));
            const std::vector<double> own = mvx::sorting::own_rows(c, n, m);  // the sort's rows
            const mvx::StopCheck stop = mvx::interpreter_stop();
            return mvx::sorting::unique_rows(own.data(), n, m, mvx::sorting::has_nan(own.data(), n * m, stop), stop)
                .first;
        }
    }
    py::tuple t = mvx::call(mvx::numpy().attr("unique"), mvx::plain_view(ObjV), mvx::arg("return_index") = true,
                            mvx::arg("axis") = 0);
    // read below: C-contiguous, aligned, native (a copy of one that is not)
    mvx::array_t<int64_t, mvx::array::c_style | mvx::array::forcecast | mvx::nd::aligned> idx(t[1]);
    return std::vector<size_t>(idx.data(), idx.data() + idx.size());
}

}  // namespace

static py::object nichegap(py::args args, py::kwargs kw) {
    auto a = mvx::bind("nichegap", args, kw,
                       {mvx::req("ObjV"), mvx::req("levels"), mvx::opt("enhanceFlag", false),
                        mvx::opt("Parallel", false)});
    const py::object &given = a[0], &levelsIn = a[1], &enhanceFlag = a[2];
    // the arrays as the call was given them, read through views of its own
    // from here on, whatever Python code sets in place (plain_view)
    const py::object ObjV = mvx::plain_view(given), levelsView = mvx::plain_view(levelsIn);
    const int par = mvx::parallel_flag(
        a[3], "error in nichegap: Parallel must be None, True or False. (传入参数Parallel必须是None,True或者False。)");
    py::object Nind = py::tuple(given.attr("shape"))[0];
    const Py_ssize_t len = py::len(levelsIn);
    if (mvx::compare(Nind, py::int_(len), Py_NE))
        mvx::fail(
            "error in nichegap: ObjV and levels disagree. "
            "(目标函数矩阵ObjV行数必须和帕累托分级Numpy ndarray一维数组levels的长度相同。)");
    (void)mvx::to_c_int(len);  // the row count is a C int: refused before levels or ObjV is copied
    const mvx::array levels = f64_of(levelsView);

    if (mvx::int_equals(enhanceFlag, 0)) {  // an int by its own value too
        const mvx::array X = float64(ObjV);
        const std::vector<double> lv = checked_levels(X, levels);
        std::vector<size_t> rows;
        rows.reserve(lv.size());
        mvx::polled_units(lv.size(), 1, mvx::interpreter_stop(), [&rows](size_t r) { rows.push_back(r); });
        mvx::array_t<double> dis(static_cast<Py_ssize_t>(lv.size()));
        core(X, rows.data(), rows.size(), lv.data(), mvx::data(dis), par);
        return std::move(dis);
    }

    // Duplicate-aware: first occurrences and repeats sorted apart, the first
    // occurrences raised by the largest finite repeat distance.
    const std::vector<size_t> uniIdx = first_occurrences(ObjV);
    const mvx::array X = float64(ObjV);
    if (X.ndim() == 1)
        mvx::raise(PyExc_IndexError, "too many indices for array: array is 1-dimensional, but 2 were indexed");
    const std::vector<double> lv = checked_levels(X, levels);
    const size_t n = lv.size();
    const mvx::StopCheck stop = mvx::interpreter_stop();
    std::vector<char> first = mvx::polled_fill<char>(n, 0, stop);
    mvx::polled_units(uniIdx.size(), 1, stop, [&first, n, u = uniIdx.data()](size_t i) {
        // numpy's unique saw ObjV itself, the kernels see its float64 form
        if (u[i] >= n) mvx::raise(PyExc_ValueError, "nichegap: the distinct rows of ObjV do not match its rows");
        first[u[i]] = 1;
    });
    std::vector<size_t> repIdx;
    mvx::polled_units(n, 1, stop, [&repIdx, &first](size_t r) {
        if (!first[r]) repIdx.push_back(r);
    });

    mvx::array_t<double> out(static_cast<Py_ssize_t>(n));
    double* dis = mvx::data(out);
    for (const std::vector<size_t>* part : {&uniIdx, static_cast<const std::vector<size_t>*>(&repIdx)}) {
        const size_t k = part->size();
        const size_t* at = part->data();
        std::vector<double> sub = mvx::polled_fill(k, 0.0, stop), d = mvx::polled_fill(k, 0.0, stop);
        mvx::polled_units(k, 1, stop, [&sub, &lv, at](size_t p) { sub[p] = lv[at[p]]; });
        core(X, at, k, sub.data(), d.data(), par);
        mvx::polled_units(k, 1, stop, [&d, dis, at](size_t p) { dis[at[p]] = d[p]; });
    }
    // g: the largest repeat distance that is not +inf (NaN when one is NaN, as numpy's max).
    const double inf = std::numeric_limits<double>::infinity();
    bool any = false;
    double g = -inf;
    mvx::polled_units(repIdx.size(), 2, stop, [&](size_t i) {
        const double v = dis[repIdx[i]];
        if (v == inf) return;
        if (!any) g = v;
        else if (!std::isnan(g) && (std::isnan(v) || v > g)) g = v;
        any = true;
    });
    // d + g keeps d's NaN when both are NaN, as numpy's add does; the
    // compiler may swap the operands of a + (x86 then returns g's NaN), so
    // that case is spelt out.
    if (any)
        mvx::polled_units(uniIdx.size(), 1, stop, [dis, g, u = uniIdx.data()](size_t i) {
            const double d = dis[u[i]];
            if (!std::isnan(d)) dis[u[i]] = d + g;
        });
    return std::move(out);
}

MVX_MODULE(nichegap, m) {
    mvx::def(m, "nichegap", &nichegap, kDoc);
}
