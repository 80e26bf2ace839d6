// Out-of-line bodies of selection/selframe.hpp.
#include "selection/selframe.hpp"

#include <cstring>
#include <vector>

#include "common/int32.hpp"
#include "common/polled.hpp"

namespace mvx {
namespace sel {

// Builds "error in <name>: <sentence>" and hands it to mvx::fail; the header declares this
// function noreturn.
void fail(const char* name, Msg m) { mvx::fail((std::string("error in ") + name + ": " + sentence(m)).c_str()); }

Column column(const char* name, py::handle FitnV_N, py::handle Nsel) {
    Column c;
    // An int FitnV_N is tested twice, first by Python's own comparison with 0 and then by its
    // value as C reads it. Both tests must find it positive before it becomes a row count.
    if (is_int(FitnV_N)) {
        if (!compare(FitnV_N, 0, Py_GT)) fail(name, kNotPositive);
        if (int_value(FitnV_N) < 1) fail(name, kNotPositive);  // the rows as C reads them
        // to_c_int bounds N to 32 bits. numpy.broadcast_to then gives a read-only N by 1 view of
        // ones over a single element, and ones lets the operators skip reading it.
        const int N = to_c_int(FitnV_N);
        c.FitnV = numpy_result(mvx::call(numpy().attr("broadcast_to"), 1.0, mvx::make_tuple(N, 1)),
                               "numpy.broadcast_to", {N, 1});
        c.ones = true;
    } else if (mvx::is_ndarray(FitnV_N)) {
        // An ndarray is read through a view taken by this call, while given keeps the caller's
        // object for float64_column. Anything but a two-dimensional one-column array fails.
        c.FitnV = own_view(FitnV_N, "FitnV_N");
        c.given = py::reinterpret_borrow<py::object>(FitnV_N);
        if (c.FitnV.ndim() != 2 || c.FitnV.shape(1) != 1) fail(name, kNotColumn);
    } else {
        fail(name, kNeither);
    }
    c.N = c.FitnV.shape(0);
    // Nsel is tested only after FitnV_N, so FitnV_N's errors come first; a non-int Nsel or an int
    // below 1 gives kNsel.
    if (!is_int(Nsel) || compare(Nsel, 1, Py_LT)) fail(name, kNsel);
    return c;
}

Call call(const char* name, const py::args& args, const py::kwargs& kw) {
    auto a = bind(name, args, kw, {req("FitnV_N"), req("Nsel"), opt("params2"), opt("params3")});
    Column c = column(name, a[0], a[1]);
    return Call{std::move(a), std::move(c)};
}

void require_rows(const char* name, const Column& c) {
    if (c.N < 1) fail(name, kEmpty);
}

int rows32(const char* name, const Column& c) {
    if (c.N > kIntMax) raise(PyExc_OverflowError, std::string("error in ") + name + ": " + sentence(kTooMany));
    return static_cast<int>(c.N);
}

long long nsel_value(const char* name, py::handle Nsel) {
    const long long v = int_value(Nsel);
    if (v < 1) fail(name, kNsel);
    return v;
}

int nsel(const char* name, py::handle Nsel) {
    (void)nsel_value(name, Nsel);
    return to_c_int(Nsel);
}

mvx::array_t<int32_t> fitness_order(const Column& c) {
    // numpy's view of the column's own buffer (a subclass's methods are not
    // asked), its numbers in the machine's byte order: one order for every
    // byte order and subclass of the same values
    mvx::array a = own_view(c.FitnV, PyExc_TypeError, "FitnV_N");
    // Only integer and float columns stored in swapped byte order are copied into native order;
    // the other kinds fall to numpy below.
    if (byte_swapped(a) && std::strchr("iuf", a.dtype().kind()) != nullptr) a = c_array(a);
    mvx::array_t<int32_t> order(c.N);
    const char* base = static_cast<const char*>(a.data());
    const std::ptrdiff_t st = c.N > 0 ? a.strides(0) : 0;
    const size_t n = static_cast<size_t>(c.N);
    int32_t* o = order.mutable_data();
    const StopCheck stop = interpreter_stop();
    if (has_dtype<double>(a)) descending_order<double>(base, st, n, o, stop);
    else if (has_dtype<float>(a)) descending_order<float>(base, st, n, o, stop);
    else if (has_dtype<int64_t>(a)) descending_order<int64_t>(base, st, n, o, stop);
    else if (has_dtype<int32_t>(a)) descending_order<int32_t>(base, st, n, o, stop);
    else if (has_dtype<int16_t>(a)) descending_order<int16_t>(base, st, n, o, stop);
    else if (has_dtype<int8_t>(a)) descending_order<int8_t>(base, st, n, o, stop);
    else if (has_dtype<uint64_t>(a)) descending_order<uint64_t>(base, st, n, o, stop);
    else if (has_dtype<uint32_t>(a)) descending_order<uint32_t>(base, st, n, o, stop);
    else if (has_dtype<uint16_t>(a)) descending_order<uint16_t>(base, st, n, o, stop);
    else if (has_dtype<uint8_t>(a)) descending_order<uint8_t>(base, st, n, o, stop);
    else {
        // Other element types are ordered by numpy. The column is negated, so the stable ascending
        // mergesort puts the fittest first with ties in row order: 2, 5, 5 becomes -2, -5, -5 and
        // sorts to rows 1, 2, 0.
        PyObject* neg = PyNumber_Negative(a.ptr());
        if (!neg) throw py::error_already_set();
        const py::object sorted = mvx::call(py::reinterpret_steal<py::object>(neg).attr("argsort"), 0, "mergesort");
        const mvx::array_t<int32_t> rows = own_copy<int32_t>(sorted);
        // numpy's result is copied as int32 and must hold exactly N positions, each within 0..N-1,
        // before any kernel indexes rows with it.
        if (rows.size() != c.N) raise(PyExc_ValueError, "the fitness order does not list every row of FitnV_N");
        // every position a row of the column, as the kernels index it
        const int32_t* r = rows.data();
        const int32_t rowcount = static_cast<int32_t>(c.N);
        const auto within = [r, rowcount](size_t i) { return r[i] >= 0 && r[i] < rowcount; };
        if (!polled_while(static_cast<size_t>(c.N), 1, stop, within))
            raise(PyExc_ValueError, "the fitness order holds a position outside the rows of FitnV_N");
        return mvx::call(rows.attr("reshape"), c.N);
    }
    return order;
}

// c_array makes the column C-contiguous, and converted also receives the caller's object when the
// element type needs converting.
mvx::array_t<double> float64_column(const Column& c) { return converted<double>(c.given, c_array(c.FitnV)); }

py::object small_scheme(const Scheme& s, const py::args& args, const py::kwargs& kw) {
    // The order of work is the column checks, the refusal of an empty column, the 32-bit row
    // count, the scheme's input, then the Nsel count and the seed, so every check comes before the
    // seed is drawn.
    const Call bound = call(s.name, args, kw);
    const auto& a = bound.args;
    const Column& c = bound.col;
    require_rows(s.name, c);
    const int Nind = rows32(s.name, c);
    mvx::array_t<double> F;
    std::vector<double> checked;  // F's values, where F is the caller's buffer
    mvx::array_t<int32_t> order;
    if (c.ones) {
        // equal fitness: the kernels take null for the column and the order
    } else if (s.input == Scheme::kFitness || s.input == Scheme::kWeights) {
        F = float64_column(c);
        if (s.input == Scheme::kWeights) {
            // The kernel reads what the check admitted: the caller's own
            // buffer is copied first (the seed's draw runs Python code, which
            // may write into it), a value a row.
            const double* f = F.data();
            // When F is held only by this call, it is read in place and checked stays empty.
            if (!held_alone(F)) {
                checked.reserve(static_cast<size_t>(Nind));
                polled_blocks(static_cast<size_t>(Nind), 1, interpreter_stop(),
                              [f, &checked](Block b) { checked.insert(checked.end(), f + b.lo, f + b.hi); });
                f = checked.data();
            }
            // a comparison a row
            const bool valid = polled_while(static_cast<size_t>(Nind), 1, interpreter_stop(), [f](size_t i) {
                // The upper bound is the largest finite double, so NaN fails both tests and
                // infinity fails the second: 0 and 3.5 pass, while -1 and inf fail.
                return f[i] >= 0.0 && f[i] <= 1.7976931348623157e308;
            });
            if (!valid) fail(s.name, kBadWeights);
        }
    } else if (s.input == Scheme::kOrder) {
        order = fitness_order(c);
    }
    const int nsel = sel::nsel(s.name, a[1]);
    // The seed is drawn once per call, after every check.
    const int32_t randDelta = rand_delta();
    auto out = mvx::array_t<int32_t>(nsel);
    int32_t* o = out.mutable_data();
    const StopCheck stop = interpreter_stop();
    switch (s.input) {
    case Scheme::kNothing: s.nothing(o, Nind, nsel, randDelta, stop); break;
    case Scheme::kFitness:
    case Scheme::kWeights:
        // kFitness never fills checked, so it reads F. kWeights reads the copy when one was made,
        // and an int FitnV_N passes null.
        s.fitness(c.ones ? nullptr : checked.empty() ? F.data() : checked.data(), o, Nind, nsel, randDelta, stop);
        break;
    case Scheme::kOrder: s.order(c.ones ? nullptr : order.data(), o, Nind, nsel, randDelta, stop); break;
    }
    return std::move(out);
}

}  // namespace sel
}  // namespace mvx
