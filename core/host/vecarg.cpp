// Out-of-line bodies of host/vecarg.hpp.
#include "host/vecarg.hpp"

namespace mvx {

// Only the array's own ndim and each dimension, in order, are compared with dims: for dims {3, 4},
// a (3, 4) array passes, while (4, 3) or (3, 4, 1) raises type with msg. A non-ndarray goes
// through numpy.asarray first, so that conversion runs before the check.
mvx::array shaped_argument(py::handle arr, std::initializer_list<Py_ssize_t> dims, PyObject* type,
                           const std::string& msg) {
    py::object o = mvx::is_ndarray(arr) ? py::reinterpret_borrow<py::object>(arr)
                                                   : mvx::call(numpy().attr("asarray"), arr);
    const mvx::array a = as_array(o, "numpy.asarray's result");
    bool same = a.ndim() == static_cast<Py_ssize_t>(dims.size());
    Py_ssize_t d = 0;
    for (Py_ssize_t want : dims) same = same && a.shape(d++) == want;
    if (!same) raise(type, msg);
    return a;
}

bool scalar_below_zero(py::handle o) { return compare(o, 0.0, Py_LT); }

bool scalar_outside_unit(py::handle o) { return compare(o, 0.0, Py_LT) || compare(o, 1.0, Py_GT); }

// Both comparisons are strict, so -0.25 and 1.25 themselves pass.
bool scalar_outside_factors(py::handle o) { return compare(o, -0.25, Py_LT) || compare(o, 1.25, Py_GT); }

// Lind 4 gives 0.25 per gene; Lind 0 raises the same ZeroDivisionError that Python's 1.0 / 0
// would.
double one_per_gene(Py_ssize_t n) {
    if (n == 0) raise(PyExc_ZeroDivisionError, "float division");
    return 1.0 / static_cast<double>(n);
}

bool is_py_number(py::handle o) { return PyFloat_Check(o.ptr()) || PyLong_Check(o.ptr()); }

py::object own_values(py::object c, Elem e) {
    // A fresh conversion that no one else holds is returned as it is; otherwise the caller's
    // buffer is copied.
    if (held_alone(c)) return c;
    // a subclass's buffer as a plain array: no method of it runs
    return own_copy(plain_view(c), e, Layout::c);
}

}  // namespace mvx
