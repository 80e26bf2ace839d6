// numpy arrays as the module files handle them: mvx::array (any element
// type), mvx::array_t<T> (one element type) and mvx::dtype, with the members
// and conversions of pybind11's numpy classes of the same names that the
// operators use, and the same behaviour.  Only pybind11/pytypes.h is
// included: reading an array's fields is inline, everything that goes
// through numpy's C interface (conversions, allocations, dtype comparisons)
// is out of line in the host library (ndarray.cpp).  So a module file never
// compiles pybind11's numpy and module machinery itself.
#pragma once

#include <pybind11/pytypes.h>

#include <cstdint>
#include <type_traits>
#include <vector>

namespace mvx {

namespace py = pybind11;

// numpy's numeric element types.
enum class Elem { b8, i8, i16, i32, i64, u8, u16, u32, u64, f32, f64 };

template <typename T>
constexpr Elem elem_of() {
    if constexpr (std::is_same<T, bool>::value) {
        return Elem::b8;
    } else if constexpr (std::is_floating_point<T>::value) {
        static_assert(sizeof(T) == 4 || sizeof(T) == 8, "float32 or float64");
        return sizeof(T) == 4 ? Elem::f32 : Elem::f64;
    } else {
        static_assert(std::is_integral<T>::value, "a numeric element type");
        constexpr int size = sizeof(T) == 1 ? 0 : sizeof(T) == 2 ? 1 : sizeof(T) == 4 ? 2 : 3;
        constexpr Elem s[] = {Elem::i8, Elem::i16, Elem::i32, Elem::i64};
        constexpr Elem u[] = {Elem::u8, Elem::u16, Elem::u32, Elem::u64};
        return std::is_signed<T>::value ? s[size] : u[size];
    }
}

// Whether `o` is a numpy.ndarray or of a subclass: the one test (exactly
// numpy.ndarray: is_plain_ndarray, host/pyarrays.hpp); with `ndim`, one of
// that many dimensions.  A null handle is none.
bool is_ndarray(py::handle o);
bool is_ndarray(py::handle o, int ndim);

namespace nd {

// The leading fields of numpy's array object (its stable C layout).
struct Fields {
    PyObject_HEAD char* data;
    int nd;
    Py_ssize_t* dimensions;
    Py_ssize_t* strides;
    PyObject* base;
    PyObject* descr;
    int flags;
};
inline const Fields* fields(PyObject* p) { return reinterpret_cast<const Fields*>(p); }

enum Flag : int {
    c_contiguous = 0x0001,
    f_contiguous = 0x0002,
    owndata = 0x0004,
    forcecast = 0x0010,
    ensurecopy = 0x0020,
    aligned = 0x0100,
    writeable = 0x0400
};

bool is_descr(PyObject* o);  // a numpy.dtype
// Whether no weak reference can reach o (Python code could take a new
// reference through one).
bool no_weak_reference(PyObject* o);
// A new numpy.ndarray over the buffer of the ndarray `o` (a subclass too),
// with its own dimensions, strides, element type and flags copied from o's
// (numpy's C view): what a call reads an argument through.  It is plain, so
// no method of a subclass runs in making it (no __array_finalize__), and the
// call hands it to no Python code, so nothing but the call can set its
// dtype, shape or strides.  A new reference, or null with the exception set.
PyObject* own_view(PyObject* o);
// `r`, an ndarray the call has a reference to (stolen), as an array no
// Python code can reach: r itself when it is a numpy.ndarray (no subclass)
// whose one reference is the call's and which no weak reference reaches,
// else own_view(r).  Null stays null.
PyObject* own_fields(PyObject* r);
// numpy's conversion of any object to an array (a new reference, or null
// with the exception set): element type kept, or `e` forced, with `flags`;
// an array whose fields are the call's own (own_fields: numpy hands back the
// argument itself, or what its __array__ returned, when it needs no copy).
PyObject* from_any(PyObject* o, int flags);
PyObject* from_any(PyObject* o, Elem e, int flags);
PyObject* descr_of(Elem e);  // a new reference
// A new uninitialised C-ordered array.
PyObject* empty(PyObject* descr, std::vector<Py_ssize_t> shape);
PyObject* empty(Elem e, std::vector<Py_ssize_t> shape);
[[noreturn]] void fail_dim(Py_ssize_t dim, int ndim);
[[noreturn]] void fail_writeable();

}  // namespace nd

class dtype : public py::object {
public:
    PYBIND11_OBJECT_DEFAULT(dtype, object, nd::is_descr)

    template <typename T>
    static dtype of() {
        return py::reinterpret_steal<dtype>(nd::descr_of(elem_of<T>()));
    }
    bool equal(const dtype& other) const;  // numpy's equivalence of types
    char kind() const;
    char byteorder() const;
    Py_ssize_t itemsize() const;
};

class array : public py::object {
public:
    enum { c_style = nd::c_contiguous, f_style = nd::f_contiguous, forcecast = nd::forcecast };

    PYBIND11_OBJECT_CVT(array, object, is_ndarray, convert)
    // An empty float64 array, as pybind11's array() is.
    array() : array(py::reinterpret_steal<array>(nd::empty(Elem::f64, {0}))) {}
    array(const dtype& dt, std::vector<Py_ssize_t> shape)
        : array(py::reinterpret_steal<array>(nd::empty(dt.ptr(), std::move(shape)))) {}

    Py_ssize_t ndim() const { return f()->nd; }
    const Py_ssize_t* shape() const { return f()->dimensions; }
    Py_ssize_t shape(Py_ssize_t dim) const {
        if (dim < 0 || dim >= ndim()) nd::fail_dim(dim, f()->nd);
        return shape()[dim];
    }
    const Py_ssize_t* strides() const { return f()->strides; }
    Py_ssize_t strides(Py_ssize_t dim) const {
        if (dim < 0 || dim >= ndim()) nd::fail_dim(dim, f()->nd);
        return strides()[dim];
    }
    Py_ssize_t size() const {
        Py_ssize_t n = 1;
        for (int i = 0; i < f()->nd; ++i) n *= f()->dimensions[i];
        return n;
    }
    int flags() const { return f()->flags; }
    bool writeable() const { return (flags() & nd::writeable) != 0; }
    mvx::dtype dtype() const { return py::reinterpret_borrow<mvx::dtype>(f()->descr); }
    const void* data() const { return f()->data; }
    void* mutable_data() {
        if (!writeable()) nd::fail_writeable();
        return f()->data;
    }

protected:
    const nd::Fields* f() const { return nd::fields(m_ptr); }

private:
    static PyObject* convert(PyObject* o) { return nd::from_any(o, 0); }
};

template <typename T, int ExtraFlags = array::forcecast>
class array_t : public array {
public:
    array_t() : array(py::reinterpret_steal<array>(nd::empty(elem_of<T>(), {0}))) {}
    array_t(py::handle h, borrowed_t) : array(h, borrowed_t{}) {}
    array_t(py::handle h, stolen_t) : array(h, stolen_t{}) {}
    // numpy's conversion to T's type with ExtraFlags (always through numpy;
    // where numpy hands back the array itself, a view of it with fields of
    // the call's own: nd::from_any).
    array_t(const py::object& o) : array(nd::from_any(o.ptr(), elem_of<T>(), ExtraFlags), stolen_t{}) {
        if (!m_ptr) throw py::error_already_set();
    }
    template <typename Policy_>
    array_t(const py::detail::accessor<Policy_>& a) : array_t(py::object(a)) {}
    explicit array_t(Py_ssize_t count) : array(py::reinterpret_steal<array>(nd::empty(elem_of<T>(), {count}))) {}
    explicit array_t(std::vector<Py_ssize_t> shape)
        : array(py::reinterpret_steal<array>(nd::empty(elem_of<T>(), std::move(shape)))) {}

    const T* data() const { return static_cast<const T*>(array::data()); }
    T* mutable_data() { return static_cast<T*>(array::mutable_data()); }
};

// ------------------------------------------------------ checked views --

// The two ways to hold a Python object as an array without converting it,
// after checking that it is a numpy.ndarray (a subclass too) and, for
// array_t<T, F>, that its element type is T's and its layout the one F
// promises (C order for array::c_style, Fortran order for array::f_style),
// since code that holds such a type reads its buffer that way:
//
//   own_view<A>(o, type, msg)  returns a new plain view of o made by the
//                              call (nd::own_view): what a kernel reads;
//                              otherwise raises `type` with `msg`, so a
//                              caller names the argument in its own words;
//   as_array<A>(o, what)       returns o itself, typed (an array an earlier
//                              step established: a numpy result, a copy of
//                              the call's own, a checked argument whose
//                              methods the call asks); TypeError naming
//                              `what` otherwise.
//
// A bare reinterpret_borrow to an array type outside core/host/ is refused
// by the build: an object that only looks like an array would have its
// memory read as an array header.
namespace nd {
template <typename A>
struct elem_check {
    static bool ok(PyObject*) { return true; }
};
template <typename T, int F>
struct elem_check<array_t<T, F>> {
    static bool ok(PyObject* o) {
        const Fields* a = reinterpret_cast<const Fields*>(o);
        if ((F & array::c_style) != 0 && (a->flags & c_contiguous) == 0) return false;
        if ((F & array::f_style) != 0 && (a->flags & f_contiguous) == 0) return false;
        return a->descr != nullptr && py::reinterpret_borrow<dtype>(a->descr).equal(dtype::of<T>());
    }
};
[[noreturn]] void fail_view(PyObject* type, const char* msg);
[[noreturn]] void fail_view_of(const char* what);
}  // namespace nd

// own_view reads an argument the caller handed in: Python code that later
// sets the caller's dtype, shape or strides, or runs in a subclass's
// methods, changes nothing read through the view it returns.
template <typename A = array>
inline A own_view(py::handle o, PyObject* type, const char* msg) {
    static_assert(std::is_base_of<array, A>::value, "an array type");
    if (!o || !is_ndarray(o.ptr())) nd::fail_view(type, msg);
    PyObject* v = nd::own_view(o.ptr());
    if (v == nullptr) throw py::error_already_set();
    A a = py::reinterpret_steal<A>(v);
    if (!nd::elem_check<A>::ok(v)) nd::fail_view(type, msg);
    return a;
}
// The same with the operator's own RuntimeError text (mvx::fail's form).
template <typename A = array>
inline A own_view(py::handle o, const char* msg) {
    return own_view<A>(o, PyExc_RuntimeError, msg);
}
// `o` itself, whose type an earlier step has established: a TypeError
// naming `what` should that step change.
template <typename A = array>
inline A as_array(py::handle o, const char* what) {
    if (!o || !is_ndarray(o.ptr()) || !nd::elem_check<A>::ok(o.ptr())) nd::fail_view_of(what);
    return py::reinterpret_borrow<A>(o);
}

}  // namespace mvx
