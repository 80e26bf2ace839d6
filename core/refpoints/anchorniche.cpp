// anchorniche: reference-point niche selection of the critical level, and
// cos_simularity, the cosine matrix between the rows of two matrices.
#include <algorithm>
#include <cstring>

#include "common/matcore.hpp"
#include "host/host.hpp"
#include "host/minspace.hpp"
#include "refpoints/cosine.hpp"
#include "refpoints/kernels/anchorniche.hpp"

namespace py = pybind11;

// clang-format off
static const char* const kDoc =
    "anchorniche : function - 基于参考点的小生境选择(Niche-selection based on reference points)\n"
    "\n"
    "描述:\n"
    "    参照NSGA-III的参考点小生境保持方法进行选择: 选出临界层之前各层的全部个体,\n"
    "    以及临界层中与参考点关联的个体; 若有参考点没有任何个体与之关联,\n"
    "    则选出离它最近的临界层个体。\n"
    "    注意: 当个体数不大于needNum时不进行选择, 所有个体均视为被选中;\n"
    "    否则临界层及其前面各层的个体总数必须不小于needNum。\n"
    "\n"
    "语法:\n"
    "    chooseFlag = anchorniche(ObjV, levels, criLevel, needNum, refPoint)\n"
    "    chooseFlag = anchorniche(ObjV, levels, criLevel, needNum, refPoint, maxormins)\n"
    "    chooseFlag = anchorniche(ObjV, levels, criLevel, needNum, refPoint, maxormins, Parallel)\n"
    "\n"
    "输入参数:\n"
    "    ObjV      : array - 目标函数值矩阵, 每一行对应一个个体, 每一列对应一个目标。\n"
    "    levels    : array - 一维数组, 各个体所在的非支配层(从1开始), 未分层的个体为Inf。\n"
    "    criLevel  : int   - 临界层的层号(从1开始)。临界层是使得该层及其前面各层的个体总数\n"
    "                        首次不小于needNum的那一层。\n"
    "    needNum   : int   - 需要选择的个体数目。\n"
    "    refPoint  : array - 参考点矩阵, 每一行是一个参考点, 列数与ObjV相同,\n"
    "                        可由用户给出, 也可由mksimplex生成。\n"
    "    maxormins : array - (可选参数) 1表示对应目标最小化, -1表示最大化,\n"
    "                        例如array([1,1,-1,-1])。缺省或为None时全为1。\n"
    "    Parallel  : bool  - (可选参数) 缺省或为None时为False。\n"
    "\n"
    "输出参数:\n"
    "    chooseFlag : array - 一维bool数组, True表示对应个体被选中。\n"
    "\n"
    "注意:\n"
    "    1. 为了提高速度, 本函数不检查参数的合法性。\n"
    "    2. 在高维目标问题中, 受计算精度所限, 可能出现多个点与同一个参考点关联,\n"
    "       或到参考线的最小距离相等的情况; 此时取参考点编号最小者, 再取临界层中位置最前者。\n"
    "\n"
    "参考文献:\n"
    "    K. Deb and H. Jain, An evolutionary many-objective optimization algorithm using\n"
    "    reference-point-based nondominated sorting approach, part I, IEEE Transactions on\n"
    "    Evolutionary Computation, 2014, 18(4): 577-601.\n"
    "\n"
    MVX_DOC_VERSION;
// clang-format on

static const char* const kCosDoc = "cos_simularity: 计算两个矩阵各行向量之间的余弦相似度。";

static py::object cos_simularity(py::args args, py::kwargs kw) {
    return mvx::cosine::between("cos_simularity", args, kw, false);
}

static const char* const kCandErr =
    "error in anchorniche: The number of individuals which are in and below the critical level is less than the "
    "required number. (处于临界层及其前面各层的个体总数不能小于所需要选择的个体数目。)";

// refPoint as the core takes it: a float64 array of two dimensions with at
// least one row (levels a one-dimensional array), checked before the seed is
// drawn.
static mvx::array reference_points(const py::object& refPoint, const py::object& levels) {
    using mvx::raise;
    const mvx::array ref = mvx::own_view(refPoint, PyExc_TypeError,
                                         "error in anchorniche: refPoint must be a Numpy ndarray.");
    if (ref.ndim() != 2 || !mvx::has_dtype<double>(ref))
        raise(PyExc_ValueError, "error in anchorniche: refPoint must be a 2-D float64 Numpy ndarray.");
    if (ref.shape(0) < 1) raise(PyExc_ValueError, "error in anchorniche: refPoint must have at least one row.");
    if (mvx::own_view(levels, PyExc_TypeError, "error in anchorniche: levels must be a Numpy ndarray.").ndim() != 1)
        raise(PyExc_ValueError, "error in anchorniche: levels must be a 1-D Numpy ndarray.");
    return ref;
}

// The individuals by level: chooseFlag (level below criLevel), the critical
// level's rows and the candidates (level at most criLevel), in row order.
struct Levels {
    mvx::array_t<bool> chooseFlag;
    mvx::array_t<int32_t> critIdx;
    py::object candMask;
    long long N1;
    int N2;
};

static const char* const kLevelsErr =
    "error in anchorniche: levels compared with criLevel must give one bool per row of ObjV, and no entry both "
    "below and equal to criLevel.";

// levels (one entry per row of ObjV, checked first) compared with criLevel.
// What the comparisons give is checked before any count taken from it sizes
// a buffer: chooseFlag a bool vector of one entry per row, the critical rows
// rows of ObjV.
static Levels split_levels(const py::object& levels, int criLevel, Py_ssize_t N) {
    using mvx::raise;
    if (mvx::as_array(levels, "levels").shape(0) != N)
        raise(PyExc_IndexError, "error in anchorniche: levels must have one entry per row of ObjV.");
    const py::object& np = mvx::numpy();
    py::object cri = py::int_(criLevel);
    Levels l;
    py::object below = mvx::call(levels.attr("__lt__"), cri);
    if (below.ptr() == Py_NotImplemented) below = mvx::call(np.attr("less"), levels, cri);
    mvx::poll_interpreter();
    // the call marks its choices in it: an array of its own, whatever a
    // subclass's comparison handed back
    l.chooseFlag = mvx::own_view<mvx::array_t<bool>>(mvx::own_copy(mvx::Returned{std::move(below)}), PyExc_ValueError,
                                                     kLevelsErr);
    if (l.chooseFlag.ndim() != 1 || l.chooseFlag.shape(0) != N) raise(PyExc_ValueError, kLevelsErr);
    py::object is_crit = mvx::call(np.attr("equal"), levels, cri);
    mvx::poll_interpreter();
    py::object where = mvx::call(np.attr("where"), is_crit)[py::int_(0)];
    mvx::poll_interpreter();
    l.critIdx = mvx::own_copy<int32_t>(where);
    if (l.critIdx.ndim() != 1 || !(l.critIdx.flags() & mvx::array::c_style)) raise(PyExc_ValueError, kLevelsErr);
    if (!mvx::polled_while(static_cast<size_t>(l.critIdx.size()), 1, mvx::interpreter_stop(),
                           [crit = l.critIdx.data(), N](size_t k) { return crit[k] >= 0 && crit[k] < N; }))
        raise(PyExc_ValueError, kLevelsErr);
    l.N1 = py::int_(mvx::call(np.attr("sum"), l.chooseFlag));
    mvx::poll_interpreter();
    l.N2 = mvx::to_c_int(static_cast<Py_ssize_t>(l.critIdx.size()));
    l.candMask = mvx::call(np.attr("logical_or"), l.chooseFlag, is_crit);
    return l;
}

// The candidates translated by their ideal point and scaled by the reciprocal
// intercepts of the hyperplane through their extreme points, in place.  The
// determinant and the solve are numpy's, on the M x M matrix of extreme
// points: each numpy's one call (deaf to Ctrl-C until it ends).
static void normalise(mvx::array_t<double>& candObjV, int NC, int M, int mode) {
    using namespace mvx;
    const py::object& np = numpy();
    const StopCheck stop = interpreter_stop();
    double* cand = data(candObjV);
    std::vector<double> idealPoint = polled_fill(static_cast<size_t>(M), 0.0, stop);
    m_min_axis(cand, NC, M, 0, idealPoint.data(), mode, stop);
    m_sub_row(cand, idealPoint.data(), cand, NC, M, mode, stop);
    mvx::array_t<int32_t> extremeIdx(M);
    cal_extreme(cand, NC, M, data(extremeIdx), mode, stop);
    // candObjV[extremeIdx], its M rows copied between polls (an M x M matrix
    // of fresh memory); numpy's indexing decides an index out of range
    mvx::array_t<double> extremePts = empty<double>(M, M);
    {
        double* e = data(extremePts);
        const int32_t* ix = extremeIdx.data();
        const size_t m = static_cast<size_t>(M);
        const bool within = polled_while(m, m, stop, [=](size_t j) {
            if (ix[j] < 0 || ix[j] >= NC) return false;
            std::memcpy(e + j * m, cand + static_cast<size_t>(ix[j]) * m, m * sizeof(double));
            return true;
        });
        if (!within) extremePts = mvx::array_t<double>(candObjV[extremeIdx]);
    }
    mvx::array_t<double> interceptInv;
    if (static_cast<double>(py::float_(mvx::call(np.attr("linalg").attr("det"), extremePts))) == 0.0) {
        interceptInv = mvx::array_t<double>(M);
        cal_a(cand, data(interceptInv), NC, M, mode, stop);
    } else {
        poll_interpreter();
        interceptInv = mvx::array_t<double>(mvx::call(
            np.attr("ascontiguousarray"), mvx::call(mvx::call(np.attr("linalg").attr("solve"), extremePts,
                                                              mvx::call(np.attr("ones"), mvx::make_tuple(M, 1)))
                                                        .attr("reshape"),
                                                    M)));
        // read below as M doubles in a row
        (void)numpy_result(interceptInv, "numpy.linalg.solve", {M}, mvx::Use::read);
    }
    m_mul_row(cand, interceptInv.data(), cand, NC, M, mode, stop);
}

// Each candidate's nearest reference line (the largest |cos|) and its
// distance from it, in the candidates' row order.
struct Association {
    std::vector<int32_t> assocRef;
    std::vector<double> perpDist;
};

static Association associate(const py::dict& ns, const mvx::array_t<double>& candObjV, const py::object& refPoint,
                             int NR, const py::object& Parallel, int mode) {
    using namespace mvx;
    const int NC = to_c_int(static_cast<Py_ssize_t>(candObjV.shape(0)));
    const int M = to_c_int(static_cast<Py_ssize_t>(candObjV.shape(1)));
    // a function a host may replace: handed a view, so candObjV stays the call's own
    py::object cosM = mvx::call(module_global(ns, "cos_simularity"), mvx::plain_view(candObjV), refPoint, Parallel);
    static const char* const kCosErr =
        "error in anchorniche: cos_simularity must return a writeable C-contiguous float64 matrix of one row per "
        "candidate and one column per reference point.";
    {
        const mvx::array given = mvx::own_view(cosM, PyExc_ValueError, kCosErr);
        if (!mvx::has_dtype<double>(given) || given.ndim() != 2 || given.shape(0) != NC || given.shape(1) != NR ||
            !(given.flags() & mvx::array::c_style) || !given.writeable())
            raise(PyExc_ValueError, kCosErr);
        if (!readable_in_place(given)) cosM = c_array(given);  // an unaligned result: an aligned copy
    }
    // written in place below: the call's own (a replaced cos_simularity may
    // return an array held elsewhere)
    const mvx::dtype f64 = mvx::dtype::of<double>();
    mvx::array cm = numpy_result(cosM, "cos_simularity", {NC, NR}, mvx::Use::write, &f64);
    double* cosv = static_cast<double*>(cm.mutable_data());
    const StopCheck stop = interpreter_stop();
    do_one_minus_cos_square(cosv, NC, NR, mode, stop);
    const size_t n = static_cast<size_t>(NC);
    Association a{polled_fill<int32_t>(n, 0, stop), polled_fill(n, 0.0, stop)};
    m_argmin_axis(cosv, NC, NR, 1, a.assocRef.data(), mode, stop);  // int32 positions
    cal_d(candObjV.data(), cosv, a.assocRef.data(), a.perpDist.data(), NC, M, NR, mode, stop);
    return a;
}

// The niche choice among the critical level, its picks marked in chooseFlag:
// the association arranged earlier levels first, then the critical level,
// each in ascending row order.
static void choose_in_critical_level(Levels& l, const Association& a, int needNum, int NR, int32_t randDelta) {
    using namespace mvx;
    const StopCheck stop = interpreter_stop();
    const py::object picked =
        mvx::call(numpy().attr("ascontiguousarray"), py::object(l.chooseFlag[l.candMask]), "bool");
    mvx::array_t<bool> earlier = as_array<mvx::array_t<bool>>(numpy_result(picked, "numpy.ascontiguousarray",
                                                                           py::handle(), mvx::Use::read),
                                                              "numpy.ascontiguousarray's bool result");
    // the candidates of the earlier levels are the N1 marked in chooseFlag
    const size_t n = a.assocRef.size();
    if (earlier.ndim() != 1 || static_cast<size_t>(earlier.size()) != n) raise(PyExc_ValueError, kLevelsErr);
    const bool* early = earlier.data();
    long long marked = 0;
    marked = polled_fold_blocks(n, 1, stop, marked,
                                [early](long long& m, Block b) { m += std::count(early + b.lo, early + b.hi, true); });
    if (marked != l.N1) raise(PyExc_ValueError, kLevelsErr);
    std::vector<int32_t> arrRef = polled_fill<int32_t>(n, 0, stop);
    std::vector<double> arrDist = polled_fill(n, 0.0, stop);
    size_t e = 0, c = static_cast<size_t>(l.N1);
    polled_units(n, 1, stop, [&](size_t i) {
        const size_t to = early[i] ? e++ : c++;
        arrRef[to] = a.assocRef[i];
        arrDist[to] = a.perpDist[i];
    });
    // K <= N2: the candidates, N1 + N2 of them, are at least needNum
    const long long K = static_cast<long long>(needNum) - l.N1;
    std::vector<int32_t> critChoose = polled_fill<int32_t>(static_cast<size_t>(l.N2), 0, stop);
    if (!cal_Crichoose(critChoose.data(), static_cast<int>(K < 0 ? 0 : K), static_cast<int>(l.N1), l.N2, NR,
                       arrRef.data(), arrDist.data(), randDelta, stop))
        fail("error in anchorniche: the niche choice found no reference point left to serve.");
    char* flag = reinterpret_cast<char*>(l.chooseFlag.mutable_data());
    const auto strides = l.chooseFlag.strides(0);
    const Py_ssize_t rows = l.chooseFlag.shape(0);
    // a row tested again where it is written: Python code has run since the
    // rows were checked (numpy's functions, cos_simularity), and a row that
    // came from it may have changed
    polled_units(critChoose.size(), 1, stop, [&](size_t i) {
        if (critChoose[i] != 1) return;
        const Py_ssize_t row = l.critIdx.data()[i];
        if (row < 0 || row >= rows) raise(PyExc_ValueError, kLevelsErr);
        *reinterpret_cast<bool*>(flag + row * strides) = true;
    });
}

static py::object core(const py::dict& ns, const mvx::array_t<double>& ObjV, const py::object& levels, int criLevel,
                       int needNum, const py::object& refPoint, const py::object& Parallel) {
    using namespace mvx;
    const int mode = Parallel.ptr() == Py_True ? 1 : 0;
    const mvx::array ref = reference_points(refPoint, levels);
    const int32_t randDelta = rand_delta();
    Levels l = split_levels(levels, criLevel, ObjV.shape(0));
    mvx::poll_interpreter();
    py::object cand = mvx::call(numpy().attr("ascontiguousarray"), py::object(ObjV[l.candMask]));
    // normalise writes into it: a float64 matrix of ObjV's columns that the
    // call alone holds (its rows are held to the levels below)
    const mvx::dtype f64 = mvx::dtype::of<double>();
    (void)numpy_result(cand, "numpy.ascontiguousarray", {-1, ObjV.shape(1)}, mvx::Use::write, &f64);
    mvx::array_t<double> candObjV = as_array<mvx::array_t<double>>(cand, "the candidates' objectives");
    const int NR = to_c_int(static_cast<Py_ssize_t>(ref.shape(0)));
    const int M = to_c_int(static_cast<Py_ssize_t>(ObjV.shape(1)));
    const int NC = to_c_int(static_cast<Py_ssize_t>(candObjV.shape(0)));
    if (l.N1 < 0 || l.N1 + l.N2 != NC) raise(PyExc_ValueError, kLevelsErr);
    if (NC < needNum) fail(kCandErr);
    if (NC == 0) raise(PyExc_IndexError, "error in anchorniche: there are no candidates to select from.");
    normalise(candObjV, NC, M, mode);
    const Association a = associate(ns, candObjV, refPoint, NR, Parallel, mode);
    choose_in_critical_level(l, a, needNum, NR, randDelta);
    return std::move(l.chooseFlag);
}

static py::object anchorniche(const py::dict& ns, const py::args& args, const py::kwargs& kw) {
    using namespace mvx;
    auto a = bind("anchorniche", args, kw,
                  {req("ObjV"), req("levels"), req("criLevel"), req("needNum"), req("refPoint"), opt("maxormins"),
                   opt("Parallel", false)});
    const bool parallel = parallel_flag(
        a[6],
        "error in anchorniche: Parallel must be None, True or False. (传入参数Parallel必须是None,True或者False。)");
    const py::bool_ Parallel(parallel);
    const mvx::array obj = scaled_objv(
        a[0], a[5],
        "error in anchorniche: maxormins and ObjV disagree. (输入参数maxormins和ObjV不匹配，详见help()帮助文档。)",
        parallel);
    const py::object N = py::int_(obj.shape(0));
    // needNum as the number it stands for, read once (plain_real): the test and the count
    // take that value, whatever the object's own comparisons would answer
    const PlainReal given = plain_real(a[3]);
    const auto all = [&N] { return mvx::call(numpy().attr("arange"), N, mvx::arg("dtype") = mvx::dtype::of<int32_t>()); };
    if (compare(N, given.value, Py_LE)) return all();
    const int criLevel = to_c_int_number(a[2]);
    const int needNum = to_c_int_number(given.value);
    // an object that is no number is first read here, by its __int__: that value decides
    // again, whatever its comparison said
    if (given.unread && obj.shape(0) <= needNum) return all();
    if (!a[4].is_none() && !mvx::is_ndarray(a[4]))
        raise(PyExc_TypeError, "error in anchorniche: refPoint must be a Numpy ndarray.");
    return core(ns, mvx::array_t<double>(obj), a[1], criLevel, needNum, a[4], Parallel);
}

MVX_MODULE(anchorniche, m) {
    mvx::def(m, "anchorniche", &anchorniche, kDoc);
    mvx::def(m, "cos_simularity", &cos_simularity, kCosDoc);
}
