// Out-of-line bodies of refpoints/cosine.hpp.
#include "refpoints/cosine.hpp"

#include "common/matcore.hpp"
#include "refpoints/matprod.hpp"

namespace mvx {
namespace cosine {

int mode_of(const py::object& Parallel) {
    py::object p = py::reinterpret_steal<py::object>(PyNumber_Multiply(Parallel.ptr(), py::int_(1).ptr()));
    if (!p) throw py::error_already_set();
    const int mode = to_c_int_number(p);
    return mode == 1 ? 1 : 0;
}

mvx::array working(py::object X, const char* name) {
    // An array of the wrong dimensions, or of more rows or columns than a
    // 32-bit count holds, is refused before it is copied, with what the
    // steps after the copy would raise.
    if (mvx::is_ndarray(X)) {
        const mvx::array v = as_array(X, name);
        if (v.ndim() > 2) raisef(PyExc_ValueError, "%s must not have more than two dimensions", name);
        if (v.ndim() < 1) raise(PyExc_IndexError, "tuple index out of range");
        (void)to_c_int(v.shape(0));
        if (v.ndim() < 2) raise(PyExc_IndexError, "tuple index out of range");
        (void)to_c_int(v.shape(1));
    }
    // The dtype attribute decides on astype as numpy code would; the element
    // type the buffer is read in is the array's own (a subclass's dtype
    // attribute may name another).
    if (compare(X.attr("dtype"), reinterpret_cast<PyObject*>(&PyFloat_Type), Py_NE) ||
        (mvx::is_ndarray(X) && !has_dtype<double>(as_array(X, name))))
        X = own_copy<double>(X);
    const mvx::array a = c_array(X);
    if (a.ndim() > 2) raisef(PyExc_ValueError, "%s must not have more than two dimensions", name);
    return as_array<mvx::array_t<double, mvx::array::c_style>>(a, name);
}

Dims dims(const mvx::array& a) {
    py::tuple s = a.attr("shape");
    const Dims d{to_c_int(py::object(s[0])), to_c_int(py::object(s[1]))};
    // a subclass whose shape attribute claims more than its buffer holds
    if (a.ndim() != 2 || a.shape(0) != d.rows || a.shape(1) != d.cols)
        raise(PyExc_ValueError, "the data of a matrix do not match its shape");
    return d;
}

mvx::array_t<double> unit_rows(const mvx::array& a, const Dims& d, int mode, mvx::array_t<double>* norms) {
    auto unit = empty<double>(d.rows, d.cols);
    const double* src = static_cast<const double*>(a.data());
    if (norms) {
        *norms = mvx::array_t<double>(d.rows);
        _matrix_normalize_and_get_norm(src, data(unit), data(*norms), d.rows, d.cols, mode, interpreter_stop());
    } else {
        _matrix_normalize(src, data(unit), d.rows, d.cols, mode, interpreter_stop());
    }
    return unit;
}

mvx::array_t<double> dot_t(const mvx::array_t<double>& a, const mvx::array_t<double>& b) {
    return matmul_t(a, b, interpreter_stop());
}

py::object between(const char* name, const py::args& args, const py::kwargs& kw, bool distance) {
    auto v = bind(name, args, kw, {req("A"), req("B"), req("Parallel")});
    const py::object &A = v[0], &B = v[1], &Parallel = v[2];
    const mvx::array a = working(A, "A"), b = working(B, "B");
    const Dims da = dims(a), db = dims(b);
    mvx::array_t<double> A_norm;
    auto A_unit = unit_rows(a, da, mode_of(Parallel), distance ? &A_norm : nullptr);
    auto B_unit = unit_rows(b, db, mode_of(Parallel));
    auto C = dot_t(A_unit, B_unit);
    if (!distance) return std::move(C);
    m_num_sub(data(C), data(C), da.rows, db.rows, mode_of(Parallel), 1, interpreter_stop());
    return mvx::make_tuple(C, A_norm);
}

}  // namespace cosine
}  // namespace mvx
