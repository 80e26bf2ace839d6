// pairmetric: the matrix of distances (or cosine similarities) between the
// rows of two matrices.
#include "host/host.hpp"
#include "refpoints/cosine.hpp"
#include "refpoints/kernels/pairmetric.hpp"

namespace py = pybind11;

// clang-format off
static const char* const kDoc =
    "pairmetric : function - 距离计算(Distance Calculation)\n"
    "\n"
    "描述:\n"
    "    计算两个矩阵的行与行之间的距离。\n"
    "\n"
    "语法:\n"
    "    dis = pairmetric(A, B)\n"
    "    dis = pairmetric(A, B, metric)\n"
    "    dis = pairmetric(A, B, metric, Parallel)\n"
    "\n"
    "输入参数:\n"
    "    A        - array, 矩阵A。\n"
    "    B        - array, 矩阵B。\n"
    "    metric   - str, 可选参数, 表示计算A与B之间的哪种距离, 缺省时为'euclidean'。\n"
    "               可取值为: 'euclidean', 'cityblock', 'cosine', 'cosine_similarity',\n"
    "               其中'cosine_similarity'表示计算A与B的余弦相似度。\n"
    "    Parallel - bool, 可选参数, 表示是否采用并行计算, 缺省或为None时为False。\n"
    "\n"
    "输出参数:\n"
    "    dis      - array, A的各行与B的各行之间的距离(或相似度)矩阵。\n"
    "\n"
    MVX_DOC_VERSION;
// clang-format on

// rows, cols = X.shape[0], X.shape[1]: AttributeError without a shape,
// IndexError for fewer than two entries, ValueError for more (only part of
// the buffer would be used).
static mvx::Shape2 rows_cols(py::handle X) {
    const mvx::Shape2 s = mvx::shape2(X, mvx::Read::index);
    if (s.ndim > 2)
        mvx::raisef(PyExc_ValueError, "pairmetric: A and B must be two-dimensional (got %zd dimensions)", s.ndim);
    return s;
}

// The metrics, in the order their names are compared.
enum Metric { kEuclidean, kCityBlock, kCosine, kCosineSimilarity };
static const char* const kMetrics[] = {"euclidean", "cityblock", "cosine", "cosine_similarity"};

// The C-contiguous, aligned float64 matrix the kernels read (the array itself
// when it is one already).
static mvx::array_t<double> float64_matrix(py::handle X, const char* name, py::ssize_t rows, py::ssize_t cols) {
    // Only numpy arrays get past this check. Lists and other array-likes are refused here,
    // although the shape step before accepts anything with a shape.
    if (!mvx::is_ndarray(X))
        mvx::raisef(PyExc_TypeError, "pairmetric: %s must be a numpy array, not '%.200s'", name,
                    Py_TYPE(X.ptr())->tp_name);
    py::object c = mvx::c_array(mvx::call(mvx::numpy().attr("ascontiguousarray"), X, "float64"));
    const auto a = mvx::as_array<mvx::array_t<double>>(c, name);
    // The row and column counts come from the shape attribute read earlier. The converted data
    // must agree with them, because the kernels are handed only the pointer and those int sizes.
    if (a.ndim() != 2 || a.shape(0) != rows || a.shape(1) != cols)
        mvx::raisef(PyExc_ValueError, "pairmetric: the data of %s do not match its shape", name);
    return a;
}

// Reads A, B, the metric and the Parallel flag. Both inputs are converted to float64 matrices,
// then one of two routes runs: a distance kernel for euclidean and cityblock, or unit rows and
// their product for the two cosine metrics.
static py::object pairmetric(py::args args, py::kwargs kw) {
    auto a = mvx::bind("pairmetric", args, kw,
                       {mvx::req("A"), mvx::req("B"), mvx::Param{"metric", py::str("euclidean")},
                        mvx::opt("Parallel", false)});
    const py::object &A = a[0], &B = a[1], &metric = a[2];
    const bool parallel = mvx::parallel_flag(
        a[3],
        "error in pairmetric: Parallel must be None, True or False. (传入参数Parallel必须是None,True或者False。)");
    // Mode 1 asks the kernels and the cosine helpers to run in parallel; mode 0 runs them
    // serially.
    const int mode = parallel ? 1 : 0;
    // This checks Python identity, not equal values. pairmetric(X, X) converts X once and uses the
    // self kernels, while pairmetric(X, X.copy()) takes the general route.
    const bool same = A.is(B);
    const mvx::Shape2 sa = rows_cols(A), sb = rows_cols(B);
    // Only the column counts must agree; A and B may have different numbers of rows.
    if (mvx::compare(sa.cols, sb.cols, Py_NE))
        mvx::fail("error in pairmetric: The column of A must be equal to that of B. (传入参数A和B的列数必须相等。)");
    // The names are tried in table order and the search stops at the first match, so 'cosine'
    // stops at 2 (kCosine). A metric that matches no name leaves 4.
    int metric_no = 0;
    while (metric_no < 4 && !mvx::compare(metric, kMetrics[metric_no], Py_EQ)) ++metric_no;
    if (metric_no == 4)
        mvx::fail(
            "error in pairmetric: The metric can only be euclidean, cityblock, cosine, or cosine_similarity. "
            "(metric允许的取值为：euclidean, cityblock, cosine, or cosine_similarity。)");
    const Metric kind = static_cast<Metric>(metric_no);
    // The kernels take int sizes, so every count is narrowed here, before any conversion or
    // allocation.
    const int row_a = mvx::to_c_int(sa.rows), col_a = mvx::to_c_int(sa.cols);
    const int row_b = mvx::to_c_int(sb.rows), col_b = mvx::to_c_int(sb.cols);
    mvx::array_t<double> Ad = float64_matrix(A, "A", row_a, col_a);
    // For the same object, Bd refers to Ad's matrix and B is not converted a second time.
    mvx::array_t<double> Bd = same ? Ad : float64_matrix(B, "B", row_b, col_b);

    if (kind == kEuclidean || kind == kCityBlock) {
        // The result has one row per row of A and one column per row of B. On the self route it is
        // row_a x row_a.
        mvx::array_t<double> C = mvx::empty<double>(row_a, row_b);
        const mvx::StopCheck stop = mvx::interpreter_stop();
        if (kind == kEuclidean) {
            if (same) mvx::_pairmetric_eu_self(Ad.data(), mvx::data(C), row_a, col_a, mode, stop);
            else mvx::_pairmetric_eu(Ad.data(), Bd.data(), mvx::data(C), row_a, row_b, col_a, mode, stop);
        } else {
            if (same) mvx::_pairmetric_ci_self(Ad.data(), mvx::data(C), row_a, col_a, mode, stop);
            else mvx::_pairmetric_ci(Ad.data(), Bd.data(), mvx::data(C), row_a, row_b, col_a, mode, stop);
        }
        return std::move(C);
    }
    // The dot product of two unit-length rows is their cosine similarity. Normalising first turns
    // the whole matrix into one product.
    const mvx::array_t<double> A_unit = mvx::cosine::unit_rows(Ad, {row_a, col_a}, mode);
    const mvx::array_t<double> B_unit = same ? A_unit : mvx::cosine::unit_rows(Bd, {row_b, col_b}, mode);
    mvx::array_t<double> C = mvx::cosine::dot_t(A_unit, B_unit);
    // For cosine_similarity the product itself is the answer. For 'cosine' it becomes a distance
    // below.
    if (kind == kCosineSimilarity) return std::move(C);
    // num_sub_matrix reads and writes C as a flat row-major block through its raw pointer. The
    // product's layout is checked before that happens.
    if (!(C.flags() & mvx::array::c_style) || C.ndim() != 2)
        mvx::raise(PyExc_ValueError, "pairmetric: the matrix product is not a C-contiguous matrix");
    const int rows = mvx::to_c_int(C.shape(0)), cols = mvx::to_c_int(C.shape(1));
    // Each similarity s is replaced in place by 1.0 minus s. A similarity of 0.8 becomes a
    // distance of 0.2, and rows pointing the same way give 0.
    mvx::num_sub_matrix(C.data(), mvx::data(C), rows, cols, mode, 1.0, mvx::interpreter_stop());
    return std::move(C);
}

// Registers pairmetric, with its documentation string, in the pairmetric module.
MVX_MODULE(pairmetric, m) {
    mvx::def(m, "pairmetric", &pairmetric, kDoc);
}
