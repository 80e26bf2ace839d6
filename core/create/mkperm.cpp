// mkperm: a random permutation population, Lind distinct values of Lb..Ub per row.
#include <cmath>
#include <cstring>

#include "host/host.hpp"
#include "create/kernels/mkperm.hpp"

namespace py = pybind11;

// clang-format off
static const char* const kDoc =
    "mkperm : funtcion - 创建一个排列编码种群染色体矩阵(Create permutation chromosomes)\n"
    "\n"
    "描述: 创建一个排列编码的种群染色体矩阵, 每条染色体中的各个基因互不相同。\n"
    "\n"
    "语法:\n"
    "    Chrom = mkperm(Nind, FieldDR)\n"
    "    Chrom = mkperm(Nind, FieldDR, Parallel)\n"
    "\n"
    "输入参数:\n"
    "    Nind     - int, 种群个体数 (number of individuals)。\n"
    "    FieldDR  - 形如实值译码矩阵, 3行Lind列:\n"
    "               [Lb, Lb, ..., Lb;   % 第一行全为Lb\n"
    "                Ub, Ub, ..., Ub;   % 第二行全为Ub\n"
    "                1,  1,  ..., 1 ]   % 第三行全为1\n"
    "               表示每条染色体是从{Lb, Lb+1, ..., Ub}中选出的Lind个数的一个排列,\n"
    "               其中Ub - Lb + 1不能小于Lind。\n"
    "    Parallel - bool, 可选参数, 是否采用并行随机数方案, 缺省或为None时为False。\n"
    "\n"
    "输出参数:\n"
    "    Chrom    - 种群染色体矩阵(int32), 每一行对应一个个体, 每一列对应一个基因。\n"
    "\n"
    MVX_DOC_VERSION;
// clang-format on

// The largest range whose pool table the kernel takes (4 bytes a value).
static constexpr int64_t kMaxRange = 536870911;  // 2^29 - 1

// numpy.all(F[k, :] == F[k, 0])
static bool row_constant(const py::object& F, int k) {
    py::object row = F[mvx::make_tuple(k, py::slice(py::none(), py::none(), py::none()))];
    py::object first = F[mvx::make_tuple(k, 0)];
    py::object eq = py::reinterpret_steal<py::object>(PyObject_RichCompare(row.ptr(), first.ptr(), Py_EQ));
    if (!eq) throw py::error_already_set();
    return py::bool_(mvx::call(mvx::numpy().attr("all"), eq));
}

// The same test on row k of a plain float64 matrix, read in place (NaN is
// unequal), and its first value: a row of stride 0 (a broadcast view) is
// one value, so it is decided without reading the row.
static bool row_constant(const mvx::array& F, Py_ssize_t k, double& first) {
    const char* p = static_cast<const char*>(F.data()) + k * F.strides(0);
    const Py_ssize_t n = F.shape(1), step = F.strides(1);
    std::memcpy(&first, p, sizeof first);
    if (step == 0) return first == first;
    for (Py_ssize_t j = 0; j < n; ++j) {
        mvx::check_signals_at(static_cast<size_t>(j));
        double v;
        std::memcpy(&v, p + j * step, sizeof v);
        if (!(v == first)) return false;
    }
    return true;
}

// int(v) handed on as a signed 32-bit int, for a finite float v.
static int finite_to_c_int(double v) {
    if (!mvx::truncates_to_int32(v)) mvx::raise(PyExc_OverflowError, "value too large to convert to int");
    return static_cast<int>(v);
}

static py::object mkperm(py::args args, py::kwargs kw) {
    auto a = mvx::bind("mkperm", args, kw, {mvx::req("Nind"), mvx::req("FieldDR"), mvx::opt("Parallel", false)});
    const int Nind = mvx::to_c_int_number(a[0]);
    const py::object& FieldDR = a[1];
    if (Nind <= 0) mvx::fail("error in mkperm: Nind must be an integer > 0. (种群规模Nind必须为一个大于0的整数。)");
    // A plain float64 FieldDR with two rows and a column is read in place
    // (nothing is copied before its column count is checked); any other
    // object goes through numpy, indexing errors included.
    double row0 = 0.0, row1 = 0.0;  // the first values of its rows
    bool plain = mvx::is_plain_f64_matrix(FieldDR), constant = false;
    if (plain) {
        const auto F = mvx::array_view_of(FieldDR, "FieldDR");
        plain = F.shape(0) >= 2 && F.shape(1) >= 1;
        constant = plain && row_constant(F, 0, row0) && row_constant(F, 1, row1);
    }
    if (plain ? !constant : !row_constant(FieldDR, 0) || !row_constant(FieldDR, 1))
        mvx::fail("error in mkperm: Invalid syntax of FieldDR. (FieldDR的格式错误。)");
    py::object shape = FieldDR.attr("shape");
    const int mF = mvx::to_c_int(py::object(shape[py::int_(0)]));
    const int Lind = mvx::to_c_int(py::object(shape[py::int_(1)]));
    if (mF != 3)
        mvx::fail(
            "error in mkperm: FieldDR must be a matrix with 3 rows. (译码矩阵FieldDR必须是3行的Numpy ndarray类型矩阵。)");
    auto bound = [&](int k, double first) {
        if (plain && std::isfinite(first)) return finite_to_c_int(first);
        return mvx::to_c_int(mvx::exact_int(py::object(FieldDR[mvx::make_tuple(k, 0)])));
    };
    const int Lb = bound(0, row0);
    const int Ub = bound(1, row1);
    const int64_t N = static_cast<int64_t>(Ub) - Lb + 1;
    if (N < Lind)
        mvx::fail(
            "error in mkperm: Lind must be or smaller than Ub - Lb + 1 for permutation, see the help. "
            "(编码长度Lind必须不大于Ub - Lb + 1，详见help(mkperm)。)");
    const int parallel = mvx::parallel_flag(
        a[2], "error in mkperm: Parallel must be None, True or False. (传入参数Parallel必须是None,True或者False。)");
    if (N > kMaxRange)
        mvx::raise(PyExc_ValueError,
                   "error in mkperm: Ub - Lb + 1 must not exceed 536870911. (取值范围Ub - Lb + 1不能超过536870911。)");

    const int32_t randDelta = mvx::rand_delta();
    auto Chrom = mvx::empty<int32_t>(Nind, Lind);
    mvx::_mkperm(mvx::data(Chrom), Nind, Lind, Lb, Ub, randDelta, parallel, mvx::interpreter_stop());
    return std::move(Chrom);
}

MVX_MODULE(mkperm, m) {
    mvx::import_numpy();
    mvx::def(m, "mkperm", &mkperm, kDoc);
}
