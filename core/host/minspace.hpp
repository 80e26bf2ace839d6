// The objective matrix in the minimisation space, as the ideal-point and
// decomposition modules take it: their checks of maxormins and CV, the int32
// form of maxormins, the scaling and the feasibility penalty, always on a
// private working matrix so the caller's arrays are only read.
#pragma once

#include "common/mulrow.hpp"
#include "common/punish.hpp"
#include "host/host.hpp"

// Help-text passages of the modules that work in the minimisation space.
#define MVX_MS_DOC_OBJV "    ObjV : array - 目标函数值矩阵, 每一行对应一个个体, 每一列对应一个目标。\n"
#define MVX_MS_DOC_CV                                                                  \
    "    CV : array - (可选参数) 违反约束程度矩阵, 每一行对应一个个体, 每一列对应一个约束。\n" \
    "        缺省或为None时认为所有个体都是可行解; 否则按可行性法则处理约束:\n"           \
    "        不可行个体的各目标值被置为该目标在种群中的最大值加上其违反约束程度之和。\n"
#define MVX_MS_DOC_MAXORMINS                                                              \
    "    maxormins : array - (可选参数) 目标最小最大化标记的一维ndarray, 1表示最小化该目标,\n" \
    "        -1表示最大化该目标, 例如array([1,1,-1,-1])。缺省或为None时全为1(所有目标都最小化)。\n"
#define MVX_MS_DOC_MOEAD_REFERENCE                                                      \
    "参考文献:\n"                                                                       \
    "    [1] Q. Zhang and H. Li, MOEA/D: A Multiobjective Evolutionary Algorithm Based on\n" \
    "        Decomposition, IEEE Transactions on Evolutionary Computation, 11(6): 712-731, 2007.\n"

// The messages of the maxormins and CV checks of operator `name` (a string
// literal), where they are these texts.
#define MVX_MS_MAXORMINS_ERR(name) \
    "error in " name ": maxormins and ObjV disagree. (输入参数maxormins和ObjV不匹配，详见help()帮助文档。)"
#define MVX_MS_CV_DIM_ERR(name) \
    "error in " name ": CV must be a 2-D Numpy ndarray. (违反约束程度矩阵必须是一个2维的Numpy ndarray类型矩阵。)"
#define MVX_MS_CV_ROWS_ERR(name) \
    "error in " name ": CV and ObjV disagree. (违反约束程度矩阵的行数必须和目标函数值矩阵的行数相同。)"

namespace mvx {

inline bool is_ndarray(py::handle o) { return py::isinstance<py::array>(o); }
// A numpy ndarray (a subclass counts) of `ndim` dimensions.
inline bool is_ndarray(py::handle o, int ndim) {
    return is_ndarray(o) && py::reinterpret_borrow<py::array>(o).ndim() == ndim;
}

// obj made C-contiguous (numpy.ascontiguousarray when its flags say it is
// not), then float64 by its astype when its dtype differs.  An array subclass
// stays one wherever numpy keeps it.
inline py::array c_f64(py::handle obj) {
    py::object c = c_contiguous(obj);
    py::array a = py::reinterpret_borrow<py::array>(c);
    if (!has_dtype<double>(a))
        a = py::reinterpret_steal<py::array>(a.attr("astype")(py::dtype::of<double>()).release());
    return a;
}

// A given maxormins: a 1-D ndarray of M entries (else `msg`), made
// C-contiguous and int32.  Floats truncate toward zero as numpy's cast does;
// a float entry that is NaN, infinite or truncates to no int32 has no int32
// value and raises `msg` too.
inline py::array_t<int32_t> maxormins_int32(py::handle maxormins, Py_ssize_t M, const char* msg) {
    if (!is_ndarray(maxormins, 1)) fail(msg);
    auto given = py::reinterpret_borrow<py::array>(maxormins);
    if (given.shape(0) != M) fail(msg);
    py::array a = py::reinterpret_borrow<py::array>(c_contiguous(given));
    if (has_dtype<int32_t>(a)) return py::array_t<int32_t>(a);
    if (a.dtype().kind() == 'f') {
        const py::array_t<double> v = c_f64(a);
        const double* p = v.data();
        for (Py_ssize_t j = 0; j < v.size(); ++j)
            if (!truncates_to_int32(p[j])) fail(msg);
    }
    return astype<int32_t>(a);
}

// maxormins of a single-objective operator (ranking, scaling): a 1-D ndarray
// of one entry, else `msg`.
inline py::array one_entry_maxormins(py::handle maxormins, const char* msg) {
    if (!is_ndarray(maxormins, 1)) fail(msg);
    auto m = py::reinterpret_borrow<py::array>(maxormins);
    if (m.shape(0) != 1) fail(msg);
    return m;
}

// A given CV: `CV.ndim != 2` raises `dim_msg`, then `CV.shape[0] != rows`
// raises `rows_msg`; there is no ndarray test (an object without these
// attributes raises AttributeError).
inline void check_cv(py::handle CV, py::handle rows, const char* dim_msg, const char* rows_msg) {
    if (compare(CV.attr("ndim"), 2, Py_NE)) fail(dim_msg);
    if (compare(CV.attr("shape")[py::int_(0)], rows, Py_NE)) fail(rows_msg);
}
inline void check_cv(py::handle CV, py::handle rows, const char* msg) { check_cv(CV, rows, msg, msg); }

// The feasibility penalty on `work` (private, C-contiguous float64, rows x
// cols) by the checked CV, converted to C-contiguous float64 first.  An
// object whose claimed shape does not describe its data is refused before
// any buffer is read.
inline void penalise(py::array& work, py::handle CV, Py_ssize_t rows, Py_ssize_t cols) {
    const int n = to_c_int(rows), m = to_c_int(cols);
    py::array cv = c_f64(CV);
    if (work.ndim() != 2 || work.shape(0) != rows || work.shape(1) != cols || cv.ndim() != 2 || cv.shape(0) != rows)
        raise(PyExc_ValueError, "the data of ObjV or CV do not match their shape");
    modifyObjV(static_cast<double*>(work.mutable_data()), static_cast<const double*>(cv.data()), n, m,
               to_c_int(cv.shape(1)));
}

// _ObjV of a C-contiguous float64 matrix ObjV: scaled by maxormins into a new
// matrix when it is given, penalised by CV when it is given (on a copy of
// ObjV when there is no scaled matrix), else ObjV itself, only read.  The
// checks of maxormins and CV raise `mm_msg` and `cv_msg`, in that order.
inline py::array minimisation_space(const py::array& ObjV, py::handle maxormins, py::handle CV, const char* mm_msg,
                                    const char* cv_msg, int mode) {
    const Py_ssize_t N = ObjV.shape(0), M = ObjV.shape(1);
    py::object work;  // null until a private matrix exists
    if (!maxormins.is_none()) {
        const py::array_t<int32_t> mm = maxormins_int32(maxormins, M, mm_msg);
        py::array_t<double> scaled = empty<double>(N, M);
        m_mul_row_int(static_cast<const double*>(ObjV.data()), mm.data(), data(scaled), to_c_int(N), to_c_int(M),
                      mode);
        work = std::move(scaled);
    }
    if (!CV.is_none()) {
        check_cv(CV, py::int_(N), cv_msg);
        if (!work) work = ObjV.attr("copy")();
        py::array w = py::reinterpret_borrow<py::array>(work);
        penalise(w, CV, N, M);
    }
    return work ? py::reinterpret_borrow<py::array>(work) : ObjV;
}

// _ObjV of the selection modules (anchorniche, anchorguide): ObjV must be an
// array (AttributeError otherwise), made C-contiguous float64; scaled by a
// given maxormins (`msg` when it is not a 1-D ndarray, then IndexError for a
// 1-D ObjV, `msg` for a length other than M, ValueError for an ObjV of more
// than two dimensions), else ObjV itself, which must then be two-dimensional.
inline py::array scaled_objv(py::handle given, py::handle maxormins, const char* msg, int mode) {
    (void)py::object(given.attr("flags"));
    const py::array ObjV = c_f64(given);
    py::array out = ObjV;
    if (!maxormins.is_none()) {
        if (!is_ndarray(maxormins) || py::reinterpret_borrow<py::array>(maxormins).ndim() != 1) fail(msg);
        if (ObjV.ndim() < 2) raise(PyExc_IndexError, "tuple index out of range");
        if (ObjV.ndim() == 2) out = minimisation_space(ObjV, maxormins, py::none(), msg, msg, mode);
        else (void)maxormins_int32(maxormins, ObjV.shape(1), msg);
    }
    if (out.ndim() != 2)
        raisef(PyExc_ValueError, "Buffer has wrong number of dimensions (expected 2, got %d)", static_cast<int>(out.ndim()));
    return out;
}

}  // namespace mvx
