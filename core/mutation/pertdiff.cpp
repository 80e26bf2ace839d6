// pertdiff: differential-evolution mutation of a real-and-integer population.
#include <climits>
#include <cstdint>
#include <vector>

#include "common/polled.hpp"
#include "host/host.hpp"
#include "host/realpop.hpp"
#include "host/riargs.hpp"
#include "host/vecarg.hpp"
#include "mutation/kernels/pertdiff.hpp"
#include "mutation/ridoc.hpp"

namespace py = pybind11;

// clang-format off
static const char* const kDoc =
    "pertdiff : function - 差分变异(Mutation for Differential Evolution)\n"
    "\n"
    "描述:\n"
    "    对实整数值编码的种群进行差分进化的变异: 每个变异个体(或变异元素)由一个基向量\n"
    "    加上一个或两个经缩放的差分向量得到, 然后按FixType修复回译码矩阵FieldDR的边界之内,\n"
    "    离散变量对应的基因再四舍五入为整数(0.5向远离0的方向取整)。\n"
    "    三种变异公式:\n"
    "        一个缩放因子、一组差分向量:  V = Xr0 + F * (Xr1 - Xr2)\n"
    "        一个缩放因子、两组差分向量:  V = Xr0 + F * (Xr1 - Xr2) + F * (Xr3 - Xr4)\n"
    "        两个缩放因子、两组差分向量:  V = Xr0 + F1 * (Xr1 - Xr2) + F2 * (Xr3 - Xr4)\n"
    "    其中Xr0为基向量, Xr1 ~ Xr4为差分向量。每个向量可以随机从种群中选取(不放回地抽取,\n"
    "    抽完一轮后重新开始), 也可以由索引序列指定, 或直接由向量组成的矩阵给出。\n"
    "\n"
    "语法:\n"
    "    NewChrom = pertdiff(Encoding, OldChrom, FieldDR)\n"
    "    NewChrom = pertdiff(Encoding, OldChrom, FieldDR, XrList)\n"
    "    NewChrom = pertdiff(Encoding, OldChrom, FieldDR, XrList, F)\n"
    "    NewChrom = pertdiff(Encoding, OldChrom, FieldDR, XrList, F, FixType)\n"
    "    NewChrom = pertdiff(Encoding, OldChrom, FieldDR, XrList, F, FixType, Mask_N)\n"
    "    NewChrom = pertdiff(Encoding, OldChrom, FieldDR, XrList, F, FixType, Mask_N, Parallel)\n"
    "\n"
    "输入参数:\n"
    MVX_RI_DOC_INPUTS
    "    XrList   - list, 基向量和差分向量, 依次为[r0, r1, r2, r3, r4], 最多5个元素;\n"
    "               缺省或为None时相当于空列表。列表长度为0 ~ 3时使用一组差分向量,\n"
    "               长度为4或5时使用两组差分向量; 列表没有给出的位置相当于None。每个元素可以是:\n"
    "               None: 从种群中随机选取;\n"
    "               1维array: 索引序列, 第i个元素为第i个变异个体所用的OldChrom的行号;\n"
    "               2维array: 向量组成的矩阵(Xr0 ~ Xr4), 第i行为第i个变异个体所用的向量,\n"
    "               列数必须等于Lind。\n"
    "               索引序列的长度和矩阵的行数都必须等于变异个体数(见Mask_N)。\n"
    "               随机选取的向量互不相同, 直到种群中可选的行被抽完为止; 当变异个体数等于\n"
    "               种群个体数时, 第i个变异个体不会选到OldChrom的第i行(种群只有一行时除外)。\n"
    "    F        - 缩放因子, 缺省时为0.5。可以是:\n"
    "               float或int: 所有差分向量共用这个缩放因子;\n"
    "               list: [F1, F2], 分别作为两组差分向量的缩放因子, 其中一个为None时取另一个的值,\n"
    "               两个都为None时随机生成缩放因子;\n"
    "               None: 对每个变异个体(或变异元素)随机生成[0, 1)之间的缩放因子。\n"
    "               缩放因子不能小于0。\n"
    MVX_RI_DOC_FIXTYPE
    "               例如下界为0、上界为10时: 截断修复把12修复为10, 把-3修复为0; 循环修复把12修复为2,\n"
    "               把-3修复为7; 往复修复把12修复为8, 把22.5修复为7.5, 把-3修复为3。\n"
    "    Mask_N   - 变异个体数或变异掩码, 缺省或为None时为种群个体数Nind。可以是:\n"
    "               int: 正整数, 生成Mask_N个变异个体(可以多于或少于Nind);\n"
    "               2维bool类型array: 掩码矩阵, 列数必须等于Lind, 行数为变异个体数,\n"
    "               只计算为True的位置上的基因, 按行优先的顺序组成一维数组返回。\n"
    "               例如Mask_N = np.array([[True, True, False], [False, True, True]])时,\n"
    "               NewChrom依次为位置(0, 0), (0, 1), (1, 1), (1, 2)上的4个变异基因。\n"
    "    Parallel - bool, 随机数方案, 缺省或为None时为False; 为True时每个变异个体(掩码时每个\n"
    "               变异元素)的随机数只取决于随机种子和它的位置。\n"
    "\n"
    "输出参数:\n"
    "    NewChrom - array, 变异后的种群染色体矩阵, Mask_N为掩码时为一维数组。所有变量都是离散变量时\n"
    "               为int32类型, 否则为float64类型。\n"
    "\n"
    "参考文献:\n"
    "    R. Storn, K. Price. Differential Evolution - A Simple and Efficient Heuristic for Global\n"
    "    Optimization over Continuous Spaces. Journal of Global Optimization, 1997, 11(4): 341-359.\n"
    "\n"
    MVX_DOC_VERSION;
// clang-format on

// The messages of the entries r0 .. r4.
struct EntryMessages {
    const char* length;
    const char* element;
    const char* matrix;
    const char* data;
};

// clang-format off
#define MVX_INDEX_LENGTH(k)                                                                          \
    "error in pertdiff: The length of r" #k " must be equal to others. "                             \
    "(向量索引序列长度不一致，如果Mask_N为int，则传入的索引序列长度必须等于Mask_N。)"
#define MVX_DIFF_MATRIX(k)                                                                           \
    "error in pertdiff: The row number of Xr" #k                                                     \
    " must be equal to others, and its column number must be equal to Lind. "                        \
    "(差分向量组成的矩阵的列数必须等于OldChrom的列数，或矩阵行数不一致，"                           \
    "如果Mask_N为int，则传入的差分向量组成的矩阵的行数必须等于Mask_N。)"
#define MVX_DIFF_DATA(k)                                                                             \
    "error in pertdiff: Data error of the parameter r" #k "(or Xr" #k "). "                         \
    "(差分量索引r" #k "或差分向量矩阵Xr" #k "的数据格式不正确，详见help(pertdiff)帮助文档。)"
#define MVX_DIFF_ELEMENT(k) \
    "error in pertdiff: Some elements of r" #k " is illegal. (差分向量索引序列r" #k "的某些元素不合法。)"
// clang-format on

static const EntryMessages kEntry[5] = {
    {MVX_INDEX_LENGTH(0), "error in pertdiff: Some elements of r0 is illegal. (基向量索引序列r0的某些元素不合法。)",
     "error in pertdiff: The row number of Xr0 must be equal to others, and its column number must be equal to "
     "Lind. (基向量组成的矩阵的列数必须等于OldChrom的列数，或矩阵行数不一致，如果Mask_N为int，"
     "则传入的基向量组成的矩阵的行数必须等于Mask_N。)",
     "error in pertdiff: Data error of the parameter r0(or Xr0). "
     "(基向量索引r0或基向量矩阵Xr0的数据格式不正确，详见help(pertdiff)帮助文档。)"},
    {"error in pertdiff: r1 and OldChrom disagree. (差分向量索引序列r1的长度必须和种群规模相等。)", MVX_DIFF_ELEMENT(1),
     MVX_DIFF_MATRIX(1), MVX_DIFF_DATA(1)},
    {MVX_INDEX_LENGTH(2), MVX_DIFF_ELEMENT(2), MVX_DIFF_MATRIX(2), MVX_DIFF_DATA(2)},
    {MVX_INDEX_LENGTH(3), MVX_DIFF_ELEMENT(3), MVX_DIFF_MATRIX(3), MVX_DIFF_DATA(3)},
    {MVX_INDEX_LENGTH(4), MVX_DIFF_ELEMENT(4), MVX_DIFF_MATRIX(4), MVX_DIFF_DATA(4)},
};

// One entry of XrList as the kernels take it: None a random donor, a 1-D
// array an index vector of newNind rows of OldChrom (each v with
// -1 < v < Nind, so that it truncates to a row; NaN fails), a 2-D array a
// matrix of newNind x Lind vectors.  An index vector is checked and read
// from a copy of its own: Python code runs before the kernel takes its rows
// (a later entry's conversion, the seed draw), and the caller's array could
// hold other values by then.
struct EntryArg {
    mvx::array_t<double> data;  // a matrix, read in place
    int kind;
    std::vector<double> index;  // an index vector
    const double* values() const { return kind == mvx::pertdiff::kIndex ? index.data() : data.data(); }
};

// The kind an entry's dimensions give it (1 an index vector, 2 a matrix), or
// its message when they do not fit newNind rows of Lind.
static int entry_kind(const mvx::array& a, const EntryMessages& msg, int newNind, int Lind) {
    if (a.ndim() == 1) {
        if (a.shape(0) != newNind) mvx::fail(msg.length);
        return mvx::pertdiff::kIndex;
    }
    if (a.ndim() == 2) {
        if (a.shape(0) != newNind || a.shape(1) != Lind) mvx::fail(msg.matrix);
        return mvx::pertdiff::kMatrix;
    }
    mvx::fail(msg.data);
}

static EntryArg entry(py::handle r, const EntryMessages& msg, int newNind, int Nind, int Lind) {
    if (r.is_none()) return EntryArg{mvx::array_t<double>(py::ssize_t{1}), mvx::pertdiff::kRandom, {}};
    const mvx::array given = mvx::own_view(r, msg.data);
    // Its dimensions decide before anything copies it where the conversion to
    // float64 can neither fail nor warn (bool, integer and float elements), or
    // where it could not be held anyway (a dimension beyond 32 bits).
    const char k = given.dtype().kind();
    bool huge = false;
    for (Py_ssize_t d = 0; d < given.ndim(); ++d) huge = huge || given.shape(d) > mvx::kIntMax;
    const bool quiet = k == 'b' || k == 'i' || k == 'u' || (k == 'f' && given.dtype().itemsize() <= 8);
    if (huge || quiet) entry_kind(given, msg, newNind, Lind);
    mvx::array_t<double> a = mvx::c_array<double>(r, given);
    const int kind = entry_kind(a, msg, newNind, Lind);
    if (kind != mvx::pertdiff::kIndex) return EntryArg{std::move(a), kind, {}};
    std::vector<double> index;
    mvx::append_polled(index, a.data(), static_cast<size_t>(newNind));
    if (mvx::any_element(
            index.data(), index.size(), [Nind](double v) { return !(v > -1.0 && v < Nind); }, mvx::interpreter_stop()))
        mvx::fail(msg.element);
    return EntryArg{mvx::array_t<double>(), kind, std::move(index)};
}

// Mask_N: the result rows (None: Nind), or a mask with its row count.
struct Units {
    int newNind;
    py::object mask;  // C-contiguous bool matrix, or null
};

static Units result_units(const py::object& Mask_N, int Nind, int Lind) {
    using namespace mvx;
    if (is_int(Mask_N)) {
        static const char* const kNotPositive =
            "error in pertdiff: Mask_N must be bigger than 0 when it is a integer. (当传入参数Mask_N是int类型时，它必须是正整数。)";
        if (compare(Mask_N, 0, Py_LE)) fail(kNotPositive);
        (void)int_within(Mask_N, 1, LLONG_MAX, kNotPositive);  // the result rows as C reads them
        return Units{to_c_int(Mask_N), py::object()};
    }
    if (mvx::is_ndarray(Mask_N)) {
        const mvx::array m = mvx::as_array(Mask_N, "Mask_N");
        if (m.ndim() != 2)
            fail(
                "error in pertdiff: The dimension of Mask_N must be 2 when it is a Numpy ndarray. "
                "(当传入参数Mask_N是Numpy ndarray类型时，它必须是2维的。)");
        if (!mvx::has_dtype<bool>(m))
            fail(
                "error in pertdiff: The element of Mask_N must be True or False when Mask_N is a Numpy ndarray. "
                "(当传入参数Mask_N是Numpy ndarray类型时，它的元素必须是True或False。)");
        if (m.shape(1) != Lind)
            fail(
                "error in pertdiff: The column number of Mask_N must be equal to Lind when Mask_N is a Numpy ndarray. "
                "(当传入参数Mask_N是Numpy ndarray类型时，它的列数必须等于OldChrom的列数。)");
        return Units{to_c_int(m.shape(0)), c_array(m)};
    }
    if (!Mask_N.is_none()) fail("error in pertdiff: Mask_N type error. (传入参数Mask_N的类型错误，详见API文档。)");
    return Units{Nind, py::object()};
}

// The scale factors F1, F2; -1 asks the kernel for a random factor per unit.
struct Factors {
    double F1 = -1.0, F2 = -1.0;
};

static Factors scale_factors(const py::object& F) {
    using namespace mvx;
    Factors f;
    if (F.is_none()) return f;
    py::object f1 = F, f2 = F;
    if (PyList_Check(F.ptr())) {
        if (PyList_GET_SIZE(F.ptr()) < 2)
            fail(
                "error in pertdiff: F must contain two scale factors when it is a list. "
                "(当F是list时，它必须包含两个缩放因子。)");
        f1 = py::reinterpret_borrow<py::object>(PyList_GET_ITEM(F.ptr(), 0));
        f2 = py::reinterpret_borrow<py::object>(PyList_GET_ITEM(F.ptr(), 1));
        if (f1.is_none()) f1 = f2;
        if (f2.is_none()) f2 = f1;
        if (!f1.is_none() && !is_py_number(f1))
            fail("error in pertdiff: F1 must be a scalar. (变异缩放因子F1必须是一个标量。)");
        if (!f2.is_none() && !is_py_number(f2))
            fail("error in pertdiff: F2 must be a scalar. (变异缩放因子F2必须是一个标量。)");
    } else if (!is_py_number(F)) {
        fail("error in pertdiff: F must be a scalar or a list. (输入参数F必须是一个标量或者list列表。)");
    }
    if (f1.is_none()) return f;
    // the values the factors hold: their comparisons are not asked
    f1 = plain_number(f1);
    f2 = plain_number(f2);
    if (scalar_below_zero(f1) || scalar_below_zero(f2))
        fail("error in pertdiff: All the F must be a bigger than 0. (所有的缩放因子F必须大于0。)");
    f.F1 = py::float_(f1);
    f.F2 = py::float_(f2);
    return f;
}

// XrList (None: an empty list) as its 2 DN + 1 entries, DN being the number
// of difference pairs: 1 for at most three entries given, else 2.
static std::vector<EntryArg> entries(const py::object& arg, int newNind, int Nind, int Lind) {
    py::object XrList = arg.is_none() ? py::list() : arg;
    if (!PyList_Check(XrList.ptr())) mvx::fail("error in pertdiff: XrList must be a list. (XrList必须是list类型。)");
    const Py_ssize_t given = PyList_GET_SIZE(XrList.ptr());
    if (given > 5)
        mvx::fail(
            "error in pertdiff: The length of XrList must not be over than 5. (输入参数XrList所包含的元素个数必须不超过5个)");
    const int DN = given <= 3 ? 1 : 2;
    // The entries held before any is converted: a conversion runs Python code
    // (an element's __float__, an astype) that may change the list.
    std::vector<py::object> held(static_cast<size_t>(2 * DN + 1), py::none());
    for (Py_ssize_t k = 0; k < given; ++k)
        held[static_cast<size_t>(k)] = py::reinterpret_borrow<py::object>(PyList_GET_ITEM(XrList.ptr(), k));
    std::vector<EntryArg> r;
    for (size_t k = 0; k < held.size(); ++k) r.push_back(entry(held[k], kEntry[k], newNind, Nind, Lind));
    return r;
}

// The flat positions a mask selects, in row-major order.  A mask of more
// than one block of the polled loop is counted first, so that its positions
// are written into memory of their own size, with no reallocation copying
// them between two polls; a mask of one block is read once.
static std::vector<int64_t> selected(const py::object& mask) {
    const mvx::array m = mvx::as_array(mask, "Mask_N");
    const bool* b = static_cast<const bool*>(m.data());
    const size_t n = static_cast<size_t>(m.size());
    const mvx::StopCheck stop = mvx::interpreter_stop();
    std::vector<int64_t> idx;
    size_t count = 0;
    // a position: a read and a count
    mvx::polled_blocks(n, 1, stop, [&count, b, n](mvx::Block k) {
        if (k.hi - k.lo == n) return;
        for (size_t p = k.lo; p < k.hi; ++p) count += b[p] ? 1 : 0;
    });
    idx.reserve(count);
    // a position: a read, a test and maybe a value written
    mvx::polled_units(n, 2, stop, [&](size_t p) {
        if (b[p]) idx.push_back(static_cast<int64_t>(p));
    });
    return idx;
}

static py::object pertdiff(py::args args, py::kwargs kw) {
    using namespace mvx;
    auto a = bind("pertdiff", args, kw,
                  {req("Encoding"), req("OldChrom"), req("FieldDR"), opt("XrList"), opt("F", 0.5), opt("FixType", 1),
                   opt("Mask_N"), opt("Parallel", false)});
    const py::object &OldChrom = a[1], &FieldDR = a[2];
    if (compare(a[0], "RI", Py_NE)) fail("error in pertdiff: Encoding must be RI. (染色体编码必须是实整数值编码。)");
    if (!mvx::is_ndarray(FieldDR))
        fail(
            "error in pertdiff: FieldDR must be a Numpy ndarray in 'pertdiff'. (译码矩阵FieldDR必须是numpy的array类型。)");
    const bool Parallel = parallel_flag(
        a[7], "error in pertdiff: Parallel must be None, True or False. (传入参数Parallel必须是None,True或者False。)");
    const int FixType = fix_type(
        a[5], "error in pertdiff: FixType must be an integer that is 1, 2, 3 or 4. (传入参数FixType必须是1,2,3或4。)");
    const PopShape shape = pop_shape(OldChrom);
    const int Nind = shape.Nind, Lind = shape.Lind;
    const Units u = result_units(a[6], Nind, Lind);
    field_shape(
        FieldDR, Lind, "error in pertdiff: FieldDR must be a matrix with 3 rows. (译码矩阵FieldDR必须有3行。)",
        "error in pertdiff: FieldDR and OldChrom disagree. (译码矩阵FieldDR的列数必须等于旧种群染色体矩阵的列数。)");
    const Factors F = scale_factors(a[4]);
    const std::vector<EntryArg> r = entries(a[3], u.newNind, Nind, Lind);
    bool random = false;
    for (const EntryArg& e : r) random = random || e.kind == pertdiff::kRandom;
    const std::vector<int64_t> maskIdx = u.mask ? selected(u.mask) : std::vector<int64_t>();
    const size_t units = u.mask ? maskIdx.size() : static_cast<size_t>(u.newNind);
    if (Nind == 0 && random && units > 0)
        fail(
            "error in pertdiff: OldChrom must have at least one row when a vector is drawn at random. "
            "(当需要随机选取向量时，OldChrom必须至少有一行。)");

    mvx::array_t<double> chrom = c_array<double>(population_argument(OldChrom, shape, "pertdiff"));
    const int randDelta = rand_delta();
    FieldCopy f = field_rows(FieldDR, static_cast<size_t>(Lind), "pertdiff");
    mvx::array_t<double> NewChrom = u.mask ? mvx::array_t<double>(static_cast<py::ssize_t>(units))
                                           : empty<double>(u.newNind, Lind);
    pertdiff::Args k{
        chrom.data(),      Nind,           Lind,  f.lbs.data(), f.ubs.data(), f.varTypes.data(), F.F1,      F.F2,
        data(NewChrom),    maskIdx.data(), units, u.newNind,    {},           FixType,           randDelta, Parallel,
        interpreter_stop()};
    for (size_t e = 0; e < r.size(); ++e) k.r[e] = pertdiff::Entry{r[e].values(), r[e].kind};
    const bool two = r.size() == 5;
    if (u.mask) (two ? _pertdiff_2_mask : _pertdiff_1_mask)(k);
    else (two ? _pertdiff_2 : _pertdiff_1)(k);
    return ri_result(std::move(NewChrom), f.varTypes, "pertdiff");
}

MVX_MODULE(pertdiff, m) {
    mvx::def(m, "pertdiff", &pertdiff, kDoc);
}
