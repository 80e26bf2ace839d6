// mkutopia: the ideal point of a population in the minimisation space, merged
// with the ideal point of earlier generations when one is given.
#include "decomposition/kernels/mkutopia.hpp"
#include "host/minspace.hpp"

namespace py = pybind11;

// clang-format off
static const char* const kDoc =
    "mkutopia : function - 计算理想点 (Create ideal points)\n"
    "\n"
    "描述:\n"
    "    计算多目标值空间的理想点(每个目标上种群所达到的最优值)。若给出旧的理想点old_idealPoint,\n"
    "    则逐个目标取旧理想点与新种群最优值中较优者, 以此更新并返回新的理想点。\n"
    "    给出maxormins时, 所得的理想点是统一为最小化之后的目标空间中的理想点(目标值越小越好)。\n"
    "\n"
    "语法:\n"
    "    idealPoint = mkutopia(ObjV)\n"
    "    idealPoint = mkutopia(ObjV, CV)\n"
    "    idealPoint = mkutopia(ObjV, CV, maxormins)\n"
    "    idealPoint = mkutopia(ObjV, CV, maxormins, old_idealPoint)\n"
    "    idealPoint = mkutopia(ObjV, CV, maxormins, old_idealPoint, reverse)\n"
    "\n"
    "输入参数:\n"
    MVX_MS_DOC_OBJV
    MVX_MS_DOC_CV
    MVX_MS_DOC_MAXORMINS
    "    old_idealPoint : array - (可选参数) 旧的理想点坐标(一维ndarray), 其长度不能小于ObjV的列数,\n"
    "        多出的元素不参与计算。它被视为已处于统一最小化的目标空间, 不乘以maxormins, 也不受惩罚。\n"
    "    reverse : bool - (可选参数) 为True时反转约定, 即目标值越大越好, 取每列的最大值。\n"
    "        缺省或为None时为False。\n"
    "\n"
    "输出参数:\n"
    "    idealPoint : array - 理想点的坐标(一维ndarray), 长度等于ObjV的列数。\n"
    "\n"
    MVX_MS_DOC_MOEAD_REFERENCE
    "\n"
    MVX_DOC_VERSION;
// clang-format on

static py::object column_best(const py::object& work, bool reverse) {
    // Reduces along axis 0, giving one value per objective column: the column minimum, or the
    // maximum when reverse is set.
    return mvx::call(mvx::numpy().attr(reverse ? "max" : "min"), work, mvx::arg("axis") = 0);
}

static py::object mkutopia(py::args args, py::kwargs kw) {
    auto a = mvx::bind("mkutopia", args, kw,
                       {mvx::req("ObjV"), mvx::opt("CV"), mvx::opt("maxormins"), mvx::opt("old_idealPoint"),
                        mvx::opt("reverse", false)});
    // References into the bound arguments, in bind order: ObjV, CV, maxormins, old_idealPoint.
    const py::object &ObjV = a[0], &CV = a[1], &maxormins = a[2], &old = a[3];
    // reverse is parsed by the same helper as Parallel, so it accepts None, True or False, and
    // None counts as False.
    const bool reverse = mvx::parallel_flag(
        a[4], "error in mkutopia: reverse must be None, True or False. (传入参数reverse必须是None,True或者False。)");
    // ObjV must be a 2-D ndarray before any conversion. CV and maxormins are checked later, inside
    // minimisation_space.
    if (!mvx::is_ndarray(ObjV, 2))
        mvx::fail("error in mkutopia: ObjV must be a Numpy ndarray. (ObjV必须是numpy的array类型矩阵。)");
    const mvx::array obj = mvx::c_array<double>(ObjV);
    // work is ObjV after maxormins and CV are applied, so smaller is better in every column unless
    // reverse is set.
    const mvx::array work = mvx::minimisation_space(
        ObjV, obj, maxormins, CV,
        "error in mkutopia: maxormins and ObjV disagree. (输入参数maxormins和ObjV不匹配，详见help()帮助文档。)",
        "error in mkutopia: CV and ObjV disagree. (违反约束程度矩阵的行数必须和目标函数值矩阵的行数相同。)", 0);
    // Without an earlier ideal point, the column best of work is the result.
    if (old.is_none()) return column_best(work, reverse);

    if (!mvx::is_ndarray(old, 1))
        mvx::fail(
            "error in mkutopia: old_idealPoint must be a 1-D Numpy ndarray. "
            "(输入参数old_idealPoint必须是一个Numpy ndarray类型的一维数组。)");
    const Py_ssize_t N = work.shape(0), M = work.shape(1);
    // old_idealPoint may be longer than M. The merge reads only its first M entries.
    if (mvx::as_array(old, "old_idealPoint").shape(0) < M)
        mvx::fail(
            "error in mkutopia: The length of old_idealPoint must not be smaller than the column number of "
            "ObjV. (输入参数old_idealPoint的长度不能小于ObjV的列数。)");
    // Each of the M entries comes from the merge. The earlier value stays unless the new one is
    // strictly better: previous 2 and candidate 1 give 1, or 2 when reversed. A NaN on either side
    // takes the candidate.
    mvx::array_t<double> idealPoint(M);
    // With one row, that row already is the best of each column, so the reduction is skipped and
    // work is passed as it stands.
    mvx::array zm = N != 1 ? mvx::array(mvx::c_array<double>(column_best(work, reverse))) : work;
    const mvx::array previous = mvx::c_array<double>(old);
    // Both buffers must hold at least M values, since the kernel reads M from each.
    if (zm.size() < M) mvx::raise(PyExc_ValueError, "the column reduction of ObjV does not match its shape");
    if (previous.size() < M) mvx::raise(PyExc_ValueError, "the data of old_idealPoint do not match its shape");
    (reverse ? mvx::_mkutopia_reverse : mvx::_mkutopia)(static_cast<const double*>(zm.data()), mvx::to_c_int(M),
                                                        static_cast<const double*>(previous.data()),
                                                        mvx::data(idealPoint), 0, mvx::interpreter_stop());
    // A 1-D float64 array of length M, the column count of ObjV.
    return std::move(idealPoint);
}

MVX_MODULE(mkutopia, m) {
    // Registers mkutopia with kDoc as its help text.
    mvx::def(m, "mkutopia", &mkutopia, kDoc);
}
