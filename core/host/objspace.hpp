// Objectives into the minimisation space, as the fitness operators take them:
// the one-entry maxormins, and the feasibility penalty (the checks of CV, its
// conversion, and modifyObjV on the operator's private copy).
#pragma once

#include "common/punish.hpp"
#include "host/host.hpp"

// The messages of these checks, for operator `name` (a string literal).
#define MVX_MAXORMINS_ERR(name) \
    "error in " name ": maxormins and ObjV disagree. (输入参数maxormins和ObjV不匹配，详见help()帮助文档。)"
#define MVX_CV_DIM_ERR(name) \
    "error in " name ": CV must be a 2-D Numpy ndarray. (违反约束程度矩阵必须是一个2维的Numpy ndarray类型矩阵。)"
#define MVX_CV_ROWS_ERR(name) \
    "error in " name ": CV and ObjV disagree. (违反约束程度矩阵的行数必须和目标函数值矩阵的行数相同。)"

namespace mvx {

// arr made C-contiguous (when its flags say it is not), then float64 (when
// its dtype is another).
inline py::array contiguous_f64(py::handle arr) {
    py::array a = c_contiguous(arr);
    if (!a.dtype().equal(py::dtype::of<double>())) a = astype<double>(a);
    return a;
}

// maxormins of a single-objective operator: an ndarray of one dimension and
// one entry, else msg.
inline py::array one_entry_maxormins(py::handle maxormins, const char* msg) {
    if (!py::isinstance<py::array>(maxormins)) fail(msg);
    auto m = py::reinterpret_borrow<py::array>(maxormins);
    if (m.ndim() != 1 || m.shape(0) != 1) fail(msg);
    return m;
}

// CV not 2-D raises dim_msg, CV with another row count than the rows x cols
// working copy raises rows_msg; then every infeasible row of the copy is
// penalised.  CV is only read.
inline void apply_penalty(py::handle CV, double* work, Py_ssize_t rows, int cols, const char* dim_msg,
                          const char* rows_msg) {
    if (compare(CV.attr("ndim"), 2, Py_NE)) fail(dim_msg);
    if (compare(CV.attr("shape")[py::int_(0)], static_cast<long>(rows), Py_NE)) fail(rows_msg);
    py::array cv = contiguous_f64(CV);
    if (cv.ndim() != 2 || cv.shape(0) != rows) raise(PyExc_ValueError, "the data of CV do not match its shape");
    modifyObjV(work, static_cast<const double*>(cv.data()), to_c_int(rows), cols, to_c_int(cv.shape(1)));
}

}  // namespace mvx
