// Out-of-line bodies of host/numbers.hpp.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <climits>
#include <cstring>
#include <vector>

#include "common/int32.hpp"
#include "host/ndarray.hpp"
#include "host/numbers.hpp"
#include "host/once.hpp"

namespace mvx {

// RichCompareBool answers -1 on error, else 0 or 1; for Py_EQ and Py_NE an object compared with
// itself is decided by identity, without calling its __eq__.
bool compare(py::handle a, py::handle b, int op) {
    const int c = PyObject_RichCompareBool(a.ptr(), b.ptr(), op);
    if (c < 0) raise_pending();
    return c == 1;
}

bool compare(py::handle a, long b, int op) { return compare(a, py::int_(b), op); }

bool compare(py::handle a, int b, int op) { return compare(a, py::int_(b), op); }

bool compare(py::handle a, double b, int op) { return compare(a, py::float_(b), op); }

bool compare(py::handle a, const char* b, int op) { return compare(a, py::str(b), op); }


py::object exact_int(py::handle o) {
    PyObject* r = PyNumber_Long(o.ptr());
    if (!r) raise_pending();
    return py::reinterpret_steal<py::object>(r);
}

py::object plain_number(py::handle o) {
    PyObject* p = o.ptr();
    // Exact ints and floats, and bools, whose type cannot be subclassed, already hold their own
    // value and are returned unchanged.
    if (PyLong_CheckExact(p) || PyFloat_CheckExact(p) || PyBool_Check(p)) return py::reinterpret_borrow<py::object>(o);
    static Once<py::object> generic;
    auto* scalar = reinterpret_cast<PyTypeObject*>(generic.get([] { return py::object(numpy().attr("generic")); }).ptr());
    if (PyObject_TypeCheck(p, scalar)) {
        const auto& api = py::detail::npy_api::get();
        const py::dtype d = py::reinterpret_steal<py::dtype>(api.PyArray_DescrFromScalar_(p));
        if (!d) raise_pending();
        // Only boolean, integer, unsigned, floating and complex scalars are rebuilt; any other
        // kind of numpy scalar is returned as it is.
        if (std::strchr("biufc", d.kind()) == nullptr) return py::reinterpret_borrow<py::object>(o);
        // The value is copied byte for byte into a buffer of the dtype's item size and made into a
        // fresh scalar of numpy's own type, so a subclass of a numpy scalar is left behind.
        std::vector<char> value(static_cast<size_t>(d.itemsize()));
        api.PyArray_ScalarAsCtype_(p, value.data());
        return owned(api.PyArray_Scalar_(value.data(), d.ptr(), nullptr));
    }
    // int's and float's own conversions copy the value of a subclass
    if (PyLong_Check(p)) return owned(PyLong_Type.tp_as_number->nb_int(p));
    if (PyFloat_Check(p)) return owned(PyFloat_FromDouble(PyFloat_AS_DOUBLE(p)));
    return py::reinterpret_borrow<py::object>(o);
}

// str, bytes and bytearray (numpy's string scalars are their subclasses),
// and an ndarray of strings: float() of them parses text.
static bool is_text(py::handle o) {
    PyObject* p = o.ptr();
    if (PyUnicode_Check(p) || PyBytes_Check(p) || PyByteArray_Check(p)) return true;
    if (!is_ndarray(o)) return false;
    // 'U' is unicode text and 'S' byte strings.
    const char kind = py::reinterpret_borrow<array>(o).dtype().kind();
    return kind == 'U' || kind == 'S';
}

PlainReal plain_real(py::handle o) {
    PlainReal r{plain_number(o), std::nullopt};
    // plain_number returned another object, or o was already exact, so the value is read; a numpy
    // scalar of a non-number kind comes back as o itself and falls through.
    if (r.value.ptr() != o.ptr() || PyLong_CheckExact(o.ptr()) || PyFloat_CheckExact(o.ptr()) || PyBool_Check(o.ptr()))
        return r;  // a number: plain_number read its value
    if (is_text(o)) {
        PyErr_Format(PyExc_TypeError, "must be real number, not %.50s", Py_TYPE(o.ptr())->tp_name);
        // emplace() default-constructs error_already_set, which takes the TypeError just set, so
        // real() rethrows it later and the error is no longer pending.
        r.unread.emplace();
        return r;
    }
    PyNumberMethods* nb = Py_TYPE(o.ptr())->tp_as_number;
    PyObject* v = nullptr;
    // A type with __index__ but no __float__ is read through __index__, e.g. an object whose
    // __index__ returns 7 gives int 7, not 7.0; any other object goes through float conversion.
    if (nb != nullptr && nb->nb_float == nullptr && nb->nb_index != nullptr) {
        v = PyNumber_Index(o.ptr());
        if (v != nullptr) {
            r.value = plain_number(py::reinterpret_steal<py::object>(v));  // an int subclass's own value
            return r;
        }
    } else {
        const double d = PyFloat_AsDouble(o.ptr());
        if (!(d == -1.0 && PyErr_Occurred())) {
            r.value = py::float_(d);
            return r;
        }
    }
    // Only TypeError and ValueError mean the object is no number; any other exception is raised at
    // once.
    if (!PyErr_ExceptionMatches(PyExc_TypeError) && !PyErr_ExceptionMatches(PyExc_ValueError)) raise_pending();
    r.unread.emplace();
    return r;
}

double PlainReal::real() const {
    // real() reads `value` alone, so an object's conversion has already run exactly once in
    // plain_real.
    if (unread) throw *unread;
    const double d = PyFloat_AsDouble(value.ptr());
    if (d == -1.0 && PyErr_Occurred()) raise_pending();
    return d;
}

int to_c_int(py::handle o) {
    long v = PyLong_AsLong(o.ptr());
    // OverflowError from a C long too small is reworded to int's message; any other failure, such
    // as a non-integer argument, is raised as it is.
    if (v == -1 && PyErr_Occurred()) {
        if (PyErr_ExceptionMatches(PyExc_OverflowError)) {
            PyErr_Clear();
            raise(PyExc_OverflowError, "value too large to convert to int");
        }
        raise_pending();
    }
    // Checked again against 32 bits since long can be 64 bits wide: 2147483648 passes
    // PyLong_AsLong there but fails here.
    if (v > kIntMax || v < INT32_MIN) raise(PyExc_OverflowError, "value too large to convert to int");
    return static_cast<int>(v);
}

long long int_value(py::handle o) {
    int overflow = 0;
    const long long v = PyLong_AsLongLongAndOverflow(o.ptr(), &overflow);
    if (v == -1 && PyErr_Occurred()) raise_pending();
    // The overflow flag saturates instead of raising, e.g. 2**70 reads as LLONG_MAX and -2**70 as
    // LLONG_MIN.
    return overflow < 0 ? LLONG_MIN : overflow > 0 ? LLONG_MAX : v;
}

long long int_within(py::handle o, long long lo, long long hi, const char* msg) {
    const long long v = int_value(o);
    // Both bounds are inclusive; a saturated value beyond 64 bits fails any range narrower than
    // long long's.
    if (v < lo || v > hi) fail(msg);
    return v;
}

// plain_number strips a subclass first, so the comparison is made on the held value and never
// calls the subclass's __eq__.
bool int_equals(py::handle o, long v) { return compare(plain_number(o), v, Py_EQ); }

int to_c_int(Py_ssize_t v) {
    if (v > kIntMax || v < INT32_MIN) raise(PyExc_OverflowError, "value too large to convert to int");
    return static_cast<int>(v);
}

int to_c_int_number(py::handle o) {
    // PyLong_Check admits bools and int subclasses, which to_c_int reads by their digits.
    if (PyLong_Check(o.ptr())) return to_c_int(o);
    PyNumberMethods* nb = Py_TYPE(o.ptr())->tp_as_number;
    if (nb == nullptr || nb->nb_int == nullptr) raise(PyExc_TypeError, "an integer is required");
    // nb_int is called directly, so a float truncates toward zero, e.g. 3.9 gives 3; its result
    // must be an int or an int subclass.
    py::object v = py::reinterpret_steal<py::object>(nb->nb_int(o.ptr()));
    if (!v) raise_pending();
    if (!PyLong_Check(v.ptr()))
        raisef(PyExc_TypeError, "__int__ returned non-int (type %.200s)", Py_TYPE(v.ptr())->tp_name);
    return to_c_int(v);
}

}  // namespace mvx
