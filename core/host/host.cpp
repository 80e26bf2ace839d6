// Out-of-line bodies of host/host.hpp.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <climits>
#include <cstring>

#include "common/polled.hpp"
#include "host/host.hpp"
#include "host/stop.hpp"

namespace mvx {

void raise_pending() { throw py::error_already_set(); }

void raise(PyObject* type, const char* msg) {
    PyErr_SetString(type, msg);
    raise_pending();
}

void raise(PyObject* type, const std::string& msg) { raise(type, msg.c_str()); }

void fail(const char* msg) { raise(PyExc_RuntimeError, msg); }

Param req(const char* name) { return Param{name, py::object()}; }

Param opt(const char* name) { return Param{name, py::none()}; }

Param opt(const char* name, bool v) { return Param{name, py::bool_(v)}; }

Param opt(const char* name, double v) { return Param{name, py::float_(v)}; }

Param opt(const char* name, int v) { return Param{name, py::int_(v)}; }

// While def() reads a function's parameters, the text its bind() call leaves
// here; bind() then throws SignatureRead instead of binding.
static thread_local std::string* signature_sink = nullptr;
struct SignatureRead {};

// "(A, B, metric='euclidean', Parallel=False)": the names, each default as
// its repr.
static std::string text_signature(std::initializer_list<Param> params) {
    std::string s = "(";
    for (const Param& p : params) {
        if (s.size() > 1) s += ", ";
        s += p.name;
        if (p.dflt) s += "=" + std::string(py::repr(p.dflt));
    }
    return s + ")";
}

std::vector<py::object> bind(const char* fn, const py::args& args, const py::kwargs& kw,
                             std::initializer_list<Param> params) {
    if (signature_sink) {
        *signature_sink = text_signature(params);
        throw SignatureRead{};
    }
    const std::vector<Param> ps(params);
    const Py_ssize_t n = static_cast<Py_ssize_t>(ps.size());
    Py_ssize_t nreq = 0;
    while (nreq < n && !ps[nreq].dflt) ++nreq;
    const Py_ssize_t npos = static_cast<Py_ssize_t>(args.size());

    auto invalid = [&](Py_ssize_t found) {
        Py_ssize_t expected = found < nreq ? nreq : n;
        const char* how = nreq == n ? "exactly" : (found < nreq ? "at least" : "at most");
        raisef(PyExc_TypeError, "%.200s() takes %.8s %zd positional argument%.1s (%zd given)", fn, how, expected,
               expected == 1 ? "" : "s", found);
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
                if (!k) raise_pending();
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

bool compare(py::handle a, py::handle b, int op) {
    const int c = PyObject_RichCompareBool(a.ptr(), b.ptr(), op);
    if (c < 0) raise_pending();
    return c == 1;
}

bool compare(py::handle a, long b, int op) { return compare(a, py::int_(b), op); }

bool compare(py::handle a, int b, int op) { return compare(a, py::int_(b), op); }

bool compare(py::handle a, double b, int op) { return compare(a, py::float_(b), op); }

bool compare(py::handle a, const char* b, int op) { return compare(a, py::str(b), op); }

bool is_positive_int(py::handle o) { return is_int(o) && compare(o, 0, Py_GT); }

py::object exact_int(py::handle o) {
    PyObject* r = PyNumber_Long(o.ptr());
    if (!r) raise_pending();
    return py::reinterpret_steal<py::object>(r);
}

py::object plain_number(py::handle o) {
    PyObject* p = o.ptr();
    if (PyLong_CheckExact(p) || PyFloat_CheckExact(p) || PyBool_Check(p)) return py::reinterpret_borrow<py::object>(o);
    static Once<py::object> generic;
    auto* scalar = reinterpret_cast<PyTypeObject*>(generic.get([] { return py::object(numpy().attr("generic")); }).ptr());
    if (PyObject_TypeCheck(p, scalar)) {
        const auto& api = py::detail::npy_api::get();
        const py::dtype d = py::reinterpret_steal<py::dtype>(api.PyArray_DescrFromScalar_(p));
        if (!d) raise_pending();
        if (std::strchr("biufc", d.kind()) == nullptr) return py::reinterpret_borrow<py::object>(o);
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
    if (!py::isinstance<array>(o)) return false;
    const char kind = py::reinterpret_borrow<array>(o).dtype().kind();
    return kind == 'U' || kind == 'S';
}

PlainReal plain_real(py::handle o) {
    PlainReal r{plain_number(o), std::nullopt};
    if (r.value.ptr() != o.ptr() || PyLong_CheckExact(o.ptr()) || PyFloat_CheckExact(o.ptr()) || PyBool_Check(o.ptr()))
        return r;  // a number: plain_number read its value
    if (is_text(o)) {
        PyErr_Format(PyExc_TypeError, "must be real number, not %.50s", Py_TYPE(o.ptr())->tp_name);
        r.unread.emplace();
        return r;
    }
    PyNumberMethods* nb = Py_TYPE(o.ptr())->tp_as_number;
    PyObject* v = nullptr;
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
    if (!PyErr_ExceptionMatches(PyExc_TypeError) && !PyErr_ExceptionMatches(PyExc_ValueError)) raise_pending();
    r.unread.emplace();
    return r;
}

double PlainReal::real() const {
    if (unread) throw *unread;
    const double d = PyFloat_AsDouble(value.ptr());
    if (d == -1.0 && PyErr_Occurred()) raise_pending();
    return d;
}

py::object owned(PyObject* r) {
    if (r == nullptr) raise_pending();
    return py::reinterpret_steal<py::object>(r);
}

bool parallel_flag(py::handle o, const char* msg) {
    if (o.is_none()) return false;
    if (!is_bool(o)) fail(msg);
    return o.ptr() == Py_True;
}

int to_c_int(py::handle o) {
    long v = PyLong_AsLong(o.ptr());
    if (v == -1 && PyErr_Occurred()) {
        if (PyErr_ExceptionMatches(PyExc_OverflowError)) {
            PyErr_Clear();
            raise(PyExc_OverflowError, "value too large to convert to int");
        }
        raise_pending();
    }
    if (v > kIntMax || v < INT32_MIN) raise(PyExc_OverflowError, "value too large to convert to int");
    return static_cast<int>(v);
}

long long int_value(py::handle o) {
    int overflow = 0;
    const long long v = PyLong_AsLongLongAndOverflow(o.ptr(), &overflow);
    if (v == -1 && PyErr_Occurred()) raise_pending();
    return overflow < 0 ? LLONG_MIN : overflow > 0 ? LLONG_MAX : v;
}

long long int_within(py::handle o, long long lo, long long hi, const char* msg) {
    const long long v = int_value(o);
    if (v < lo || v > hi) fail(msg);
    return v;
}

bool int_equals(py::handle o, long v) { return compare(plain_number(o), v, Py_EQ); }

void c_int_dims(const array& a) {
    for (Py_ssize_t k = 0; k < a.ndim(); ++k) (void)to_c_int(a.shape(k));
}

int to_c_int(Py_ssize_t v) {
    if (v > kIntMax || v < INT32_MIN) raise(PyExc_OverflowError, "value too large to convert to int");
    return static_cast<int>(v);
}

void raise_need_more(Py_ssize_t have) {
    raisef(PyExc_ValueError, "need more than %zd value%.1s to unpack", have, have == 1 ? "" : "s");
}

void raise_too_many(Py_ssize_t expected) {
    raisef(PyExc_ValueError, "too many values to unpack (expected %zd)", expected);
}

void check_unpack(Py_ssize_t have, Py_ssize_t expected) {
    if (have < expected) raise_need_more(have);
    if (have > expected) raise_too_many(expected);
}

Shape2 shape2(py::handle obj, Read how) {
    py::object shape = obj.attr("shape");
    if (how == Read::index) {
        Shape2 s{owned(PySequence_GetItem(shape.ptr(), 0)), owned(PySequence_GetItem(shape.ptr(), 1))};
        s.ndim = PyObject_Size(shape.ptr());
        if (s.ndim < 0) raise_pending();
        return s;
    }
    py::tuple t = py::tuple(shape);
    check_unpack(static_cast<Py_ssize_t>(t.size()), 2);
    return Shape2{t[0], t[1]};
}

bool own_dims_are(py::handle obj, py::handle shape) {
    if (!nd::is_array(obj.ptr())) return true;
    const array a = py::reinterpret_borrow<array>(obj);
    const Py_ssize_t n = PyObject_Size(shape.ptr());
    if (n < 0) raise_pending();
    if (n != a.ndim()) return false;
    for (Py_ssize_t k = 0; k < n; ++k) {
        const py::object e = owned(PySequence_GetItem(shape.ptr(), k));
        if (!PyLong_Check(e.ptr())) return false;
        const Py_ssize_t v = PyLong_AsSsize_t(e.ptr());
        if (v == -1 && PyErr_Occurred()) {
            PyErr_Clear();
            return false;
        }
        if (v != a.shape(k)) return false;
    }
    return true;
}

PopShape pop_shape(py::handle obj) {
    const Shape2 s = shape2(obj);
    const int Nind = to_c_int(s.rows);
    const int Lind = to_c_int(s.cols);
    return PopShape{Nind, Lind};
}

// The process-wide statics of this file (numpy's module and the randint call
// held below, the translator's registration flag and the module body handed
// over at import, g_module_body) are safe because every access holds the GIL
// and the modules declare no sub-interpreter support: PYBIND11_MODULE without
// a multiple_interpreters option makes Python 3.12 and newer refuse to import
// them into a second interpreter.  Declaring that support would break them:
// a second interpreter would call objects of the first (numpy, its randint)
// held here, and with a GIL of its own would race the first on these
// variables and on the C library generator.  (Python before 3.12 has no such
// declaration; importing morvex into a sub-interpreter there is unsupported.)
const py::object& numpy() {
    static Once<py::object> store;
    return store.get([] { return py::object(mvx::import("numpy")); });
}


int32_t rand_delta() {
    struct Call {
        py::object random;
        py::object name;
        py::tuple args;
    };
    static Once<Call> store;
    const Call& c = store.get([] {
        PyObject* name = PyUnicode_InternFromString("randint");
        if (name == nullptr) raise_pending();
        return Call{numpy().attr("random"), py::reinterpret_steal<py::object>(name), mvx::make_tuple(2, kIntMax)};
    });
    PyObject* randint = PyObject_GetAttr(c.random.ptr(), c.name.ptr());
    if (randint == nullptr) raise_pending();
    PyObject* d = PyObject_Call(randint, c.args.ptr(), nullptr);
    Py_DECREF(randint);
    if (d == nullptr) raise_pending();
    const long v = PyLong_AsLong(d);
    Py_DECREF(d);
    if (v == -1 && PyErr_Occurred()) raise_pending();
    return static_cast<int32_t>(v);
}

bool byte_swapped(const array& a) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    constexpr char swapped = '<';
#else
    constexpr char swapped = '>';
#endif
    return a.dtype().byteorder() == swapped;
}

bool readable_in_place(const array& a) {
    constexpr int need = nd::c_contiguous | nd::aligned;
    return (a.flags() & need) == need && !byte_swapped(a);
}

[[noreturn]] static void bad_result(const char* fn, const char* what) {
    raisef(PyExc_TypeError, "%s returned %s", fn, what);
}

static bool dims_are(const array& a, const Py_ssize_t* dims, Py_ssize_t ndim) {
    if (a.ndim() != ndim) return false;
    for (Py_ssize_t k = 0; k < ndim; ++k)
        if (dims[k] >= 0 && a.shape(k) != dims[k]) return false;
    return true;
}

array numpy_result(py::handle r, const char* fn, py::handle like) {
    if (!r || !nd::is_array(r.ptr()))
        raisef(PyExc_TypeError, "%s returned a '%.200s' object, not a numpy.ndarray", fn,
               r ? Py_TYPE(r.ptr())->tp_name : "NULL");
    const array a = py::reinterpret_borrow<array>(r);
    if (like && nd::is_array(like.ptr())) {
        const array l = py::reinterpret_borrow<array>(like);
        const bool same = l.ndim() == 0 ? a.size() == 1 && a.ndim() <= 1 : dims_are(a, l.shape(), l.ndim());
        if (!same) bad_result(fn, "an array of other dimensions than its argument's");
    }
    return a;
}

array numpy_result(py::handle r, const char* fn, std::initializer_list<Py_ssize_t> dims) {
    const array a = numpy_result(r, fn);
    if (!dims_are(a, dims.begin(), static_cast<Py_ssize_t>(dims.size())))
        bad_result(fn, "an array of other dimensions than the call asked for");
    return a;
}

static array readable(array a, const char* fn) {
    if (!readable_in_place(a)) bad_result(fn, "an array that is not C-contiguous, aligned and in native byte order");
    return a;
}

array readable_result(py::handle r, const char* fn, py::handle like) { return readable(numpy_result(r, fn, like), fn); }

array readable_result(py::handle r, const char* fn, std::initializer_list<Py_ssize_t> dims) {
    return readable(numpy_result(r, fn, dims), fn);
}

// Whether no weak reference can reach o (Python code could take a new
// reference through one).
static bool no_weak_reference(PyObject* o) {
    const Py_ssize_t at = Py_TYPE(o)->tp_weaklistoffset;
    return at <= 0 || *reinterpret_cast<PyObject**>(reinterpret_cast<char*>(o) + at) == nullptr;
}

bool held_alone(py::handle r) {
    if (!r || !nd::is_array(r.ptr()) || Py_REFCNT(r.ptr()) != 1 || !no_weak_reference(r.ptr())) return false;
    // r owns its buffer, or is a view whose base chain of arrays, each held
    // by its view alone, ends at the owner (a subclass's copy, a masked
    // array's, is such a view)
    for (const nd::Fields* f = nd::fields(r.ptr()); !(f->flags & nd::owndata);) {
        PyObject* base = f->base;
        if (base == nullptr || !nd::is_array(base) || Py_REFCNT(base) != 1 || !no_weak_reference(base)) return false;
        f = nd::fields(base);
    }
    return true;
}

// What made_for_call asks of a result beyond its dimensions; `alone`: the
// caller's reference was the only one.
static void made_here(const array& a, bool alone, const char* fn, const dtype* dt, Writer w) {
    if (dt && !a.dtype().equal(*dt)) bad_result(fn, "an array of another element type than the call asked for");
    if (w == Writer::kernel) (void)readable(a, fn);
    // numpy's new arrays are laid out in one of its two orders: anything else
    // (a reversed or strided view) holds its entries elsewhere than they read
    if (!(a.flags() & (nd::c_contiguous | nd::f_contiguous)))
        bad_result(fn, "an array that is neither C- nor Fortran-contiguous");
    // any other reference (the caller's array, a view's base, a host's
    // global) is someone else's, who would see the call's writes
    if (!alone)
        bad_result(fn, "an array that it did not make for this call (a view, or an array held elsewhere)");
}

array made_for_call(const py::object& r, const char* fn, std::initializer_list<Py_ssize_t> dims, const dtype* dt,
                    Writer w) {
    const bool alone = held_alone(r);
    const array a = numpy_result(r, fn, dims);
    made_here(a, alone, fn, dt, w);
    return a;
}

array made_for_call(const py::object& r, const char* fn, py::handle like) {
    const bool alone = held_alone(r);
    const array a = numpy_result(r, fn, like);
    made_here(a, alone, fn, nullptr, Writer::numpy);
    return a;
}

py::object c_contiguous(py::handle arr) {
    if (py::isinstance<array>(arr) && readable_in_place(py::reinterpret_borrow<array>(arr)))
        return py::reinterpret_borrow<py::object>(arr);
    py::object c = mvx::call(numpy().attr("ascontiguousarray"), arr);
    const array a = numpy_result(c, "numpy.ascontiguousarray", arr);
    if (!(a.flags() & nd::c_contiguous)) bad_result("numpy.ascontiguousarray", "an array that is not C-contiguous");
    if (readable_in_place(a)) return c;
    py::object native = mvx::call(a.dtype().attr("newbyteorder"), "=");
    py::object n = mvx::call(numpy().attr("array"), c, native);
    (void)readable_result(n, "numpy.array", arr);
    return n;
}

py::object private_array(py::object r) {
    if (!nd::is_array(r.ptr())) return r;
    if (held_alone(r)) return r;
    return owned(nd::from_any(r.ptr(), nd::ensurecopy));
}

array checked_astype(py::handle arr, py::object result, Elem e) {
    (void)array_view_of(result, "astype's result");
    result = private_array(std::move(result));
    const bool from_array = nd::is_array(arr.ptr());
    int flags = nd::forcecast | nd::aligned;
    if (from_array && (nd::fields(arr.ptr())->flags & nd::c_contiguous) != 0) flags |= nd::c_contiguous;
    PyObject* o = nd::from_any(result.ptr(), e, flags);
    if (o == nullptr) raise_pending();
    const array r = py::reinterpret_steal<array>(o);
    if (from_array) {
        const array a = py::reinterpret_borrow<array>(arr);
        bool same = a.ndim() == r.ndim();
        for (Py_ssize_t k = 0; same && k < a.ndim(); ++k) same = a.shape(k) == r.shape(k);
        if (!same) raise(PyExc_ValueError, "astype returned an array of other dimensions than its array's");
    }
    return r;
}

// n items of `item` bytes from `from` to `to`, between polls.
static void copy_items(const void* from, void* to, size_t n, size_t item) {
    const char* f = static_cast<const char*>(from);
    char* t = static_cast<char*>(to);
    polled_blocks(n, (item + 7) / 8, interpreter_stop(),
                  [f, t, item](Block b) { std::memcpy(t + b.lo * item, f + b.lo * item, (b.hi - b.lo) * item); });
}

// Whether an element type's values are their bytes alone (no object
// references, no fields): booleans, integers, floats and complex numbers.
static bool plain_numbers(const dtype& d) { return std::strchr("biufc", d.kind()) != nullptr; }

py::object polled_copy(py::handle arr, const dtype& like) {
    if (!is_plain_ndarray(arr)) return py::none();
    const array a = array_view_of(arr, "an array");
    if (!a.dtype().equal(like) || !plain_numbers(a.dtype()) || !(a.flags() & array::c_style)) return py::none();
    std::vector<Py_ssize_t> shape(a.shape(), a.shape() + a.ndim());
    array out(a.dtype(), shape);
    copy_items(a.data(), out.mutable_data(), static_cast<size_t>(a.size()), static_cast<size_t>(a.dtype().itemsize()));
    return std::move(out);
}

py::object vstack(py::handle arrays) {
    const Py_ssize_t n = PyList_Check(arrays.ptr()) ? PyList_GET_SIZE(arrays.ptr()) : 0;
    std::vector<array> parts;
    Py_ssize_t rows = 0;
    for (Py_ssize_t i = 0; i < n; ++i) {
        py::handle item = PyList_GET_ITEM(arrays.ptr(), i);
        if (!is_plain_ndarray(item)) break;
        array a = array_view_of(item, "an array");
        if (a.ndim() != 2 || !readable_in_place(a) || !plain_numbers(a.dtype())) break;
        if (i > 0 && (!a.dtype().equal(parts[0].dtype()) || a.shape(1) != parts[0].shape(1))) break;
        if (a.shape(0) > PY_SSIZE_T_MAX - rows) break;
        rows += a.shape(0);
        parts.push_back(std::move(a));
    }
    if (n == 0 || static_cast<Py_ssize_t>(parts.size()) != n) return call(numpy().attr("vstack"), arrays);
    array out(parts[0].dtype(), {rows, parts[0].shape(1)});
    char* to = static_cast<char*>(out.mutable_data());
    const size_t item = static_cast<size_t>(parts[0].dtype().itemsize());
    const size_t cols = static_cast<size_t>(parts[0].shape(1));
    // Each part's row count as it was summed: a poll while a part is copied
    // may run Python code that gives a later one other dimensions (its dtype
    // or shape set in place), over a buffer of the same bytes.
    std::vector<size_t> counts;
    counts.reserve(parts.size());
    for (const array& a : parts) counts.push_back(static_cast<size_t>(a.shape(0)) * cols);
    for (size_t k = 0; k < parts.size(); ++k) {
        copy_items(parts[k].data(), to, counts[k], item);
        to += counts[k] * item;
    }
    return std::move(out);
}

py::object copy_of(py::handle obj) {
    if (is_plain_ndarray(obj)) {
        py::object copy = polled_copy(obj, array_view_of(obj, "an array").dtype());
        if (!copy.is_none()) return copy;
    }
    return private_array(call(obj.attr("copy")));
}

py::object module_global(const py::dict& ns, const char* name) {
    PyObject* f = PyDict_GetItemString(ns.ptr(), name);
    if (f == nullptr) raisef(PyExc_NameError, "name '%s' is not defined", name);
    return py::reinterpret_borrow<py::object>(f);
}

int to_c_int_number(py::handle o) {
    if (PyLong_Check(o.ptr())) return to_c_int(o);
    PyNumberMethods* nb = Py_TYPE(o.ptr())->tp_as_number;
    if (nb == nullptr || nb->nb_int == nullptr) raise(PyExc_TypeError, "an integer is required");
    py::object v = py::reinterpret_steal<py::object>(nb->nb_int(o.ptr()));
    if (!v) raise_pending();
    if (!PyLong_Check(v.ptr()))
        raisef(PyExc_TypeError, "__int__ returned non-int (type %.200s)", Py_TYPE(v.ptr())->tp_name);
    return to_c_int(v);
}

bool is_plain_ndarray(py::handle o) {
    return Py_TYPE(o.ptr()) == reinterpret_cast<PyTypeObject*>(py::detail::npy_api::get().PyArray_Type_);
}

py::object base_array(py::handle o) {
    if (is_plain_ndarray(o) || !nd::is_array(o.ptr())) return py::reinterpret_borrow<py::object>(o);
    return owned(nd::from_any(o.ptr(), 0));
}

bool is_plain_f64_matrix(py::handle obj) {
    if (!is_plain_ndarray(obj)) return false;
    auto a = py::reinterpret_borrow<array>(obj);
    return a.ndim() == 2 && has_dtype<double>(a);
}

array_t<int32_t> int32_result(const array_t<double>& a, const char* name, PyObject* type, const char* what) {
    array_t<int32_t> out(std::vector<Py_ssize_t>(a.shape(), a.shape() + a.ndim()));
    const double* s = a.data();
    int32_t* d = out.mutable_data();
    // a value tested and converted: a few steps
    polled_units(static_cast<size_t>(a.size()), 2, interpreter_stop(), [&](size_t i) {
        if (!truncates_to_int32(s[i])) {
            char buf[64];
            std::snprintf(buf, sizeof buf, "%.17g", s[i]);
            raisef(type,
                   "error in %s: the %s %s cannot be returned as int32 (every variable is discrete, "
                   "so the result is int32, which holds no NaN, infinity or value beyond its range).",
                   name, what, buf);
        }
        d[i] = static_cast<int32_t>(s[i]);
    });
    return out;
}

// `fn` bound as `name` with the docstring "name(<signature>)\n--\n\n<doc>":
// the interpreter takes such a first line as the text signature and strips
// it from __doc__.  pybind11's own signature lines are off.
template <typename F>
static void def_signed(py::object& mo, const char* name, const F& fn, const char* doc) {
    auto m = py::reinterpret_borrow<py::module_>(mo);
    stop_translator();
    std::string sig;
    struct Reading {
        explicit Reading(std::string* s) { signature_sink = s; }
        ~Reading() { signature_sink = nullptr; }
    };
    try {
        Reading reading(&sig);
        fn(py::args(), py::kwargs());
    } catch (const SignatureRead&) {
    } catch (...) {
        sig.clear();
    }
    if (sig.empty()) raisef(PyExc_ImportError, "%s does not bind its arguments with mvx::bind", name);
    const std::string text = std::string(name) + sig + "\n--\n\n" + doc;
    py::options options;
    options.disable_function_signatures();
    m.def(name, fn, text.c_str());
}

void def(py::object& m, const char* name, Entry fn, const char* doc) { def_signed(m, name, fn, doc); }

void def(py::object& m, const char* name, NsEntry fn, const char* doc) {
    py::dict ns = m.attr("__dict__");
    def_signed(m, name, [ns, fn](py::args args, py::kwargs kw) { return fn(ns, args, kw); }, doc);
}

void stop_translator() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    py::register_local_exception_translator([](std::exception_ptr p) {
        try {
            if (p) std::rethrow_exception(p);
        } catch (const Stopped&) {
            // the handler's exception is pending; a stop without one (a
            // check of another kind) reads as an interruption
            if (!PyErr_Occurred()) PyErr_SetNone(PyExc_KeyboardInterrupt);
        }
    });
}

// The body of the module being imported: one module per shared library.
static ModuleBody g_module_body = nullptr;

// What a call would otherwise set up on its first use, set up while the
// module is imported, so that no call lets go of the interpreter lock:
// numpy's C interface for array buffers (pybind11's npy_api, made once
// through gil_safe_call_once_and_store, which releases the lock while it
// waits; every module is a shared library of its own, with its own copy),
// and numpy.random, where the seeds are drawn (numpy 2 imports it on its
// first use, reading files).  numpy is imported first.
static void import_numpy() {
    (void)numpy();
    (void)py::detail::npy_api::get();
    (void)mvx::import("numpy.random");
}

}  // namespace mvx

// pybind11's own entry point and module set-up, written once: a module's
// PyInit_<name> (MVX_MODULE) hands its body over and returns this one's
// module definition.  The import names the module after its file (the
// definition's own name is not used by the multi-phase import).
PYBIND11_MODULE(morvex_module, m) {
    pybind11::object& mo = m;
    mvx::import_numpy();
    mvx::g_module_body(mo);
}

namespace mvx {

PyObject* module_init(ModuleBody body) {
    g_module_body = body;
    return PyInit_morvex_module();
}

template bool f64_row<double>(py::handle, Py_ssize_t, std::vector<double>&);
template bool f64_row<int32_t>(py::handle, Py_ssize_t, std::vector<int32_t>&);

}  // namespace mvx
