// Out-of-line bodies of host/pyarrays.hpp.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstring>

#include "common/polled.hpp"
#include "host/once.hpp"
#include "host/pyarrays.hpp"
#include "host/stop.hpp"

namespace mvx {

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

// The ndarray `r` is, with like's own dimensions where like is one.
static array result_array(py::handle r, const char* fn, py::handle like) {
    if (!r || !is_ndarray(r.ptr()))
        raisef(PyExc_TypeError, "%s returned a '%.200s' object, not a numpy.ndarray", fn,
               r ? Py_TYPE(r.ptr())->tp_name : "NULL");
    const array a = py::reinterpret_borrow<array>(r);
    if (like && is_ndarray(like.ptr())) {
        const array l = py::reinterpret_borrow<array>(like);
        const bool same = l.ndim() == 0 ? a.size() == 1 && a.ndim() <= 1 : dims_are(a, l.shape(), l.ndim());
        if (!same) bad_result(fn, "an array of other dimensions than its argument's");
    }
    return a;
}

static array readable(array a, const char* fn) {
    if (!readable_in_place(a)) bad_result(fn, "an array that is not C-contiguous, aligned and in native byte order");
    return a;
}

bool held_alone(py::handle r) {
    if (!r || !is_ndarray(r.ptr()) || Py_REFCNT(r.ptr()) != 1 || !nd::no_weak_reference(r.ptr())) return false;
    // r owns its buffer, or is a view whose base chain of arrays, each held
    // by its view alone, ends at the owner (a subclass's copy, a masked
    // array's, is such a view)
    for (const nd::Fields* f = nd::fields(r.ptr()); !(f->flags & nd::owndata);) {
        PyObject* base = f->base;
        if (base == nullptr || !is_ndarray(base) || Py_REFCNT(base) != 1 || !nd::no_weak_reference(base))
            return false;
        f = nd::fields(base);
    }
    return true;
}

static bool writes(Use use) { return use == Use::write || use == Use::numpy_write; }

// What numpy_result asks of a result beyond its dimensions; `alone`: the
// caller's reference was the only one.
static array used_as(const array& a, bool alone, const char* fn, const dtype* dt, Use use) {
    if (dt && !a.dtype().equal(*dt)) bad_result(fn, "an array of another element type than the call asked for");
    if (use == Use::read || use == Use::write) (void)readable(a, fn);
    if (!writes(use)) return a;
    // numpy's new arrays are laid out in one of its two orders: anything else
    // (a reversed or strided view) holds its entries elsewhere than they read
    if (!(a.flags() & (nd::c_contiguous | nd::f_contiguous)))
        bad_result(fn, "an array that is neither C- nor Fortran-contiguous");
    // any other reference (the caller's array, a view's base, a host's
    // global) is someone else's, who would see the call's writes
    if (!alone)
        bad_result(fn, "an array that it did not make for this call (a view, or an array held elsewhere)");
    return a;
}

array numpy_result(py::handle r, const char* fn, py::handle like, Use use) {
    const bool alone = writes(use) && held_alone(r);  // before anything takes a reference to r
    return used_as(result_array(r, fn, like), alone, fn, nullptr, use);
}

array numpy_result(py::handle r, const char* fn, std::initializer_list<Py_ssize_t> dims, Use use, const dtype* dt) {
    const bool alone = writes(use) && held_alone(r);
    const array a = result_array(r, fn, py::handle());
    if (!dims_are(a, dims.begin(), static_cast<Py_ssize_t>(dims.size())))
        bad_result(fn, "an array of other dimensions than the call asked for");
    return used_as(a, alone, fn, dt, use);
}

// r, an ndarray numpy or Python code returned, as one whose fields are the
// call's own (nd::own_fields).
static py::object fields_of_own(py::object r) { return owned(nd::own_fields(r.release().ptr())); }

array c_array(py::handle arr) {
    const bool is_array = is_ndarray(arr.ptr());
    const bool in_place = is_array && readable_in_place(py::reinterpret_borrow<array>(arr));
    if (in_place) {
        // made in C, so arr's fields are the ones just tested
        const array v = as_array(owned(nd::own_view(arr.ptr())), "a view");
        return readable_in_place(v) ? v : c_array(v);
    }
    // arr's dimensions as the call was given them, whatever numpy's Python
    // code (or a host's) sets in place meanwhile
    const py::object like = is_array ? owned(nd::own_view(arr.ptr())) : py::object();
    py::object c = mvx::call(numpy().attr("ascontiguousarray"), arr);
    (void)numpy_result(c, "numpy.ascontiguousarray", like);
    c = fields_of_own(std::move(c));
    const array a = as_array(c, "numpy.ascontiguousarray's result");
    if (!(a.flags() & nd::c_contiguous)) bad_result("numpy.ascontiguousarray", "an array that is not C-contiguous");
    if (readable_in_place(a)) return a;
    py::object native = mvx::call(a.dtype().attr("newbyteorder"), "=");
    py::object n = mvx::call(numpy().attr("array"), c, native);
    (void)numpy_result(n, "numpy.array", like, Use::read);
    return as_array(fields_of_own(std::move(n)), "numpy.array's result");
}

array c_array(py::handle arr, Elem e) { return converted(arr, c_array(arr), e); }

py::object own_copy(Returned returned) {
    py::object r = std::move(returned.value);
    if (!is_ndarray(r.ptr())) return r;
    if (held_alone(r)) return r;
    return owned(nd::from_any(r.ptr(), nd::ensurecopy));
}

// Whether an element type's values are their bytes alone (no object
// references, no fields): booleans, integers, floats and complex numbers.
static bool plain_numbers(const dtype& d) { return std::strchr("biufc", d.kind()) != nullptr; }

// What `arr.astype(T)` returned, `result`, as own_copy<T> gives it; `given`:
// a view of arr taken before astype ran (its dimensions and layout as the
// call was given them), None when arr is no ndarray.
static array checked_astype(const py::object& given, py::object result, Elem e) {
    (void)as_array(result, "astype's result");
    result = own_copy(Returned{std::move(result)});
    const bool from_array = !given.is_none();
    int flags = nd::forcecast | nd::aligned;
    if (from_array && (nd::fields(given.ptr())->flags & nd::c_contiguous) != 0) flags |= nd::c_contiguous;
    PyObject* o = nd::from_any(result.ptr(), e, flags);
    if (o == nullptr) raise_pending();
    const array r = py::reinterpret_steal<array>(o);
    if (from_array) {
        const array a = py::reinterpret_borrow<array>(given);
        bool same = a.ndim() == r.ndim();
        for (Py_ssize_t k = 0; same && k < a.ndim(); ++k) same = a.shape(k) == r.shape(k);
        if (!same) raise(PyExc_ValueError, "astype returned an array of other dimensions than its array's");
    }
    return r;
}

// arr.astype(dt) as own_copy<T> gives it.
static array checked_astype(py::handle arr, const dtype& dt, Elem e) {
    // numpy's own astype of numbers runs no Python code: arr's fields stay
    const bool stays = is_plain_ndarray(arr) && plain_numbers(as_array(arr, "an array").dtype());
    const py::object given = !is_ndarray(arr.ptr()) ? py::none()
                             : stays                  ? py::reinterpret_borrow<py::object>(arr)
                                                      : owned(nd::own_view(arr.ptr()));
    return checked_astype(given, call(arr.attr("astype"), dt), e);
}

// Whether `view` is read from the buffer of `given`, an ndarray subclass.
static bool subclass_buffer(py::handle given, const array& view) {
    return is_ndarray(given.ptr()) && !is_plain_ndarray(given) && nd::fields(given.ptr())->data == view.data();
}

py::object methods_of(py::handle given, const py::object& c) {
    if (is_ndarray(c.ptr()) && subclass_buffer(given, py::reinterpret_borrow<array>(c)))
        return py::reinterpret_borrow<py::object>(given);
    return c;
}

array converted(py::handle given, const array& view, Elem e) {
    const dtype dt = py::reinterpret_steal<dtype>(nd::descr_of(e));
    if (view.dtype().equal(dt)) return view;
    if (subclass_buffer(given, view))
        return checked_astype(py::reinterpret_borrow<py::object>(view), call(given.attr("astype"), dt), e);
    return own_copy(view, e);
}

// n items of `item` bytes from `from` to `to`, between polls.
static void copy_items(const void* from, void* to, size_t n, size_t item) {
    const char* f = static_cast<const char*>(from);
    char* t = static_cast<char*>(to);
    polled_blocks(n, (item + 7) / 8, interpreter_stop(),
                  [f, t, item](Block b) { std::memcpy(t + b.lo * item, f + b.lo * item, (b.hi - b.lo) * item); });
}

// What numpy's astype makes of a plain C-contiguous ndarray already of
// element type `like`'s, a numeric one: the same new C-contiguous array, its
// bytes copied between polls.  None for any other object, whose astype numpy
// makes.
static py::object polled_copy(py::handle arr, const dtype& like) {
    if (!is_plain_ndarray(arr)) return py::none();
    const array a = as_array(arr, "an array");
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
        array a = as_array(item, "an array");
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

py::object own_copy(py::handle obj) {
    if (is_plain_ndarray(obj)) {
        py::object copy = polled_copy(obj, as_array(obj, "an array").dtype());
        if (!copy.is_none()) return copy;
    }
    return own_copy(Returned{call(obj.attr("copy"))});
}

array own_copy(py::handle arr, Elem e, Layout layout) {
    const dtype dt = py::reinterpret_steal<dtype>(nd::descr_of(e));
    py::object copy = polled_copy(arr, dt);
    array a = !copy.is_none() ? as_array(copy, "a copy") : checked_astype(arr, dt, e);
    if (layout == Layout::c) {
        // numpy's conversion hands back the array itself when it already is one
        PyObject* o = nd::from_any(a.ptr(), e, nd::c_contiguous | nd::forcecast);
        if (o == nullptr) raise_pending();
        a = py::reinterpret_steal<array>(o);
    }
    return a;
}

bool is_plain_ndarray(py::handle o) {
    return Py_TYPE(o.ptr()) == reinterpret_cast<PyTypeObject*>(py::detail::npy_api::get().PyArray_Type_);
}

py::object plain_view(py::handle o) {
    if (!is_ndarray(o.ptr())) return py::reinterpret_borrow<py::object>(o);
    return owned(nd::own_view(o.ptr()));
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

template bool f64_row<double>(py::handle, Py_ssize_t, std::vector<double>&);
template bool f64_row<int32_t>(py::handle, Py_ssize_t, std::vector<int32_t>&);

}  // namespace mvx
