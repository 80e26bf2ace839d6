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

// numpy's own MemoryError for a float64 array of this shape (the class and
// the text numpy raises when it cannot allocate one), for a size numpy
// cannot even address: its empty would raise ValueError there.
[[noreturn]] static void cannot_allocate(const py::object& shape) {
    for (const char* where : {"numpy._core._exceptions", "numpy.core._exceptions"}) {
        py::object mod = py::reinterpret_steal<py::object>(PyImport_ImportModule(where));
        PyErr_Clear();
        if (!mod || !py::hasattr(mod, "_ArrayMemoryError")) continue;
        py::object err = mvx::call(mod.attr("_ArrayMemoryError"), shape, mvx::dtype::of<double>());
        PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(err.ptr())), err.ptr());
        throw py::error_already_set();
    }
    mvx::raise(PyExc_MemoryError, "mklattice: the grid is larger than any array this machine can address");
}

// The result: numpy's empty((rows, cols), float64), so a grid that cannot be
// held raises numpy's MemoryError at once, before anything else is made.
// rows and cols are exact ints; their product is taken exactly.
static mvx::array_t<double> grid_matrix(const py::object& rows, const py::object& cols) {
    const py::object shape = mvx::make_tuple(rows, cols);
    const py::object values = mvx::owned(PyNumber_Multiply(rows.ptr(), cols.ptr()));
    const py::object bytes = mvx::owned(PyNumber_Multiply(values.ptr(), py::int_(sizeof(double)).ptr()));
    if (mvx::compare(bytes, py::int_(PY_SSIZE_T_MAX), Py_GT)) cannot_allocate(shape);
    const py::object a = mvx::call(mvx::numpy().attr("empty"), shape, "float64");
    const mvx::dtype f64 = mvx::dtype::of<double>();
    (void)mvx::numpy_result(a, "numpy.empty", {mvx::cast<Py_ssize_t>(rows), mvx::cast<Py_ssize_t>(cols)},
                            mvx::Use::write, &f64);
    return mvx::as_array<mvx::array_t<double>>(a, "Point");
}

static py::object mklattice(py::args args, py::kwargs kw) {
    auto a = mvx::bind("mklattice", args, kw, {mvx::req("Dim"), mvx::req("NUM")});
    // the values they hold: a subclass's arithmetic does not decide n while its index decides the columns
    const py::object Dim = mvx::plain_number(a[0]), NUM = mvx::plain_number(a[1]);
    // n = int(NUM ** (1 / Dim))
    py::object inv = mvx::owned(PyNumber_TrueDivide(py::int_(1).ptr(), Dim.ptr()));
    py::object root = mvx::owned(PyNumber_Power(NUM.ptr(), inv.ptr(), Py_None));
    py::object n = mvx::owned(PyNumber_Long(root.ptr()));
    if (mvx::compare(n, 2, Py_LT))
        mvx::fail(
            "error in mklattice: The NUM is too small to build a grid. "
            "(期望得到的点集大小NUM太小以至于无法生成一个完整的网格点集。)");
    // Dim as range() takes it (a float raises TypeError here); the grid size
    // is the exact integer n ** Dim.
    // (an exact int: Python 3.9's index of True is True, which numpy 1.x
    // refuses in a shape)
    py::object dim = mvx::exact_int(mvx::owned(PyNumber_Index(Dim.ptr())));
    const py::object rows = mvx::owned(PyNumber_Long(mvx::owned(PyNumber_Power(n.ptr(), dim.ptr(), Py_None)).ptr()));
    if (mvx::compare(dim, 1, Py_LT)) {
        // no axes, no points; numpy's linspace of n values still refuses an n
        // it cannot make
        (void)mvx::call(mvx::numpy().attr("linspace"), 0, 1, n);
        return mvx::make_tuple(grid_matrix(rows, py::int_(0)), rows);
    }
    auto Point = grid_matrix(rows, dim);
    // every count fits a size_t now: n <= rows, Dim <= the columns
    mvx::grid::points(PyLong_AsSize_t(n.ptr()), static_cast<size_t>(Point.shape(1)), mvx::data(Point),
                      static_cast<size_t>(Point.shape(0)), mvx::interpreter_stop());
    return mvx::make_tuple(Point, rows);
}

MVX_MODULE(mklattice, m) {
    mvx::def(m, "mklattice", &mklattice, kDoc);
}
