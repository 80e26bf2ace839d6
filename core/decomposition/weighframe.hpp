// The Python-facing body shared by the ideal-point aggregations weighmax and
// weighpen: arguments bound, checked and converted in one order, objectives
// brought into the minimisation space, the ideal point defaulted to the column
// minimum, and one of the module's two kernels run into a new (rows, 1)
// result.  A module is this frame plus its name, whether it takes a penalty
// factor Theta, and its kernel pair.
//
// Order: Parallel; Theta (weighpen); ObjV; weights; maxormins; CV;
// idealPoint.  A one-row ObjV goes with any number of weight rows (one result
// row each, the one-row kernel); otherwise weight row i goes with objective
// row i (the row kernel).
#pragma once

#include <cmath>
#include <string>

#include "host/minspace.hpp"

// Help-text passages of the modules on this frame: the syntax lines up to
// maxormins, the inputs up to maxormins, and the tail from Parallel on.
#define MVX_WEIGH_DOC_SYNTAX(NAME)                                          \
    "语法:\n"                                                              \
    "    CombinObjV = " NAME "(ObjV, weights)\n"                            \
    "    CombinObjV = " NAME "(ObjV, weights, idealPoint)\n"                \
    "    CombinObjV = " NAME "(ObjV, weights, idealPoint, CV)\n"            \
    "    CombinObjV = " NAME "(ObjV, weights, idealPoint, CV, maxormins)\n"
#define MVX_WEIGH_DOC_INPUTS                                                                       \
    "输入参数:\n" MVX_MS_DOC_OBJV                                                                  \
    "    weights : array - 权重矩阵, 每一行是一个权重向量, 列数等于目标个数。ObjV只有一行时,\n"      \
    "        weights可以有任意多行, 此时结果的每一行对应一个权重向量; 否则weights的行数必须等于\n"    \
    "        ObjV的行数。\n"                                                                       \
    "    idealPoint : array - (可选参数) 理想点(一维ndarray, 长度等于目标个数), 视为已处于统一最小化\n" \
    "        的目标空间。缺省或为None时取ObjV(经maxormins和CV处理后)各列的最小值。\n" MVX_MS_DOC_CV     \
        MVX_MS_DOC_MAXORMINS
#define MVX_WEIGH_DOC_TAIL                                                                       \
    "    Parallel : bool - (可选参数) 是否采用并行计算, 缺省或为None时为False; 不影响结果。\n"     \
    "\n"                                                                                        \
    "输出参数:\n"                                                                                \
    "    CombinObjV : array - 聚合后的单目标值列向量(越小越好), 每一行对应一个个体或一个权重向量。\n" \
    "\n" MVX_MS_DOC_MOEAD_REFERENCE                                                             \
    "\n"                                                                                        \
    MVX_DOC_VERSION

namespace mvx {
namespace weigh {

// Both kernel shapes of a module: (objectives, rows, Lind, weights,
// idealPoint, out, Theta, mode).  A module without Theta ignores it.
using Kernel = void (*)(const double*, int, int, const double*, const double*, double*, float, int);

struct Frame {
    const char* name;
    bool theta;  // takes Theta (default 5) before Parallel
    Kernel rows, one_row;
};

// "error in <name>: <text>".
inline std::string message(const Frame& f, const char* text) { return std::string("error in ") + f.name + ": " + text; }
[[noreturn]] inline void fail_in(const Frame& f, const char* text) { fail(message(f, text).c_str()); }

// The nearest 32-bit float to a positive (or NaN) Theta; values past the
// largest float round to infinity, as the conversion does under IEEE
// round-to-nearest.
inline float theta32(double t) {
    if (t >= 0x1.ffffffp127) return HUGE_VALF;
    return static_cast<float>(t);
}

inline float theta_value(const Frame& f, const py::object& Theta) {
    if (Theta.is_none()) return 5.0f;
    if (!PyFloat_Check(Theta.ptr()) && !PyLong_Check(Theta.ptr()))
        fail_in(f, "Theta must be a scalar. (Theta必须是一个标量。)");
    if (compare(Theta, 0, Py_LE)) fail_in(f, "Theta must be bigger than 0. (Theta必须是大于0。)");
    const double t = PyFloat_AsDouble(Theta.ptr());
    if (t == -1.0 && PyErr_Occurred()) throw py::error_already_set();
    return theta32(t);
}

inline py::object call(const Frame& f, const py::args& args, const py::kwargs& kw) {
    auto a = f.theta ? bind(f.name, args, kw,
                            {req("ObjV"), req("weights"), opt("idealPoint"), opt("CV"), opt("maxormins"),
                             opt("Theta", 5), opt("Parallel", false)})
                     : bind(f.name, args, kw,
                            {req("ObjV"), req("weights"), opt("idealPoint"), opt("CV"), opt("maxormins"),
                             opt("Parallel", false)});
    const py::object &ObjV = a[0], &weights = a[1], &idealPoint = a[2], &CV = a[3], &maxormins = a[4];
    const int mode = parallel_flag(
        a.back(), message(f, "Parallel must be None, True or False. (传入参数Parallel必须是None,True或者False。)").c_str());
    const float Theta = f.theta ? theta_value(f, a[5]) : 0.0f;

    if (!is_ndarray(ObjV, 2))
        fail_in(f, "ObjV must be a Numpy ndarray. (ObjV必须是numpy的array类型矩阵。)");
    const py::array obj = c_f64(ObjV);
    const Py_ssize_t nind = obj.shape(0), lind = obj.shape(1);
    const int Lind = to_c_int(lind);
    (void)to_c_int(nind);  // Nind, like Lind, must fit the kernels' 32-bit int
    if (!is_ndarray(weights, 2))
        fail_in(f, "weights must be a Numpy ndarray. (weights必须是numpy的array类型矩阵。)");
    const auto given = py::reinterpret_borrow<py::array>(weights);
    if (given.shape(1) != lind || (given.shape(0) != nind && nind != 1))
        fail_in(f, "weights and ObjV disagree. (weights和ObjV不匹配，详见help()帮助文档。)");
    const py::array W = c_f64(weights);
    const py::array work = minimisation_space(
        obj, maxormins, CV,
        message(f, "maxormins and ObjV disagree. (输入参数maxormins和ObjV不匹配，详见help()帮助文档。)").c_str(),
        message(f, "CV and ObjV disagree. (违反约束程度矩阵的行数必须和目标函数值矩阵的行数相同。)").c_str(), mode);

    py::array z;
    if (idealPoint.is_none()) {
        z = c_f64(numpy().attr("min")(work, py::arg("axis") = 0));
    } else {
        if (!is_ndarray(idealPoint, 1))
            fail_in(f, "idealPoint must be a 1-D Numpy ndarray. (输入参数idealPoint必须是一个numpy ndarray类型的一维数组。)");
        if (py::reinterpret_borrow<py::array>(idealPoint).shape(0) != lind)
            fail_in(f, "The length of idealPoint must be equal to the column number of ObjV. "
                       "(输入参数idealPoint的长度必须等于ObjV的列数。)");
        z = c_f64(idealPoint);
    }

    const Py_ssize_t k = nind == 1 ? W.shape(0) : nind;
    const int rows = to_c_int(k);
    if (W.ndim() != 2 || W.shape(0) != k || W.shape(1) != lind || z.size() != lind)
        raise(PyExc_ValueError, "the data of weights or idealPoint do not match their shape");
    py::array_t<double> CombinObjV = empty<double>(k, 1);
    (nind == 1 ? f.one_row : f.rows)(static_cast<const double*>(work.data()), rows, Lind,
                                      static_cast<const double*>(W.data()), static_cast<const double*>(z.data()),
                                      data(CombinObjV), Theta, mode);
    return std::move(CombinObjV);
}

}  // namespace weigh
}  // namespace mvx
