// The Python-facing steps of the cosine functions (cos_simularity of
// anchorniche; cos_pairmetric and the self-cosine function of anchorguide):
// the working copy of an argument, its two dimensions, the unit rows and the
// mode that carries Parallel to the native routines.
#pragma once

#include "common/matnorm.hpp"
#include "host/host.hpp"

namespace mvx {
namespace cosine {

// Parallel * 1 as a 32-bit int.  Every mode other than 0 and 1 runs the serial
// loop too, giving the result of False (the routines would write nothing).
inline int mode_of(const py::object& Parallel) {
    py::object p = py::reinterpret_steal<py::object>(PyNumber_Multiply(Parallel.ptr(), py::int_(1).ptr()));
    if (!p) throw py::error_already_set();
    const int mode = to_c_int_number(p);
    return mode == 1 ? 1 : 0;
}

// The working copy: converted to float64 by astype when its dtype is not
// float64, then made C-contiguous.  A matrix of more than two dimensions is
// refused (its buffer would be read only in part).
inline py::array working(py::object X, const char* name) {
    if (compare(X.attr("dtype"), reinterpret_cast<PyObject*>(&PyFloat_Type), Py_NE)) X = X.attr("astype")(py::dtype::of<double>());
    py::array a = py::reinterpret_borrow<py::array>(c_contiguous(X));
    if (a.ndim() > 2) raisef(PyExc_ValueError, "%s must not have more than two dimensions", name);
    return a;
}

// (rows, cols) = the first two entries of the shape (a 1-D array raises the
// IndexError of reading the second).
struct Dims {
    int rows, cols;
};
inline Dims dims(const py::array& a) {
    py::tuple s = a.attr("shape");
    const Dims d{to_c_int(py::object(s[0])), to_c_int(py::object(s[1]))};
    // a subclass whose shape attribute claims more than its buffer holds
    if (a.ndim() != 2 || a.shape(0) != d.rows || a.shape(1) != d.cols)
        raise(PyExc_ValueError, "the data of a matrix do not match its shape");
    return d;
}

// A new matrix of a's unit rows (norms, when given, receives each row's norm).
inline py::array_t<double> unit_rows(const py::array& a, const Dims& d, const py::object& Parallel,
                                     py::array_t<double>* norms = nullptr) {
    auto unit = empty<double>(d.rows, d.cols);
    const double* src = static_cast<const double*>(a.data());
    if (norms) {
        *norms = py::array_t<double>(d.rows);
        _matrix_normalize_and_get_norm(src, data(unit), data(*norms), d.rows, d.cols, mode_of(Parallel));
    } else {
        _matrix_normalize(src, data(unit), d.rows, d.cols, mode_of(Parallel));
    }
    return unit;
}

// numpy.matmul(a, b.T)
inline py::array_t<double> dot_t(const py::array_t<double>& a, const py::array_t<double>& b) {
    return py::array_t<double>(numpy().attr("matmul")(a, b.attr("T")));
}

}  // namespace cosine
}  // namespace mvx
