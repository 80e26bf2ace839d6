// The objective matrix in the minimisation space, as the ideal-point and
// decomposition modules take it: their checks of maxormins and CV, the int32
// form of maxormins, the scaling and the feasibility penalty, always on a
// private working matrix so the caller's arrays are only read.  Their loops
// over the caller's ObjV, CV and maxormins answer Ctrl-C (interpreter_stop()).
#pragma once

#include "common/mulrow.hpp"
#include "common/punish.hpp"
#include "host/host.hpp"

// Help-text passages of the modules that work in the minimisation space.
#define MVX_MS_DOC_OBJV "    ObjV : array - 目标函数值矩阵, 每一行对应一个个体, 每一列对应一个目标。\n"
// clang-format off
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
// clang-format on

// The messages of the maxormins and CV checks of operator `name` (a string
// literal), where they are these texts.
#define MVX_MS_MAXORMINS_ERR(name) \
    "error in " name ": maxormins and ObjV disagree. (输入参数maxormins和ObjV不匹配，详见help()帮助文档。)"
#define MVX_MS_CV_DIM_ERR(name) \
    "error in " name ": CV must be a 2-D Numpy ndarray. (违反约束程度矩阵必须是一个2维的Numpy ndarray类型矩阵。)"
#define MVX_MS_CV_ROWS_ERR(name) \
    "error in " name ": CV and ObjV disagree. (违反约束程度矩阵的行数必须和目标函数值矩阵的行数相同。)"

namespace mvx {

// A given maxormins: a 1-D ndarray of M entries (else `msg`), made
// C-contiguous and int32.  Floats truncate toward zero as numpy's cast does;
// a float entry that is NaN, infinite or truncates to no int32 has no int32
// value and raises `msg` too.
mvx::array_t<int32_t> maxormins_int32(py::handle maxormins, Py_ssize_t M, const char* msg);

// maxormins of a single-objective operator (ranking, scaling): a 1-D ndarray
// of one entry, else `msg`; a subclass as the plain ndarray of its buffer
// (plain_view), so that its entry is numpy's, not its own indexing's.
mvx::array one_entry_maxormins(py::handle maxormins, const char* msg);

// A given CV: `CV.ndim != 2` raises `dim_msg`, then `CV.shape[0] != rows`
// raises `rows_msg`; there is no ndarray test (an object without these
// attributes raises AttributeError).
void check_cv(py::handle CV, py::handle rows, const char* dim_msg, const char* rows_msg);
void check_cv(py::handle CV, py::handle rows, const char* msg);

// The feasibility penalty on `work` (private, C-contiguous float64, rows x
// cols) by the checked CV, converted to C-contiguous float64 first.  An
// object whose claimed shape does not describe its data is refused before
// any buffer is read.  `work` is then the plain view it was written through,
// its element type and dimensions checked after CV's conversion.
void penalise(mvx::array& work, py::handle CV, Py_ssize_t rows, Py_ssize_t cols);

// _ObjV of a C-contiguous float64 matrix ObjV (what c_array made of the
// caller's `given`): scaled by maxormins into a new matrix when it is given,
// penalised by CV when it is given (on ObjV.copy() when there is no scaled
// matrix: given's own copy where ObjV is its buffer), else ObjV itself, only
// read.  The checks of maxormins and CV raise `mm_msg` and `cv_msg`, in that
// order.
mvx::array minimisation_space(py::handle given, const mvx::array& ObjV, py::handle maxormins, py::handle CV,
                              const char* mm_msg, const char* cv_msg, int mode);

// _ObjV of the selection modules (anchorniche, anchorguide): ObjV must be an
// array (AttributeError otherwise), made C-contiguous float64; scaled by a
// given maxormins (`msg` when it is not a 1-D ndarray, then IndexError for a
// 1-D ObjV, `msg` for a length other than M, ValueError for an ObjV of more
// than two dimensions), else ObjV itself, which must then be two-dimensional.
mvx::array scaled_objv(py::handle given, py::handle maxormins, const char* msg, int mode);

}  // namespace mvx
