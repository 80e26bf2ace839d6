// Python-facing helpers shared by every module of morvex.core: the argument
// binder, the error forms, the argument checks, the seed draw, and the array
// conversions and allocations the operators make before calling a kernel.
#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <type_traits>
#include <vector>

#include "common/int32.hpp"
#include "host/version.hpp"

namespace mvx {

namespace py = pybind11;

// ---------------------------------------------------------------- errors --

// Raise `type` with a message; the message is the caller's, untouched.
[[noreturn]] inline void raise(PyObject* type, const char* msg) {
    PyErr_SetString(type, msg);
    throw py::error_already_set();
}
[[noreturn]] inline void raise(PyObject* type, const std::string& msg) { raise(type, msg.c_str()); }

// The bilingual RuntimeError of every operator ("error in <name>: ... (...)").
[[noreturn]] inline void fail(const char* msg) { raise(PyExc_RuntimeError, msg); }

template <typename... A>
[[noreturn]] inline void raisef(PyObject* type, const char* fmt, A... a) {
    PyErr_Format(type, fmt, a...);
    throw py::error_already_set();
}

// ------------------------------------------------------- argument binder --

// One parameter of a public function: its name and, for an optional one, its
// default value.
struct Param {
    const char* name;
    py::object dflt;  // null handle: required
};
inline Param req(const char* name) { return Param{name, py::object()}; }
inline Param opt(const char* name) { return Param{name, py::none()}; }
inline Param opt(const char* name, bool v) { return Param{name, py::bool_(v)}; }
inline Param opt(const char* name, double v) { return Param{name, py::float_(v)}; }
inline Param opt(const char* name, int v) { return Param{name, py::int_(v)}; }

namespace detail {
// While def() reads a function's parameters, the text its bind() call leaves
// here; bind() then throws SignatureRead instead of binding.
inline std::string*& signature_sink() {
    thread_local std::string* sink = nullptr;
    return sink;
}
struct SignatureRead {};

// "(A, B, metric='euclidean', Parallel=False)": the names, each default as
// its repr.
inline std::string text_signature(std::initializer_list<Param> params) {
    std::string s = "(";
    for (const Param& p : params) {
        if (s.size() > 1) s += ", ";
        s += p.name;
        if (p.dflt) s += "=" + std::string(py::repr(p.dflt));
    }
    return s + ")";
}
}  // namespace detail

// Binds positional and keyword arguments to the parameters by name and fills
// the defaults; required parameters come first.  Faults raise TypeError with
// the interpreter's texts.  Nothing else is checked or converted.  The same
// list is the function's signature (see def).
inline std::vector<py::object> bind(const char* fn, const py::args& args, const py::kwargs& kw,
                                    std::initializer_list<Param> params) {
    if (std::string* sink = detail::signature_sink()) {
        *sink = detail::text_signature(params);
        throw detail::SignatureRead{};
    }
    const std::vector<Param> ps(params);
    const Py_ssize_t n = static_cast<Py_ssize_t>(ps.size());
    Py_ssize_t nreq = 0;
    while (nreq < n && !ps[nreq].dflt) ++nreq;
    const Py_ssize_t npos = static_cast<Py_ssize_t>(args.size());

    auto invalid = [&](Py_ssize_t found) {
        Py_ssize_t expected = found < nreq ? nreq : n;
        const char* how = nreq == n ? "exactly" : (found < nreq ? "at least" : "at most");
        raisef(PyExc_TypeError, "%.200s() takes %.8s %zd positional argument%.1s (%zd given)", fn, how,
               expected, expected == 1 ? "" : "s", found);
    };

    if (npos > n) invalid(npos);
    std::vector<py::object> v(ps.size());
    for (Py_ssize_t i = 0; i < npos; ++i) v[i] = args[i];

    if (kw.size() > 0) {
        Py_ssize_t left = static_cast<Py_ssize_t>(kw.size());
        for (Py_ssize_t i = npos; i < n; ++i) {
            if (i >= nreq && left == 0) break;
            PyObject* item = PyDict_GetItemString(kw.ptr(), ps[i].name);
            if (item) {
                v[i] = py::reinterpret_borrow<py::object>(item);
                --left;
            } else if (i < nreq) {
                invalid(i);
            }
        }
        if (left > 0) {
            PyObject *key, *value;
            Py_ssize_t pos = 0;
            while (PyDict_Next(kw.ptr(), &pos, &key, &value)) {
                if (!PyUnicode_Check(key)) raisef(PyExc_TypeError, "%.200s() keywords must be strings", fn);
                const char* k = PyUnicode_AsUTF8(key);
                if (!k) throw py::error_already_set();
                Py_ssize_t j = 0;
                while (j < n && std::string(ps[j].name) != k) ++j;
                if (j >= npos && j < n) continue;
                if (j < npos) raisef(PyExc_TypeError, "%s() got multiple values for keyword argument '%U'", fn, key);
                raisef(PyExc_TypeError, "%s() got an unexpected keyword argument '%U'", fn, key);
            }
        }
    } else if (npos < nreq) {
        invalid(npos);
    }
    for (Py_ssize_t i = npos; i < n; ++i)
        if (!v[i]) v[i] = ps[i].dflt;
    return v;
}

// ------------------------------------------------------------- checks --

// A Python int (bools included, numpy integer scalars not).
inline bool is_int(py::handle o) { return PyLong_Check(o.ptr()); }
// A Python int that is not a bool.
inline bool is_int_not_bool(py::handle o) { return PyLong_Check(o.ptr()) && !PyBool_Check(o.ptr()); }
// Exactly True or False.
inline bool is_bool(py::handle o) { return PyBool_Check(o.ptr()); }

// `a op b` (op Py_LT, Py_LE, Py_EQ, Py_NE, Py_GT, Py_GE) by the object
// protocol, as the interpreter compares; an exception the comparison raises
// is raised.  The right operand may be given as a C value, which becomes a
// Python int, float or str first: compare(o, 0, Py_LE) is `o <= 0`,
// compare(Encoding, "RI", Py_NE) is `Encoding != "RI"`.
inline bool compare(py::handle a, py::handle b, int op) {
    const int c = PyObject_RichCompareBool(a.ptr(), b.ptr(), op);
    if (c < 0) throw py::error_already_set();
    return c == 1;
}
inline bool compare(py::handle a, long b, int op) { return compare(a, py::int_(b), op); }
inline bool compare(py::handle a, int b, int op) { return compare(a, py::int_(b), op); }
inline bool compare(py::handle a, double b, int op) { return compare(a, py::float_(b), op); }
inline bool compare(py::handle a, const char* b, int op) { return compare(a, py::str(b), op); }
// A Python int greater than 0 (bools count: True is 1).
inline bool is_positive_int(py::handle o) { return is_int(o) && compare(o, 0, Py_GT); }

// int(o): an exact Python int (True becomes 1).
inline py::object exact_int(py::handle o) {
    PyObject* r = PyNumber_Long(o.ptr());
    if (!r) throw py::error_already_set();
    return py::reinterpret_steal<py::object>(r);
}

// A new reference from the C interface, or its pending exception raised.
inline py::object owned(PyObject* r) {
    if (r == nullptr) throw py::error_already_set();
    return py::reinterpret_steal<py::object>(r);
}

// `Parallel`: None is False, a bool is itself, anything else raises `msg`.
inline bool parallel_flag(py::handle o, const char* msg) {
    if (o.is_none()) return false;
    if (!is_bool(o)) fail(msg);
    return o.ptr() == Py_True;
}

// A Python number handed to a kernel as a signed 32-bit int.
inline int to_c_int(py::handle o) {
    long v = PyLong_AsLong(o.ptr());
    if (v == -1 && PyErr_Occurred()) {
        if (PyErr_ExceptionMatches(PyExc_OverflowError)) {
            PyErr_Clear();
            raise(PyExc_OverflowError, "value too large to convert to int");
        }
        throw py::error_already_set();
    }
    if (v > kIntMax || v < INT32_MIN) raise(PyExc_OverflowError, "value too large to convert to int");
    return static_cast<int>(v);
}
inline int to_c_int(Py_ssize_t v) {
    if (v > kIntMax || v < INT32_MIN) raise(PyExc_OverflowError, "value too large to convert to int");
    return static_cast<int>(v);
}

// Unpacking a sequence into N names, as `a, b = seq` does.
[[noreturn]] inline void raise_need_more(Py_ssize_t have) {
    raisef(PyExc_ValueError, "need more than %zd value%.1s to unpack", have, have == 1 ? "" : "s");
}
[[noreturn]] inline void raise_too_many(Py_ssize_t expected) {
    raisef(PyExc_ValueError, "too many values to unpack (expected %zd)", expected);
}
inline void check_unpack(Py_ssize_t have, Py_ssize_t expected) {
    if (have < expected) raise_need_more(have);
    if (have > expected) raise_too_many(expected);
}

// The one reading of a 2-D shape.  `rows, cols = obj.shape`: AttributeError
// without a shape, the unpacking ValueError when the shape does not have two
// entries.  Read::index takes `obj.shape[0], obj.shape[1]` instead: the
// IndexError of the missing entry for fewer than two, and `ndim` tells the
// caller how many there are.
struct Shape2 {
    py::object rows, cols;
    Py_ssize_t ndim = 2;
};
enum class Read { unpack, index };
inline Shape2 shape2(py::handle obj, Read how = Read::unpack) {
    py::object shape = obj.attr("shape");
    if (how == Read::index) {
        Shape2 s{owned(PySequence_GetItem(shape.ptr(), 0)), owned(PySequence_GetItem(shape.ptr(), 1))};
        s.ndim = PyObject_Size(shape.ptr());
        if (s.ndim < 0) throw py::error_already_set();
        return s;
    }
    py::tuple t = py::tuple(shape);
    check_unpack(static_cast<Py_ssize_t>(t.size()), 2);
    return Shape2{t[0], t[1]};
}

// `Nind, Lind = obj.shape` as 32-bit ints (shape2, then OverflowError "value
// too large to convert to int" for a dimension beyond them).
struct PopShape {
    int Nind;
    int Lind;
};
inline PopShape pop_shape(py::handle obj) {
    const Shape2 s = shape2(obj);
    const int Nind = to_c_int(s.rows);
    const int Lind = to_c_int(s.cols);
    return PopShape{Nind, Lind};
}

// ------------------------------------------------------------ numpy --

inline py::module_& numpy() {
    PYBIND11_CONSTINIT static py::gil_safe_call_once_and_store<py::module_> store;
    return store.call_once_and_store_result([] { return py::module_::import("numpy"); }).get_stored();
}

// Called from every module's initialisation: imports numpy, and numpy's C
// interface for array buffers where the module uses it.
inline void import_numpy(bool c_interface = true) {
    (void)numpy();
    if (c_interface) (void)py::detail::npy_api::get();
}

// The call's seed: numpy.random.randint(2, 2^31 - 1), from numpy's global
// generator, as a 32-bit int.  randint is looked up on numpy.random at every
// call, so a host that replaces numpy.random.randint (a test's monkeypatch) is
// obeyed, and restoring it is obeyed too.  The module, the interned name and
// the arguments are made once: the lookup is one dictionary probe.
inline int32_t rand_delta() {
    struct Call {
        py::object random;
        py::object name;
        py::tuple args;
    };
    PYBIND11_CONSTINIT static py::gil_safe_call_once_and_store<Call> store;
    const Call& c = store
                        .call_once_and_store_result([] {
                            PyObject* name = PyUnicode_InternFromString("randint");
                            if (name == nullptr) throw py::error_already_set();
                            return Call{numpy().attr("random"), py::reinterpret_steal<py::object>(name),
                                        py::make_tuple(2, kIntMax)};
                        })
                        .get_stored();
    PyObject* randint = PyObject_GetAttr(c.random.ptr(), c.name.ptr());
    if (randint == nullptr) throw py::error_already_set();
    PyObject* d = PyObject_Call(randint, c.args.ptr(), nullptr);
    Py_DECREF(randint);
    if (d == nullptr) throw py::error_already_set();
    const long v = PyLong_AsLong(d);
    Py_DECREF(d);
    if (v == -1 && PyErr_Occurred()) throw py::error_already_set();
    return static_cast<int32_t>(v);
}

// Whether `a`'s element type is T's (numpy's equivalence of dtypes: the byte
// order counts).
template <typename T>
inline bool has_dtype(const py::array& a) {
    return a.dtype().equal(py::dtype::of<T>());
}

// Whether a kernel may read `a`'s buffer in place: C-contiguous, aligned and
// in the machine's byte order.
inline bool readable_in_place(const py::array& a) {
    constexpr int need = py::array::c_style | py::detail::npy_api::NPY_ARRAY_ALIGNED_;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    constexpr char swapped = '<';
#else
    constexpr char swapped = '>';
#endif
    return (a.flags() & need) == need && a.dtype().byteorder() != swapped;
}

// `arr` as a C-contiguous array whose buffer a kernel may read in place: the
// array itself when it is one, else numpy.ascontiguousarray(arr), copied once
// more into aligned memory in the machine's byte order where that view still
// is unaligned or byte-swapped.  Values and element kind stay as they are.
inline py::object c_contiguous(py::handle arr) {
    if (py::isinstance<py::array>(arr) && readable_in_place(py::reinterpret_borrow<py::array>(arr)))
        return py::reinterpret_borrow<py::object>(arr);
    py::object c = numpy().attr("ascontiguousarray")(arr);
    if (!py::isinstance<py::array>(c) || readable_in_place(py::reinterpret_borrow<py::array>(c))) return c;
    py::object native = c.attr("dtype").attr("newbyteorder")("=");
    return numpy().attr("array")(c, native);
}

// numpy's astype: always a new array.
template <typename T>
inline py::array_t<T> astype(py::handle arr) {
    return py::array_t<T>(arr.attr("astype")(py::dtype::of<T>()));
}

// numpy.empty((rows, cols), T): C-contiguous, uninitialised.
template <typename T>
inline py::array_t<T> empty(Py_ssize_t rows, Py_ssize_t cols) {
    return py::array_t<T>({rows, cols});
}

template <typename T>
inline T* data(py::array_t<T>& a) {
    return static_cast<T*>(a.mutable_data());
}

// ------------------------------------------------------------ modules --

// The object bound to `name` in a module's namespace, looked up at the moment
// of use (a replacement the host installs is the one taken); NameError as the
// interpreter words it when the name is unbound.
inline py::object module_global(const py::dict& ns, const char* name) {
    PyObject* f = PyDict_GetItemString(ns.ptr(), name);
    if (f == nullptr) raisef(PyExc_NameError, "name '%s' is not defined", name);
    return py::reinterpret_borrow<py::object>(f);
}

// A public function of a module.  __doc__ is exactly the help text `doc`,
// and __text_signature__ (what help() and inspect.signature show) is the
// parameter list of the function's bind() call: def() calls the function
// once, without arguments, while bind() hands that list over instead of
// binding.  So binding is a public function's first step, and a function
// that does not bind through bind() fails its module's import.  The
// interpreter reads a first docstring line "name(...)\n--\n\n" as the text
// signature and strips it from __doc__; pybind11's own signature lines are
// off.
template <typename F>
inline void def(py::module_& m, const char* name, F&& fn, const char* doc) {
    std::string sig;
    struct Reading {
        explicit Reading(std::string* s) { detail::signature_sink() = s; }
        ~Reading() { detail::signature_sink() = nullptr; }
    };
    try {
        Reading reading(&sig);
        fn(py::args(), py::kwargs());
    } catch (const detail::SignatureRead&) {
    } catch (...) {
        sig.clear();
    }
    if (sig.empty()) raisef(PyExc_ImportError, "%s does not bind its arguments with mvx::bind", name);
    const std::string text = std::string(name) + sig + "\n--\n\n" + doc;
    py::options options;
    options.disable_function_signatures();
    m.def(name, std::forward<F>(fn), text.c_str());
}

// ------------------------------------------------------ to_c_int_number --

// A number handed to a kernel as a signed 32-bit int through its integer
// conversion: a Python int as it is (bools included), any other object
// through its __int__ (floats truncate toward zero, numpy integer scalars
// pass); TypeError "an integer is required" for an object without one, and
// OverflowError "value too large to convert to int" outside the range.
inline int to_c_int_number(py::handle o) {
    if (PyLong_Check(o.ptr())) return to_c_int(o);
    PyNumberMethods* nb = Py_TYPE(o.ptr())->tp_as_number;
    if (nb == nullptr || nb->nb_int == nullptr) raise(PyExc_TypeError, "an integer is required");
    py::object v = py::reinterpret_steal<py::object>(nb->nb_int(o.ptr()));
    if (!v) throw py::error_already_set();
    if (!PyLong_Check(v.ptr()))
        raisef(PyExc_TypeError, "__int__ returned non-int (type %.200s)", Py_TYPE(v.ptr())->tp_name);
    return to_c_int(v);
}

// ------------------------- float64 matrix rows in C++ (decoders, clampback) --
// An operator that copies rows of a float64 descriptor (astype to float64 or
// int32) can read them directly when the descriptor is a plain ndarray; an
// int32 result is made from its float64 form by one guarded conversion.

// Exactly numpy.ndarray, not a subclass (which may redefine its shape or
// its indexing).
inline bool is_plain_ndarray(py::handle o) {
    return Py_TYPE(o.ptr()) == reinterpret_cast<PyTypeObject*>(py::detail::npy_api::get().PyArray_Type_);
}

// True when `obj` is a numpy.ndarray itself (no subclass) of two dimensions
// holding native float64; its rows can then be read with f64_row.
inline bool is_plain_f64_matrix(py::handle obj) {
    if (!is_plain_ndarray(obj)) return false;
    auto a = py::reinterpret_borrow<py::array>(obj);
    return a.ndim() == 2 && has_dtype<double>(a);
}

// Row r of such a matrix into `out`, as numpy's row.astype(T) gives it:
// float64 as it is, int32 truncated toward zero.  Returns false when an
// entry is NaN or truncates to no int32: numpy's cast (its values and its
// warning) must decide then.
template <typename T>
inline bool f64_row(py::handle obj, Py_ssize_t r, std::vector<T>& out) {
    static_assert(std::is_same<T, double>::value || std::is_same<T, int32_t>::value, "float64 or int32 rows");
    auto a = py::reinterpret_borrow<py::array>(obj);
    const Py_ssize_t n = a.shape(1), step = a.strides(1);
    const char* p = static_cast<const char*>(a.data()) + r * a.strides(0);
    out.resize(static_cast<size_t>(n));
    for (Py_ssize_t k = 0; k < n; ++k, p += step) {
        double v;
        std::memcpy(&v, p, sizeof v);
        if constexpr (std::is_same<T, double>::value) {
            out[static_cast<size_t>(k)] = v;
        } else {
            if (!truncates_to_int32(v)) return false;
            out[static_cast<size_t>(k)] = static_cast<int32_t>(v);
        }
    }
    return true;
}

// The int32 form of a float64 result (the result type rule: every variable
// discrete).  Each value is truncated toward zero exactly as numpy's cast
// does; a NaN, infinite or out-of-int32 value raises `type` (ValueError, or
// the decoders' RuntimeError) "error in <name>: the <what> ... cannot be
// returned as int32 ..." naming the value, instead of an undefined cast.
inline py::array_t<int32_t> int32_result(const py::array_t<double>& a, const char* name,
                                         PyObject* type = PyExc_ValueError, const char* what = "result value") {
    py::array_t<int32_t> out(std::vector<Py_ssize_t>(a.shape(), a.shape() + a.ndim()));
    const double* s = a.data();
    int32_t* d = out.mutable_data();
    const Py_ssize_t n = a.size();
    for (Py_ssize_t i = 0; i < n; ++i) {
        if (!truncates_to_int32(s[i])) {
            char buf[64];
            std::snprintf(buf, sizeof buf, "%.17g", s[i]);
            raisef(type,
                   "error in %s: the %s %s cannot be returned as int32 (every variable is discrete, "
                   "so the result is int32, which holds no NaN, infinity or value beyond its range).",
                   name, what, buf);
        }
        d[i] = static_cast<int32_t>(s[i]);
    }
    return out;
}

}  // namespace mvx
