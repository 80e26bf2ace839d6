// mksimplex: uniform points on the unit simplex (outer lattice, shrunk inner
// layer), and comb: binomial coefficients as the quotient of exact factorials.
//
// Counts are exact Python integers; the division search compares a double
// with an exact integer as Python's own float-to-int comparison does.
#include <unistd.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <vector>

#include "common/polled.hpp"
#include "host/host.hpp"
#include "refpoints/kernels/grid.hpp"
#include "refpoints/kernels/simplex.hpp"

namespace py = pybind11;

// clang-format off
static const char* const kDoc =
    "mksimplex : function -(Create Uniform Points) 生成单位超平面上均匀分布的点集\n"
    "\n"
    "描述:\n"
    "    根据期望得到的点数NUM和空间维数Dim生成一组参考点, 实际得到的点数可能小于期望的点数。\n"
    "    也可以用Div给出每一维被划分的份数, 此时不能再要求点的个数, 因此传入Div时NUM必须为None。\n"
    "\n"
    "语法:\n"
    "    [Point, Sizes] = mksimplex(Dim, NUM)\n"
    "    [Point, Sizes] = mksimplex(Dim, None, Div)\n"
    "\n"
    "输入参数:\n"
    "    Dim    - int, 空间的维数。\n"
    "    NUM    - int, 可选参数, 期望得到的点集大小, 实际得到的点集大小可能比它小。\n"
    "             NUM和Div不能同时缺省或为None, 也不能同时传入。\n"
    "    Div    - int, 可选参数, 每一维被划分的份数。缺省或为None时由Dim和NUM确定点集。\n"
    "             例如: mksimplex(3, Div = 12)\n"
    "\n"
    "输出参数:\n"
    "    Point  - array, 点集矩阵, 每一行对应一个点的坐标。\n"
    "    Sizes  - int, Point的大小(点的个数)。\n"
    "\n"
    "参考文献:\n"
    "    [1] Das I, Dennis J E. Normal-boundary intersection: a new method for generating the Pareto\n"
    "        surface in nonlinear multicriteria optimization problems. SIAM Journal on Optimization,\n"
    "        1998, 8(3): 631-657.\n"
    "\n"
    MVX_DOC_VERSION;
// clang-format on

// The floor every coordinate of the point set is lifted to.
static constexpr double kFloor = 1e-6;

// math.factorial as the module finds it at a use: `math` looked up in the
// module's namespace and `factorial` on it.
static py::object factorial_fn(const py::dict& ns) { return mvx::module_global(ns, "math").attr("factorial"); }

// Python's own math.factorial and math.comb.
struct PythonsMath {
    py::object factorial, comb;
};
static const PythonsMath& pythons_math() {
    static mvx::Once<PythonsMath> own;
    return own.get([] {
        const py::object math = mvx::import("math");
        return PythonsMath{math.attr("factorial"), math.attr("comb")};
    });
}

// The int Python's own factorial reads from x, with its errors at its step:
// x's integer value (Python 3.9 also takes a float of integral value, with
// its DeprecationWarning), ValueError below 0, OverflowError beyond a C long.
static long factorial_argument(py::handle x) {
    PyObject* p = x.ptr();
#if PY_VERSION_HEX < 0x030A0000
    py::object read;
    if (PyFloat_Check(p)) {
        if (PyErr_WarnEx(PyExc_DeprecationWarning, "Using factorial() with floats is deprecated", 1) < 0)
            mvx::raise_pending();
        const double d = PyFloat_AS_DOUBLE(p);
        if (!(std::isfinite(d) && d == std::floor(d)))
            mvx::raise(PyExc_ValueError, "factorial() only accepts integral values");
        read = mvx::owned(PyLong_FromDouble(d));
    } else {
        read = mvx::owned(PyNumber_Index(p));
    }
    p = read.ptr();
#endif
    int overflow = 0;
    const long v = PyLong_AsLongAndOverflow(p, &overflow);
    if (v == -1 && PyErr_Occurred()) mvx::raise_pending();
    if (overflow > 0) mvx::raisef(PyExc_OverflowError, "factorial() argument should not exceed %ld", LONG_MAX);
    if (overflow < 0 || v < 0) mvx::raise(PyExc_ValueError, "factorial() not defined for negative values");
    return v;
}

// factorial(x) at one use.  Python's own reads x (its errors, at this step)
// and leaves the product unformed until formed() asks for it; a replaced one
// is called.
struct Factorial {
    long of;           // Python's own: the int it read
    py::object value;  // a replaced one's result
};

static Factorial factorial(const py::dict& ns, py::handle x) {
    py::object f = factorial_fn(ns);
    if (f.ptr() != pythons_math().factorial.ptr()) return {0, mvx::call(f, x)};
    return {factorial_argument(x), py::object()};
}

static py::object formed(const Factorial& f) {
    return f.value ? f.value : mvx::call(pythons_math().factorial, py::int_(f.of));
}

// C(n, k) for k <= n - k, rounded once to a double as int / int true
// division rounds the exact integer (math.comb's); OverflowError, with that
// division's message, at once where k >= 518: C(n, k) >= C(2k, k) >=
// 4^k / (2 sqrt(k)) > 2^1030 there.  Below, math.comb's product has fewer
// than 518 factors of at most 63 bits (a few milliseconds at most).
static py::object binomial(long n, long k) {
    if (k >= 518) mvx::raise(PyExc_OverflowError, "integer division result too large for a float");
    const py::object C = mvx::call(pythons_math().comb, py::int_(n), py::int_(k));
    return mvx::owned(PyNumber_TrueDivide(C.ptr(), py::int_(1).ptr()));
}

// factorial(n) / (factorial(m) * factorial(n - m)): one rounding in the true
// division of exact integers.  Where Python's own factorial reads n, m and
// n - m as integers of which the last is the difference of the first two, the
// quotient is the binomial, made without the factorials; otherwise the
// factorials are formed (Python's own of the ints it read).
static py::object comb(const py::dict& ns, py::handle n, py::handle m) {
    const Factorial fn = factorial(ns, n);
    const Factorial fm = factorial(ns, m);
    const Factorial fnm = factorial(ns, mvx::owned(PyNumber_Subtract(n.ptr(), m.ptr())));
    if (!fn.value && !fm.value && !fnm.value && fm.of <= fn.of && fnm.of == fn.of - fm.of)
        return binomial(fn.of, std::min(fm.of, fnm.of));
    py::object den = mvx::owned(PyNumber_Multiply(formed(fm).ptr(), formed(fnm).ptr()));
    return mvx::owned(PyNumber_TrueDivide(formed(fn).ptr(), den.ptr()));
}

// The public function comb(n, m).
static py::object comb_entry(const py::dict& ns, const py::args& args, const py::kwargs& kw) {
    auto a = mvx::bind("comb", args, kw, {mvx::req("n"), mvx::req("m")});
    return comb(ns, a[0], a[1]);
}

// The nearest integer to comb(H + Dim - 1, Dim - 1).
static py::object comb_count(const py::dict& ns, long long H, long long Dim) {
    py::object c = comb(ns, py::int_(H + Dim - 1), py::int_(Dim - 1));
    const double v = PyFloat_AsDouble(c.ptr());
    if (v == -1.0 && PyErr_Occurred()) throw py::error_already_set();
    return mvx::owned(PyLong_FromDouble(std::nearbyint(v)));
}

// The largest double not above the integer R (DBL_MAX or -inf beyond the
// range): for a double d, d <= R exactly when d <= floor_double(R).
static double floor_double(py::handle R) {
    const double r = PyLong_AsDouble(R.ptr());
    if (r == -1.0 && PyErr_Occurred()) {
        if (!PyErr_ExceptionMatches(PyExc_OverflowError)) throw py::error_already_set();
        PyErr_Clear();
        return mvx::compare(R, 0, Py_GT) ? DBL_MAX : -INFINITY;
    }
    py::float_ rf(r);
    return mvx::compare(rf, R, Py_GT) ? std::nextafter(r, -INFINITY) : r;
}

// Physical memory in bytes (0 when unknown).
static double physical_bytes() {
    const long pages = sysconf(_SC_PHYS_PAGES), size = sysconf(_SC_PAGE_SIZE);
    return pages > 0 && size > 0 ? static_cast<double>(pages) * static_cast<double>(size) : 0.0;
}

[[noreturn]] static void too_large() {
    mvx::raise(PyExc_MemoryError, "mksimplex: the point set is too large for this machine's memory");
}

// (H + Dim - 1)! / H! = (H + 1)(H + 2)...(H + Dim - 1) exactly, or 0 when it
// passes 2^53.
static uint64_t rising(long long H, long long Dim) {
    constexpr mvx::uint128 kExact = static_cast<mvx::uint128>(1) << 53;
    mvx::uint128 p = 1;
    for (long long i = 1; i < Dim; ++i) {
        p *= static_cast<mvx::uint128>(H + i);
        if (p > kExact) return 0;
    }
    return static_cast<uint64_t>(p);
}

// Whether the search from s, holding (H + Dim - 1)! / H! exactly at s, still
// holds it exactly at H and has not stopped before it: every step up to H
// multiplied and divided integers below 2^53 (E(h) h <= 2^53 for h <= H, with
// E(h) = (h + Dim - 1)! / h!), and E(H) <= rhs.
static bool walked_exactly(long long H, long long s, long long Dim, double rhs) {
    const uint64_t E = rising(H, Dim);
    if (E == 0 || static_cast<double>(E) > rhs) return false;
    return H == s || static_cast<mvx::uint128>(E) * static_cast<mvx::uint128>(H) <= static_cast<mvx::uint128>(1) << 53;
}

// The division search from H = s with target T: the largest H >= s - 1 with
// C(H + Dim - 1, Dim - 1) <= T, as the double recurrence
// LHS(H) = LHS(H - 1) * (H + Dim - 1) / H finds it.
static long long division_search(const py::dict& ns, long long Dim, long long s, py::handle T) {
    // (s + Dim - 1)! / s! >= 171! lies beyond the double range: the true
    // division below would raise this, after computing huge factorials.
    if (Dim - 1 + s >= 171) mvx::raise(PyExc_OverflowError, "integer division result too large for a float");
    py::object top = mvx::call(factorial_fn(ns), py::int_(s + Dim - 1));
    py::object bottom = mvx::call(factorial_fn(ns), py::int_(s));
    py::object q = mvx::owned(PyNumber_TrueDivide(top.ptr(), bottom.ptr()));
    double LHS = PyFloat_AsDouble(q.ptr());
    if (LHS == -1.0 && PyErr_Occurred()) throw py::error_already_set();
    py::object fact = mvx::call(factorial_fn(ns), py::int_(Dim - 1));
    const double rhs = floor_double(mvx::owned(PyNumber_Multiply(fact.ptr(), T.ptr())));
    long long H = s;
    // While every product stays an integer below 2^53 the recurrence is exact:
    // that stretch is found by bisection instead of being walked.
    if (LHS < 0x1p53 && walked_exactly(s, s, Dim, rhs)) {
        long long lo = s, hi = s + (1LL << 27);  // E(h) h >= h^2 passes 2^53 before
        while (hi - lo > 1) {
            const long long mid = lo + (hi - lo) / 2;
            (walked_exactly(mid, s, Dim, rhs) ? lo : hi) = mid;
        }
        H = lo;
        LHS = static_cast<double>(rising(H, Dim));
    }
    // LHS / (Dim - 1)! is the size of a lattice the search has committed to;
    // one beyond memory can never be built, so the search ends there instead
    // of running on for all the divisions it would take.
    double f = 1.0;
    for (long long i = 2; i < Dim; ++i) f *= static_cast<double>(i);
    const double limit = physical_bytes() / (8.0 * static_cast<double>(Dim)) * f;
    // No step from here on raises LHS by more than the factor
    // (H + Dim) / (H + 1) (and two roundings): when rhs lies that far above
    // the limit, the walk is bound to meet an LHS between the two.
    const double step = static_cast<double>(H + Dim) / static_cast<double>(H + 1) * (1.0 + 0x1p-40);
    if (limit > 0.0 && LHS <= rhs && rhs >= limit * step) too_large();
    // a step of the walk: a product and a division on the carried LHS
    mvx::StopMeter meter(mvx::interpreter_stop());
    while (LHS <= rhs) {
        if (limit > 0.0 && LHS > limit) too_large();
        meter.add(8);
        ++H;
        LHS = LHS * static_cast<double>(H + Dim - 1) / static_cast<double>(H);
    }
    return H - 1;
}

// A float64 matrix from numpy's empty (numpy's own errors).
static mvx::array_t<double> empty_matrix(size_t rows, size_t cols) {
    const py::object a = mvx::call(mvx::numpy().attr("empty"), mvx::make_tuple(rows, cols), "float64");
    const mvx::dtype f64 = mvx::dtype::of<double>();
    (void)mvx::numpy_result(a, "numpy.empty", {static_cast<Py_ssize_t>(rows), static_cast<Py_ssize_t>(cols)},
                            mvx::Use::write, &f64);
    return mvx::as_array<mvx::array_t<double>>(a, "Point");
}

// Rows of the lattice of H divisions in D dimensions, or MemoryError.
static size_t lattice_rows(long long H, size_t D) {
    const size_t n = mvx::simplex::count(static_cast<size_t>(H), D, PY_SSIZE_T_MAX / 8 / D, mvx::interpreter_stop());
    if (n == 0) too_large();
    return n;
}

// value[g] for g = 0 .. H: the outer coordinates g / H, or the inner ones
// (g / H) / 2 + 1 / (2 Dim); each lifted to the floor.
static std::vector<double> coordinates(long long H, size_t D, bool inner) {
    // H + 1 may run to billions: a value is a division and a few steps
    std::vector<double> v;
    v.reserve(static_cast<size_t>(H) + 1);
    const double centre = 1.0 / (2.0 * static_cast<double>(D));
    mvx::polled_units(static_cast<size_t>(H) + 1, 8, mvx::interpreter_stop(), [&](size_t g) {
        double w = static_cast<double>(g) / static_cast<double>(H);
        if (inner) w = w / 2.0 + centre;
        v.push_back(w < kFloor ? kFloor : w);
    });
    return v;
}

// The one-dimension result: [column of n values k / (n - 1), n], the last
// exactly 1 and no floor.
static py::object line(py::handle n_obj) {
    const Py_ssize_t n = PyLong_AsSsize_t(n_obj.ptr());
    if (n == -1 && PyErr_Occurred()) throw py::error_already_set();
    mvx::array_t<double> Point = empty_matrix(static_cast<size_t>(n), 1);
    mvx::grid::linspace(mvx::data(Point), static_cast<size_t>(n), mvx::interpreter_stop());
    py::list out;
    out.append(Point);
    out.append(n_obj);
    return std::move(out);
}

// `Dim == 1`, as the interpreter decides it (1.0 and True are 1) and, for an
// int, as its own value says.
static bool equals_one(py::handle o) { return mvx::int_equals(o, 1); }

// Dim as an integer of at least 1 (TypeError for any other type, the
// RuntimeError of mksimplex's own messages for 0 or less); LLONG_MAX stands
// for any larger value.
static long long dimension(py::handle Dim) {
    const int np_int = PyObject_IsInstance(Dim.ptr(), mvx::numpy().attr("integer").ptr());
    if (np_int < 0) throw py::error_already_set();
    if (!PyLong_Check(Dim.ptr()) && !np_int)
        mvx::raisef(PyExc_TypeError, "mksimplex: Dim must be an integer, not '%.200s'", Py_TYPE(Dim.ptr())->tp_name);
    py::object d = mvx::exact_int(Dim);
    if (mvx::compare(d, 1, Py_LT))
        mvx::fail(
            "error in mksimplex: Dim must be an int number which is bigger than 0. "
            "(空间维数Dim必须是一个大于0的int型整数。)");
    int overflow = 0;
    const long long v = PyLong_AsLongLongAndOverflow(d.ptr(), &overflow);
    return overflow ? LLONG_MAX : v;
}

static py::object mksimplex(const py::dict& ns, const py::args& args, const py::kwargs& kw) {
    auto a = mvx::bind("mksimplex", args, kw, {mvx::req("Dim"), mvx::opt("NUM"), mvx::opt("Div")});
    const py::object &NUM = a[1], &Div = a[2];
    const py::object Dim = mvx::plain_number(a[0]);  // the value it holds: its comparisons are not asked
    long long D = 0, H1 = 0;
    static const char* const kDiv =
        "error in mksimplex: Div must be an int number which is bigger than 0 when it it not None. "
        "(当参数Div非None时，它必须是一个大于0的int型整数。)";
    static const char* const kNUM =
        "error in mksimplex: NUM must be an int number which is bigger than 0 when it it not None. "
        "(当参数NUM非None时，它必须是一个大于0的int型整数。)";
    static const char* const kLine =
        "error in mksimplex: The number of expected points must not be smaller than 2 when the "
        "dimension is 1. (当空间维数是1时，期望得到的点集大小不能小于2。)";
    static const char* const kBelowDim =
        "error in mksimplex: The number of expected points must not be smaller than the dimension. "
        "(期望得到的点集大小不能小于空间的维数。)";
    if (!Div.is_none()) {
        if (!mvx::is_positive_int(Div)) mvx::fail(kDiv);
        if (!NUM.is_none())
            mvx::fail(
                "error in mksimplex: NUM must be None when Div is not None. (当参数Div非None时，参数NUM必须为空。)");
        // the divisions as C reads them, whatever Div's comparisons said
        (void)mvx::int_within(Div, 1, LLONG_MAX, kDiv);
        if (equals_one(Dim)) return line(mvx::owned(PyNumber_Add(Div.ptr(), py::int_(1).ptr())));
        D = dimension(Dim);
        int overflow = 0;
        H1 = PyLong_AsLongLongAndOverflow(Div.ptr(), &overflow);
        if (overflow) too_large();
    } else if (!NUM.is_none()) {
        if (!mvx::is_positive_int(NUM)) mvx::fail(kNUM);
        if (equals_one(Dim)) {
            if (mvx::compare(NUM, 2, Py_LT)) mvx::fail(kLine);
            // the points as C reads them, whatever NUM's comparisons said
            (void)mvx::int_within(NUM, 1, LLONG_MAX, kNUM);
            (void)mvx::int_within(NUM, 2, LLONG_MAX, kLine);
            return line(NUM);
        }
        if (mvx::compare(NUM, Dim, Py_LT)) mvx::fail(kBelowDim);
        D = dimension(Dim);
        if (mvx::int_within(NUM, 1, LLONG_MAX, kNUM) < D) mvx::fail(kBelowDim);
        // At least one division: NUM >= Dim admits the Dim vertices, also where
        // the first double of the search rounds above the exact value.
        H1 = std::max(division_search(ns, D, 1, NUM), 1LL);
    } else {
        mvx::fail(
            "error in mksimplex: One of the NUM and Div must not be None. (当参数NUM和参数Div必须不能同时为空。)");
    }

    const size_t d = static_cast<size_t>(D);
    const size_t rows1 = lattice_rows(H1, d);
    mvx::array_t<double> Point = empty_matrix(rows1, d);
    long long H2 = -1;
    size_t rows2 = 0;
    if (H1 < D) {
        // With Div the target is the outer size less itself: 0.
        py::object T = py::int_(0);
        if (Div.is_none()) T = mvx::owned(PyNumber_Subtract(NUM.ptr(), comb_count(ns, H1, D).ptr()));
        H2 = division_search(ns, D, 0, T);
        if (H2 > 0) {
            rows2 = lattice_rows(H2, d);
            if (rows2 > PY_SSIZE_T_MAX / 8 / d - rows1) too_large();
            Point = empty_matrix(rows1 + rows2, d);
        }
    }
    double* p = mvx::data(Point);
    const mvx::StopCheck stop = mvx::interpreter_stop();
    mvx::simplex::lattice(static_cast<size_t>(H1), d, coordinates(H1, d, false).data(), p, rows1, stop);
    if (rows2 > 0)
        mvx::simplex::lattice(static_cast<size_t>(H2), d, coordinates(H2, d, true).data(), p + rows1 * d, rows2, stop);
    return mvx::make_tuple(Point, rows1 + rows2);
}

MVX_MODULE(mksimplex, m) {
    m.attr("np") = mvx::numpy();
    m.attr("combinations") = mvx::import("itertools").attr("combinations");
    m.attr("math") = mvx::import("math");
    (void)pythons_math();
    mvx::def(m, "comb", &comb_entry, "");
    mvx::def(m, "mksimplex", &mksimplex, kDoc);
}
