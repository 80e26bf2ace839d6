// weighpen: the penalty-based boundary intersection aggregation of each
// individual's objectives around the ideal point, one value per individual
// (or per weight row).
#include "decomposition/kernels/weighpen.hpp"
#include "decomposition/weighframe.hpp"

namespace py = pybind11;

static const char* const kDoc =
    "weighpen : function - 基于惩罚的边界交叉聚合函数 (Penalty-based boundary intersection approach)\n"
    "\n"
    "描述: 用基于惩罚的边界交叉(PBI)方法聚合多个目标, 返回聚合后的单目标值列向量。\n"
    "    聚合值为d1 + Theta * d2, d1是目标向量与理想点之差在权重方向上的投影长度,\n"
    "    d2是目标向量到经过理想点、沿权重方向的直线的距离。\n"
    "\n"
    MVX_WEIGH_DOC_SYNTAX("weighpen")
    "    CombinObjV = weighpen(ObjV, weights, idealPoint, CV, maxormins, Theta)\n"
    "    CombinObjV = weighpen(ObjV, weights, idealPoint, CV, maxormins, Theta, Parallel)\n"
    "\n"
    MVX_WEIGH_DOC_INPUTS
    "    Theta : float - (可选参数) PBI方法的惩罚因子theta, 必须大于0, 缺省或为None时为5。\n"
    "        计算时取与之最接近的32位浮点数。\n"
    MVX_WEIGH_DOC_TAIL;

static const mvx::weigh::Frame kFrame{"weighpen", true, mvx::_weighpen, mvx::_weighpen_1D};

static py::object weighpen(py::args args, py::kwargs kw) { return mvx::weigh::call(kFrame, args, kw); }

MVX_MODULE(weighpen, m) {
    mvx::def(m, "weighpen", &weighpen, kDoc);
}
