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
#include "host/stop.hpp"

// clang-format off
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
// clang-format on

namespace mvx {
namespace weigh {

// Both kernel shapes of a module: (objectives, rows, Lind, weights,
// idealPoint, out, Theta, mode).  A module without Theta ignores it.
using Kernel = void (*)(const double*, int, int, const double*, const double*, double*, float, int, const StopCheck&);

struct Frame {
    const char* name;
    bool theta;  // takes Theta (default 5) before Parallel
    Kernel rows, one_row;
};

// "error in <name>: <text>".
std::string message(const Frame& f, const char* text);
[[noreturn]] void fail_in(const Frame& f, const char* text);

// The nearest 32-bit float to a positive (or NaN) Theta; values past the
// largest float round to infinity, as the conversion does under IEEE
// round-to-nearest.
float theta32(double t);

float theta_value(const Frame& f, const py::object& Theta);

py::object call(const Frame& f, const py::args& args, const py::kwargs& kw);

}  // namespace weigh
}  // namespace mvx
