// pickbest: elite copy selection, the index of the fittest individual Nsel times.
#include "selection/selframe.hpp"

namespace py = pybind11;

// clang-format off
static const char* const kDoc =
    "pickbest : function - 精英复制选择(Elite copy selection)\n"
    "\n"
    "描述:\n"
    "    找出适应度最大的个体(有多个时取索引号最小的一个; NaN视为比任何数都大),\n"
    "    把它的索引号复制Nsel次作为选择结果。本函数不使用随机数。\n"
    "    例如: 种群有5个个体, 其中第2个(索引号1)适应度最大, 要选择3个个体,\n"
    "    则结果为[1,1,1]。\n"
    "\n"
    MVX_SEL_DOC_SYNTAX("pickbest", "params2", "params3")
    "\n"
    MVX_SEL_DOC_PLAIN_TAIL("int64");
// clang-format on

static py::object pickbest(py::args args, py::kwargs kw) {
    const mvx::sel::Call bound = mvx::sel::call("pickbest", args, kw);
    const auto& a = bound.args;
    const mvx::sel::Column& c = bound.col;
    // numpy's argmax without an axis (its ValueError for a column without
    // rows); 0 for a column of ones.
    const Py_ssize_t b = c.ones ? 0 : mvx::cast<Py_ssize_t>(mvx::call(mvx::numpy().attr("argmax"), c.given));
    if (b < 0 || b >= c.N) mvx::raise(PyExc_TypeError, "numpy.argmax returned a position outside FitnV");
    // numpy's tile of b, Nsel times.
    (void)mvx::sel::nsel_value("pickbest", a[1]);
    const Py_ssize_t n = PyLong_AsSsize_t(a[1].ptr());
    if (n == -1 && PyErr_Occurred()) {
        PyErr_Clear();
        return mvx::call(mvx::numpy().attr("tile"), mvx::call(mvx::numpy().attr("intp"), b), a[1]);
    }
    mvx::array_t<int64_t> NewChrIx(n);
    const int64_t best = b;
    mvx::cyclic_fill(&best, 1, NewChrIx.mutable_data(), static_cast<size_t>(n), mvx::interpreter_stop());
    return std::move(NewChrIx);
}

MVX_MODULE(pickbest, m) {
    mvx::def(m, "pickbest", &pickbest, kDoc);
}
