// mklattice: the regular grid of n^Dim points in the unit hypercube, n the
// Dim-th root of NUM as the interpreter computes it, truncated.
#include "host/host.hpp"
#include "refpoints/kernels/grid.hpp"

namespace py = pybind11;

// clang-format off
static const char* const kDoc =
    "mklattice : function -(Create Grid Points) 生成单位超空间内的均匀网格点集\n"
    "\n"
    "描述:\n"
    "    根据空间维数Dim和期望得到的点集大小NUM生成单位超空间内的均匀网格点集,\n"
    "    点集的实际大小为floor(NUM ^ (1 / Dim)) ^ Dim, 因此可能小于期望的大小。\n"
    "\n"
    "语法:\n"
    "    [Point, Sizes] = mklattice(Dim, NUM)\n"
    "\n"
    "输入参数:\n"
    "    Dim    - int, 空间的维数。\n"
    "    NUM    - int, 期望得到的网格点集的大小, 实际生成的点集大小可能比它小。\n"
    "\n"
    "输出参数:\n"
    "    Point  - array, 网格点集矩阵, 每一行对应一个点的坐标。\n"
    "    Sizes  - int, Point的大小(点的个数)。\n"
    "\n"
    MVX_DOC_VERSION;
// clang-format on

static py::object mklattice(py::args args, py::kwargs kw) {
    auto a = mvx::bind("mklattice", args, kw, {mvx::req("Dim"), mvx::req("NUM")});
    const py::object &Dim = a[0], &NUM = a[1];
    // n = int(NUM ** (1 / Dim))
    py::object inv = mvx::owned(PyNumber_TrueDivide(py::int_(1).ptr(), Dim.ptr()));
    py::object root = mvx::owned(PyNumber_Power(NUM.ptr(), inv.ptr(), Py_None));
    py::object n = mvx::owned(PyNumber_Long(root.ptr()));
    if (mvx::compare(n, 2, Py_LT))
        mvx::fail(
            "error in mklattice: The NUM is too small to build a grid. "
            "(期望得到的点集大小NUM太小以至于无法生成一个完整的网格点集。)");
    auto lins = mvx::array_t<double>(mvx::call(mvx::numpy().attr("linspace"), 0, 1, n));
    // Dim as range() takes it (a float raises TypeError here); the grid size
    // is the exact integer n ** Dim.
    // (an exact int: Python 3.9's index of True is True, which numpy 1.x
    // refuses in a shape)
    py::object dim = mvx::exact_int(mvx::owned(PyNumber_Index(Dim.ptr())));
    const py::object zero = py::int_(0);
    py::object cols = mvx::compare(dim, 0, Py_LT) ? zero : dim;
    py::object rows = mvx::owned(PyNumber_Long(mvx::owned(PyNumber_Power(n.ptr(), dim.ptr(), Py_None)).ptr()));
    auto Point = mvx::array_t<double>(mvx::call(mvx::numpy().attr("empty"), mvx::make_tuple(rows, cols), "float64"));
    mvx::grid::points(lins.data(), static_cast<size_t>(lins.size()), static_cast<size_t>(Point.shape(1)),
                      mvx::data(Point), static_cast<size_t>(Point.shape(0)));
    return mvx::make_tuple(Point, rows);
}

MVX_MODULE(mklattice, m) {
    mvx::import_numpy(false);
    mvx::def(m, "mklattice", &mklattice, kDoc);
}
