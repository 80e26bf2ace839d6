// weighmax: the weighted Chebyshev aggregation of each individual's objectives
// around the ideal point, one value per individual (or per weight row).
#include "decomposition/kernels/weighmax.hpp"
#include "decomposition/weighframe.hpp"

namespace py = pybind11;

static const char* const kDoc =
    "weighmax : function - 切比雪夫聚合函数 (Weighted Chebyshev approach)\n"
    "\n"
    "描述: 用加权切比雪夫方法聚合多个目标, 返回聚合后的单目标值列向量。\n"
    "    每个个体的聚合值是各目标与理想点之差的绝对值乘以权重后的最大值。\n"
    "\n"
    MVX_WEIGH_DOC_SYNTAX("weighmax")
    "    CombinObjV = weighmax(ObjV, weights, idealPoint, CV, maxormins, Parallel)\n"
    "\n"
    MVX_WEIGH_DOC_INPUTS
    MVX_WEIGH_DOC_TAIL;

// theta is false, so bind never takes a Theta and the kernel receives 0.0f. These lambdas drop
// that float because the weighmax kernels take no Theta, which lets both fit the shared Kernel
// type.
static const mvx::weigh::Frame kFrame{"weighmax", false,
                                      [](const double* F, int n, int l, const double* W, const double* z, double* out,
                                         float, int mode, const mvx::StopCheck& stop) {
                                          mvx::_weighmax(F, n, l, W, z, out, mode, stop);
                                      },
                                      [](const double* F, int k, int l, const double* W, const double* z, double* out,
                                         float, int mode, const mvx::StopCheck& stop) {
                                          mvx::_weighmax_1D(F, k, l, W, z, out, mode, stop);
                                      }};

// Binding, checks, the minimisation space and the choice of kernel all happen in weigh::call with
// this frame.
static py::object weighmax(py::args args, py::kwargs kw) { return mvx::weigh::call(kFrame, args, kw); }

// def also reads the signature by calling weighmax under a SignatureReading.
MVX_MODULE(weighmax, m) {
    mvx::def(m, "weighmax", &weighmax, kDoc);
}
