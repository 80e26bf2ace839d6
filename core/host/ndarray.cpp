// Out-of-line bodies of host/ndarray.hpp: everything that goes through
// numpy's C interface, by pybind11's numpy support.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include "host/ndarray.hpp"

#include <string>

namespace mvx {
namespace nd {

namespace {
// Every lookup goes to pybind11's table of numpy's C functions, which the module import has
// already set up (module.cpp's import_numpy), so a call here only reads it.
const py::detail::npy_api& npy() { return py::detail::npy_api::get(); }

// Each Elem maps to pybind11's dtype of the C type of that size and signedness; the result is a
// new reference, and the throw after the switch is reached only by a value outside the enum's
// named members.
py::dtype descr_for(Elem e) {
    switch (e) {
    case Elem::b8: return py::dtype::of<bool>();
    case Elem::i8: return py::dtype::of<int8_t>();
    case Elem::i16: return py::dtype::of<int16_t>();
    case Elem::i32: return py::dtype::of<int32_t>();
    case Elem::i64: return py::dtype::of<int64_t>();
    case Elem::u8: return py::dtype::of<uint8_t>();
    case Elem::u16: return py::dtype::of<uint16_t>();
    case Elem::u32: return py::dtype::of<uint32_t>();
    case Elem::u64: return py::dtype::of<uint64_t>();
    case Elem::f32: return py::dtype::of<float>();
    case Elem::f64: return py::dtype::of<double>();
    }
    throw std::logic_error("element type");
}
}  // namespace

bool is_descr(PyObject* o) { return npy().PyArrayDescr_Check_(o); }

PyObject* own_view(PyObject* o) {
    // A null dtype keeps o's element type, and passing the plain ndarray type as the subtype makes
    // the view exactly numpy.ndarray even when o is a subclass.
    return npy().PyArray_View_(o, nullptr, reinterpret_cast<PyObject*>(npy().PyArray_Type_));
}

bool no_weak_reference(PyObject* o) {
    // tp_weaklistoffset is where the object keeps the head of its weak-reference list; when it is
    // positive, a null head means no weak reference exists right now.
    const Py_ssize_t at = Py_TYPE(o)->tp_weaklistoffset;
    return at <= 0 || *reinterpret_cast<PyObject**>(reinterpret_cast<char*>(o) + at) == nullptr;
}

PyObject* own_fields(PyObject* r) {
    // All three must hold for r to be handed back: exact ndarray type, the call's reference as the
    // only one, and no weak reference. Otherwise a plain view replaces it and r's reference is
    // dropped, even when own_view fails and returns null.
    if (r == nullptr || (Py_TYPE(r) == npy().PyArray_Type_ && Py_REFCNT(r) == 1 && no_weak_reference(r))) return r;
    PyObject* v = own_view(r);
    Py_DECREF(r);
    return v;
}

PyObject* from_any(PyObject* o, int flags) {
    if (o == nullptr) {
        PyErr_SetString(PyExc_ValueError, "cannot create a pybind11::array from a nullptr");
        return nullptr;
    }
    return own_fields(
        npy().PyArray_FromAny_(o, nullptr, 0, 0, py::detail::npy_api::NPY_ARRAY_ENSUREARRAY_ | flags, nullptr));
}

PyObject* from_any(PyObject* o, Elem e, int flags) {
    if (o == nullptr) {
        PyErr_SetString(PyExc_ValueError, "cannot create a pybind11::array_t from a nullptr");
        return nullptr;
    }
    // PyArray_FromAny steals the dtype reference, so release() hands it over rather than letting
    // the temporary drop it.
    return own_fields(npy().PyArray_FromAny_(o, descr_for(e).release().ptr(), 0, 0,
                                             py::detail::npy_api::NPY_ARRAY_ENSUREARRAY_ | flags, nullptr));
}

PyObject* descr_of(Elem e) { return descr_for(e).release().ptr(); }

PyObject* empty(PyObject* d, std::vector<Py_ssize_t> shape) {
    // d is only borrowed, so the caller keeps its reference; the new array's reference passes to
    // the caller.
    return py::array(py::reinterpret_borrow<py::dtype>(d), std::move(shape)).release().ptr();
}

PyObject* empty(Elem e, std::vector<Py_ssize_t> shape) { return empty(descr_for(e).ptr(), std::move(shape)); }

void fail_dim(Py_ssize_t dim, int ndim) {
    // pybind11 raises this as IndexError, e.g. "invalid axis: 3 (ndim = 2)".
    throw py::index_error("invalid axis: " + std::to_string(dim) + " (ndim = " + std::to_string(ndim) + ')');
}

void fail_writeable() { throw std::domain_error("array is not writeable"); }

void fail_view(PyObject* type, const char* msg) {
    // The Python error is set first, so pybind11 re-raises exactly this type and text when
    // error_already_set reaches it.
    PyErr_SetString(type, msg);
    throw py::error_already_set();
}

void fail_view_of(const char* what) {
    PyErr_Format(PyExc_TypeError, "%s must be a numpy.ndarray of the expected element type", what);
    throw py::error_already_set();
}

}  // namespace nd

// The null test comes first because numpy's type check would dereference the pointer.
bool is_ndarray(py::handle o) { return o.ptr() != nullptr && nd::npy().PyArray_Check_(o.ptr()); }

// The nd field is read only after the ndarray check has established the object's layout.
bool is_ndarray(py::handle o, int ndim) { return is_ndarray(o) && nd::fields(o.ptr())->nd == ndim; }

namespace {
py::dtype as_py_dtype(const dtype& d) { return py::reinterpret_borrow<py::dtype>(d); }
}  // namespace

bool dtype::equal(const dtype& other) const { return as_py_dtype(*this).equal(as_py_dtype(other)); }
char dtype::kind() const { return as_py_dtype(*this).kind(); }
char dtype::byteorder() const { return as_py_dtype(*this).byteorder(); }
Py_ssize_t dtype::itemsize() const { return as_py_dtype(*this).itemsize(); }

}  // namespace mvx
