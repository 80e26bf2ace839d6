// weighmax: the weighted Chebyshev aggregation of each individual's objectives
// around the ideal point, one value per individual (or per weight row).
#include "decomposition/kernels/weighmax.hpp"
#include "host/weighframe.hpp"

namespace py = pybind11;

static const char* const kDoc =
    "weighmax : function - 切比雪夫聚合函数 (Weighted Chebyshev approach)\n"
    "\n"
    "描述: 用加权切比雪夫方法聚合多个目标, 返回聚合后的单目标值列向量(越小越好)。\n"
    "\n"
    "语法:\n"
    "    CombinObjV = weighmax(ObjV, weights)\n"
    "    CombinObjV = weighmax(ObjV, weights, idealPoint)\n"
    "    CombinObjV = weighmax(ObjV, weights, idealPoint, CV)\n"
    "    CombinObjV = weighmax(ObjV, weights, idealPoint, CV, maxormins)\n"
    "    CombinObjV = weighmax(ObjV, weights, idealPoint, CV, maxormins, Parallel)\n"
    "\n"
    "输入参数:\n"
    "    ObjV       : array - 目标函数值矩阵, 每一行对应一个个体, 每一列对应一个目标。\n"
    "\n"
    "    weights    : array - 权重矩阵, 每一行是一个权重向量, 列数等于目标个数。\n"
    "                         ObjV只有一行时, weights可以有任意多行, 此时返回的结果每一行对应\n"
    "                         一个权重向量; 否则weights的行数必须等于ObjV的行数。\n"
    "\n"
    "    idealPoint : array - (可选参数) 理想点(一维ndarray, 长度等于目标个数), 视为已处于统一\n"
    "                         最小化的目标空间。缺省或为None时取ObjV(经maxormins和CV处理后)各列的最小值。\n"
    "\n"
    "    CV         : array - (可选参数) 违反约束程度矩阵, 每一行对应一个个体, 每一列对应一个约束。\n"
    "                         缺省或为None时认为所有个体都是可行解; 否则按可行性法则处理约束。\n"
    "\n"
    "    maxormins  : array - (可选参数) 目标最小最大化标记的一维ndarray, 1表示最小化, -1表示最大化,\n"
    "                         例如array([1,1,-1,-1])。缺省或为None时全为1。\n"
    "\n"
    "    Parallel   : bool  - (可选参数) 是否采用并行计算, 缺省或为None时为False; 不影响结果。\n"
    "\n"
    "输出参数:\n"
    "    CombinObjV : array - 聚合后的单目标值列向量(每一行对应一个个体或一个权重向量)。\n"
    "\n"
    "参考文献:\n"
    "    [1] Q. Zhang and H. Li, MOEA/D: A Multiobjective Evolutionary Algorithm Based on\n"
    "        Decomposition, IEEE Transactions on Evolutionary Computation, 11(6): 712-731, 2007.\n"
    "\n"
    "Core version: 2.7";

static const mvx::weigh::Frame kFrame{
    "weighmax", false,
    [](const double* F, int n, int l, const double* W, const double* z, double* out, float, int mode) {
        mvx::_weighmax(F, n, l, W, z, out, mode);
    },
    [](const double* F, int k, int l, const double* W, const double* z, double* out, float, int mode) {
        mvx::_weighmax_1D(F, k, l, W, z, out, mode);
    }};

static py::object weighmax(py::args args, py::kwargs kw) { return mvx::weigh::aggregate(kFrame, args, kw); }

PYBIND11_MODULE(weighmax, m) {
    mvx::import_numpy();
    mvx::def(m, "weighmax", &weighmax, kDoc);
}
