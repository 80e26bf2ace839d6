// mkperm: a random permutation population, Lind distinct values of Lb..Ub per row.
#include <cmath>
#include <cstring>

#include "host/host.hpp"
#include "create/kernels/mkperm.hpp"

namespace py = pybind11;

// clang-format off
static const char* const kDoc =
    "mkperm : function - 创建一个排列编码种群染色体矩阵(Create permutation chromosomes)\n"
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

// Row k of a plain 2-D FieldDR read in place and compared with its first
// value as numpy's == compares elements of type Raw: by key(value), so that
// integers compare by their bytes (equal in either byte order), bools by
// their truth, floats as floats (NaN unequal, -0.0 equal to 0.0).  A row of
// stride 0 (a broadcast view) repeats its first value: nothing more is read.
template <typename Raw, typename Key>
static bool constant_row(const mvx::array& F, Py_ssize_t k, Key key) {
    const char* p = static_cast<const char*>(F.data()) + k * F.strides(0);
    const Py_ssize_t step = F.strides(1);
    Raw raw;
    std::memcpy(&raw, p, sizeof raw);
    const auto first = key(raw);
    if (step == 0) return first == first;
    // a value: one read and one comparison
    return mvx::polled_while(static_cast<size_t>(F.shape(1)), 1, mvx::interpreter_stop(), [=](size_t j) {
        Raw v;
        std::memcpy(&v, p + static_cast<Py_ssize_t>(j) * step, sizeof v);
        return key(v) == first;
    });
}

// numpy.all(F[k, :] == F[k, 0]), decided without a copy of the row: in place
// for a plain 2-D array of bools, integers, float32 or float64 (native) that
// has a row k and a column; otherwise through numpy, whose indexing raises
// for a missing row or column before anything is compared.  A row of stride
// 0 repeats one element: where numpy takes that element as a scalar, it is
// compared alone.
static bool row_constant(const py::object& FieldDR, int k) {
    py::object end = py::none();  // the end of the row compared: all of it, or its first element
    if (mvx::is_plain_ndarray(FieldDR)) {
        const auto F = mvx::as_array(FieldDR, "FieldDR");
        if (F.ndim() == 2 && k < F.shape(0) && F.shape(1) >= 1) {
            const auto same = [](auto v) { return v; };
            const mvx::dtype dt = F.dtype();
            const char kind = dt.kind();
            if (kind == 'b') return constant_row<uint8_t>(F, k, [](uint8_t v) { return v != 0; });
            if (kind == 'i' || kind == 'u') {
                switch (dt.itemsize()) {
                case 1: return constant_row<uint8_t>(F, k, same);
                case 2: return constant_row<uint16_t>(F, k, same);
                case 4: return constant_row<uint32_t>(F, k, same);
                case 8: return constant_row<uint64_t>(F, k, same);
                default: break;
                }
            }
            if (mvx::has_dtype<double>(F)) return constant_row<double>(F, k, same);
            if (mvx::has_dtype<float>(F)) return constant_row<float>(F, k, same);
            if (F.strides(1) == 0 && mvx::cast<int64_t>(mvx::call(mvx::numpy().attr("ndim"),
                                                                  py::object(FieldDR[mvx::make_tuple(k, 0)]))) == 0)
                end = py::int_(1);
        }
    }
    py::object row = FieldDR[mvx::make_tuple(k, py::slice(py::none(), end, py::none()))];
    py::object first = FieldDR[mvx::make_tuple(k, 0)];
    py::object eq = py::reinterpret_steal<py::object>(PyObject_RichCompare(row.ptr(), first.ptr(), Py_EQ));
    if (!eq) throw py::error_already_set();
    return py::bool_(mvx::call(mvx::numpy().attr("all"), eq));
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
    if (!row_constant(FieldDR, 0) || !row_constant(FieldDR, 1))
        mvx::fail("error in mkperm: Invalid syntax of FieldDR. (FieldDR的格式错误。)");
    py::object shape = FieldDR.attr("shape");
    const int mF = mvx::to_c_int(py::object(shape[py::int_(0)]));
    const int Lind = mvx::to_c_int(py::object(shape[py::int_(1)]));
    if (mF != 3)
        mvx::fail(
            "error in mkperm: FieldDR must be a matrix with 3 rows. (译码矩阵FieldDR必须是3行的Numpy ndarray类型矩阵。)");
    // Lind, the result's width, is the shape's: an ndarray whose own
    // dimensions say otherwise is refused
    if (!mvx::data_dims_are(FieldDR, shape))
        mvx::raise(PyExc_ValueError, "mkperm: the data of FieldDR do not match its shape");
    // A finite bound of a plain float64 FieldDR is read from its buffer; any
    // other goes through Python's integer conversion.
    auto bound = [&](int k) {
        if (mvx::is_plain_f64_matrix(FieldDR)) {
            const auto F = mvx::as_array(FieldDR, "FieldDR");
            double first;
            std::memcpy(&first, static_cast<const char*>(F.data()) + k * F.strides(0), sizeof first);
            if (std::isfinite(first)) return finite_to_c_int(first);
        }
        return mvx::to_c_int(mvx::exact_int(py::object(FieldDR[mvx::make_tuple(k, 0)])));
    };
    const int Lb = bound(0);
    const int Ub = bound(1);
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
    mvx::def(m, "mkperm", &mkperm, kDoc);
}
