// weighauto: the adaptive-weight aggregation, weights taken from how far the
// population lies above each objective's minimum.  numpy arithmetic on the
// working matrix, in its own element type; the feasibility penalty when CV is
// given.
#include "host/minspace.hpp"

namespace py = pybind11;

// clang-format off
static const char* const kDoc =
    "weighauto : function - 适应性权重法多目标聚合函数\n"
    "\n"
    "描述:\n"
    "    实现适应性权重法(Adaptive weights approach)[1]的多目标聚合。该方法通过自适应地调整权重,\n"
    "    引导搜索朝着种群中找到的正理想点前进。本函数根据种群各目标值的分布生成这些适应性权重,\n"
    "    并用它们把多个目标值聚合成单目标值列向量。聚合结果遵循最小化约定, 即越小越好。\n"
    "\n"
    "语法:\n"
    "    CombinObjV = weighauto(ObjV)\n"
    "    CombinObjV = weighauto(ObjV, CV)\n"
    "    CombinObjV = weighauto(ObjV, CV, maxormins)\n"
    "\n"
    "输入参数:\n"
    MVX_MS_DOC_OBJV
    MVX_MS_DOC_CV
    MVX_MS_DOC_MAXORMINS
    "\n"
    "输出参数:\n"
    "    CombinObjV : array - 聚合后的单目标值列向量, 每一行对应一个个体。\n"
    "\n"
    "参考文献:\n"
    "    [1] M. Gen and R. Cheng, Genetic Algorithms and Engineering Optimization,\n"
    "        John Wiley & Sons, 2000.\n"
    "\n"
    MVX_DOC_VERSION;
// clang-format on

static py::object weighauto(py::args args, py::kwargs kw) {
    auto a = mvx::bind("weighauto", args, kw, {mvx::req("ObjV"), mvx::opt("CV"), mvx::opt("maxormins")});
    const py::object &ObjV = a[0], &CV = a[1], &maxormins = a[2];
    if (!mvx::is_ndarray(ObjV))
        mvx::fail("error in weighauto: ObjV must be a Numpy ndarray. (ObjV必须是numpy的array类型。)");
    py::object work;  // null until the product or the penalised copy exists
    if (!maxormins.is_none()) {
        if (!mvx::is_ndarray(maxormins, 1) ||
            mvx::compare(py::int_(py::len(maxormins)), ObjV.attr("shape")[py::int_(1)], Py_NE))
            mvx::fail(
                "error in weighauto: maxormins and ObjV disagree. "
                "(输入参数maxormins和ObjV不匹配，详见help()帮助文档。)");
        work = maxormins * ObjV;
    }
    if (!CV.is_none()) {
        mvx::check_cv(
            CV, ObjV.attr("shape")[py::int_(0)],
            "error in weighauto: CV and ObjV disagree. (违反约束程度矩阵的行数必须和目标函数值矩阵的行数相同。)");
        // The penalty reads rows and columns: a matrix of more dimensions
        // would be penalised in part only.
        if (mvx::as_array(ObjV, "ObjV").ndim() > 2)
            mvx::raise(PyExc_ValueError,
                       "error in weighauto: ObjV must be a 2-D array when CV is given. "
                       "(给出CV时ObjV必须是二维数组。)");
        // numpy.copy(ObjV): of a plain C-contiguous ndarray, as its copy();
        // the penalty writes into it
        if (!work && !mvx::is_plain_ndarray(ObjV)) {
            work = mvx::call(mvx::numpy().attr("copy"), ObjV);
            (void)mvx::numpy_result(work, "numpy.copy", ObjV, mvx::Use::numpy_write);
        }
        mvx::array w = mvx::c_array<double>(work ? work : mvx::own_copy(ObjV));
        py::object shape = ObjV.attr("shape");
        const Py_ssize_t N = mvx::cast<Py_ssize_t>(shape[py::int_(0)]), M = mvx::cast<Py_ssize_t>(shape[py::int_(1)]);
        mvx::penalise(w, CV, N, M);
        work = w;
    }
    if (!work) work = ObjV;
    // numpy's sums run in an order that follows the memory layout: every form
    // of the same matrix is reduced as its C-ordered copy.
    work = mvx::c_array(work);
    // numpy's passes over the working matrix, one call each, Ctrl-C polled
    // between them
    const py::object& np = mvx::numpy();
    mvx::poll_interpreter();
    py::object zp = mvx::call(np.attr("max"), work, mvx::arg("axis") = 0);
    mvx::poll_interpreter();
    py::object zm = mvx::call(np.attr("min"), work, mvx::arg("axis") = 0);
    mvx::poll_interpreter();
    py::object delta = zp - zm;
    py::object q = work - zm;
    mvx::poll_interpreter();
    q = q / (delta + py::float_(0.1));
    mvx::poll_interpreter();
    py::object weight = mvx::call(np.attr("sum"), q, mvx::arg("axis") = 0);
    q = py::object();
    mvx::poll_interpreter();
    py::object weighted = weight * work;
    mvx::poll_interpreter();
    return mvx::call(np.attr("sum"), weighted, mvx::arg("axis") = 1, mvx::arg("keepdims") = true);
}

MVX_MODULE(weighauto, m) {
    mvx::def(m, "weighauto", &weighauto, kDoc);
}
