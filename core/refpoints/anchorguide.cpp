// anchorguide: reference-vector-guided survivor selection, with its cosine
// functions cos_pairmetric and cos_simularity_self_and_modify_the_eye_elements.
#include <cfloat>
#include <cmath>
#include <vector>

#include "common/matcore.hpp"
#include "host/host.hpp"
#include "host/minspace.hpp"
#include "refpoints/cosine.hpp"
#include "refpoints/kernels/anchorguide.hpp"

namespace py = pybind11;

// clang-format off
static const char* const kDoc =
    "anchorguide : function - 参考点引导的选择(Reference points guide selection)\n"
    "\n"
    "描述:\n"
    "    实现参考文献中RVEA算法基于参考点(参考向量)引导的个体选择。\n"
    "    注意: 被选出的个体数往往少于参与选择的个体数。\n"
    "\n"
    "语法:\n"
    "    chooseFlag, Gamma = anchorguide(ObjV, refPoint, P_theta)\n"
    "    chooseFlag, Gamma = anchorguide(ObjV, refPoint, P_theta, CV)\n"
    "    chooseFlag, Gamma = anchorguide(ObjV, refPoint, P_theta, CV, Gamma)\n"
    "    chooseFlag, Gamma = anchorguide(ObjV, refPoint, P_theta, CV, Gamma, maxormins, Parallel)\n"
    "    chooseFlag, Gamma = anchorguide(ObjV, refPoint, P_theta, CV, Gamma, maxormins, Parallel)\n"
    "\n"
    "输入参数:\n"
    "    ObjV      : array - 目标函数值矩阵, 行数为参与选择的个体数。\n"
    "    refPoint  : array - 参考点矩阵, 列数必须与ObjV的列数相同。\n"
    "    P_theta   : float - 算法的过程参数, 等于 目标数 * (当前代数 / 最大进化代数) * 算法参数alpha。\n"
    "    CV        : array - (可选参数) 违反约束程度矩阵, 按参考文献的方法处理约束。\n"
    "                        注意: CV中的负数元素会被原地置为0。\n"
    "    Gamma     : array - (可选参数) 参考文献中的Gamma参数, 缺省或为None时重新计算。\n"
    "                        进化过程中参考点发生改变时必须重新计算; 参考点不变时可传入\n"
    "                        上一次返回的Gamma以免重复计算。\n"
    "    maxormins : array - (可选参数) 1表示对应目标最小化, -1表示最大化,\n"
    "                        例如array([1,1,-1,-1])。缺省或为None时全为1。\n"
    "    Parallel  : bool  - (可选参数) 缺省或为None时为False。\n"
    "\n"
    "输出参数:\n"
    "    chooseFlag : array - 一维bool数组, True表示对应个体被选中。\n"
    "    Gamma      : array - 同输入参数Gamma。\n"
    "\n"
    "参考文献:\n"
    "    R. Cheng, Y. Jin, M. Olhofer and B. Sendhoff, A reference vector guided evolutionary\n"
    "    algorithm for many-objective optimization, IEEE Transactions on Evolutionary\n"
    "    Computation, 2016, 20(5): 773-791.\n"
    "\n"
    MVX_DOC_VERSION;
// clang-format on

static const char* const kPairDoc = "cos_pairmetric: 计算余弦距离, 同时返回A的范数, 以免后续重复计算。";

static py::object cos_pairmetric(py::args args, py::kwargs kw) {
    return mvx::cosine::between("cos_pairmetric", args, kw, true);
}

static py::object cos_self(py::args args, py::kwargs kw) {
    using namespace mvx::cosine;
    auto v = mvx::bind("cos_simularity_self_and_modify_the_eye_elements", args, kw,
                       {mvx::req("A"), mvx::req("Parallel")});
    const py::object &A = v[0], &Parallel = v[1];
    const mvx::array a = working(A, "A");
    const Dims da = dims(a);
    auto A_unit = unit_rows(a, da, mode_of(Parallel));
    auto C = dot_t(A_unit, A_unit);
    mvx::modify_the_eye_elements(mvx::data(C), da.rows, mode_of(Parallel), mvx::interpreter_stop());
    return std::move(C);
}

// A module global by name at the moment of the call, then a builtin; NameError
// when neither holds it.
static py::object lookup(const py::dict& ns, const char* name) {
    if (PyObject* f = PyDict_GetItemString(ns.ptr(), name)) return py::reinterpret_borrow<py::object>(f);
    py::dict builtins = mvx::import("builtins").attr("__dict__");
    return mvx::module_global(builtins, name);
}

// A C-contiguous float64 numpy matrix of two dimensions, else ValueError; an
// unaligned one is read from an aligned copy.
static mvx::array_t<double> matrix(const py::object& o, const char* what) {
    if (!mvx::is_ndarray(o))
        mvx::raisef(PyExc_TypeError, "error in anchorguide: %s must be a Numpy ndarray.", what);
    const mvx::array a = mvx::as_array(o, what);
    if (a.ndim() != 2 || !mvx::has_dtype<double>(a) || !(a.flags() & mvx::array::c_style))
        mvx::raisef(PyExc_ValueError, "error in anchorguide: %s must be a 2-D C-contiguous float64 Numpy ndarray.",
                    what);
    return mvx::as_array<mvx::array_t<double>>(mvx::c_array(o), what);
}

// Gamma: computed from the reference vectors (the angle of each to its
// nearest neighbour) when not given, else the caller's, checked.  `value`
// is what the call returns, `read` what it reads: a view of it with fields
// of the call's own, taken before its checks.
struct Gammas {
    py::object value;
    mvx::array read;
};

static Gammas gamma_of(const py::dict& ns, const mvx::array_t<double>& refPoint, py::object Gamma,
                           const py::object& Parallel, int mode) {
    using namespace mvx;
    if (Gamma.is_none()) {
        const StopCheck stop = interpreter_stop();
        mvx::array_t<double> given = matrix(mvx::call(lookup(ns, "cos_simularity_self_and_modify_the_eye_elements"),
                                                      plain_view(refPoint), Parallel),
                                            "selfCos");
        // written below: the call's own (a replaced function may return an
        // array it keeps, the caller's refPoint itself), else a copy of it
        mvx::array_t<double> selfCos = as_array<mvx::array_t<double>>(own_copy(mvx::Returned{std::move(given)}),
                                                                      "selfCos");
        double* s = data(selfCos);
        bool ones = false;
        polled_units(static_cast<size_t>(selfCos.size()), 1, stop, [s, &ones](size_t k) {
            if (s[k] >= 1.0) {  // above 1 only by rounding: the same directions
                s[k] = 0.0;
                ones = true;
            }
        });
        if (ones)
            mvx::call(
                module_global(ns, "warnings").attr("warn"),
                "Warning in anchorguide: Some reference points are so close to the original point.(部分参考点过于接近坐标原点，此时将受到浮点精度限制的影响。)",
                py::handle(PyExc_RuntimeWarning));
        const int rows = to_c_int(static_cast<Py_ssize_t>(selfCos.shape(0)));
        Gamma = mvx::array_t<double>(rows);
        calGamma(s, rows, to_c_int(static_cast<Py_ssize_t>(selfCos.shape(1))),
                 static_cast<double*>(mvx::array(Gamma).mutable_data()), mode, stop);
    }
    if (!is_ndarray(Gamma)) raise(PyExc_TypeError, "error in anchorguide: Gamma must be a Numpy ndarray.");
    const mvx::array gamma = own_view(Gamma, PyExc_TypeError, "Gamma");
    if (gamma.ndim() != 1 || !mvx::has_dtype<double>(gamma) || !(gamma.flags() & mvx::array::c_style))
        raise(PyExc_ValueError, "error in anchorguide: Gamma must be a 1-D C-contiguous float64 Numpy ndarray.");
    if (gamma.shape(0) < refPoint.shape(0))
        raise(PyExc_ValueError, "error in anchorguide: Gamma must hold one entry per reference point.");
    return {Gamma, gamma};
}

// Each individual's total constraint violation, CV's negative entries set to
// 0 in place first; all 0 without CV.  A subclass's buffer is read and
// written as the plain ndarray's (plain_view): its own comparisons, indexing
// and sums decide nothing.
static std::vector<double> violation_sums(const py::object& given, int N) {
    using namespace mvx;
    const StopCheck stop = interpreter_stop();
    std::vector<double> cvSum = polled_fill(static_cast<size_t>(N), 0.0, stop);
    if (given.is_none()) return cvSum;
    if (!is_ndarray(given)) raise(PyExc_TypeError, "error in anchorguide: CV must be a Numpy ndarray.");
    const mvx::array cv = own_view(given, PyExc_TypeError, "CV");
    const py::object& CV = cv;
    if (cv.ndim() != 2 || !mvx::has_dtype<double>(cv))
        raise(PyExc_ValueError, "error in anchorguide: CV must be a 2-D float64 Numpy ndarray.");
    if (cv.shape(0) != N)
        fail("error in anchorguide: CV and ObjV disagree. (违反约束程度矩阵的行数必须和目标函数值矩阵的行数相同。)");
    const py::object& np = numpy();
    // CV[np.where(CV < 0)] = 0, then np.sum(CV, axis=1) into cvSum: a plain
    // array of many constraints rows at a time between polls (each row's
    // sum is numpy's whatever the rows around it), else at once
    const auto clamp_and_sum = [&](const py::object& part, size_t lo, size_t rows) {
        part[mvx::call(np.attr("where"), mvx::call(part.attr("__lt__"), 0))] = py::int_(0);
        mvx::array_t<double> sums = mvx::array_t<double>(
            mvx::call(np.attr("ascontiguousarray"), mvx::call(np.attr("sum"), part, mvx::arg("axis") = 1)));
        if (static_cast<size_t>(sums.size()) != rows || !readable_in_place(sums))
            raise(PyExc_ValueError, "error in anchorguide: the row sums of CV must be one value per row of ObjV.");
        polled_blocks(rows, 1, stop, [from = sums.data(), to = cvSum.data() + lo](Block b) {
            std::copy(from + b.lo, from + b.hi, to + b.lo);
        });
    };
    const size_t n = static_cast<size_t>(N), cols = static_cast<size_t>(cv.shape(1));
    if (!is_plain_ndarray(CV) || n * cols < (size_t(1) << 22)) {
        clamp_and_sum(CV, 0, n);
        return cvSum;
    }
    // a constraint: a comparison, a test, a sum (some steps)
    polled_blocks(n, 4 * cols, stop, [&](Block b) {
        clamp_and_sum(CV[py::slice(static_cast<Py_ssize_t>(b.lo), static_cast<Py_ssize_t>(b.hi), 1)], b.lo,
                      b.hi - b.lo);
    });
    return cvSum;
}

// cos_pairmetric of the objectives translated by their ideal point and the
// reference vectors: the cosine distances (N x K) and the translated norms.
struct Cosines {
    mvx::array_t<double> cosDist;
    mvx::array transNorm;
};

static Cosines cosines(const py::dict& ns, const mvx::array_t<double>& ObjV, const mvx::array_t<double>& refPoint,
                       const py::object& Parallel, int mode) {
    using namespace mvx;
    const int N = to_c_int(static_cast<Py_ssize_t>(ObjV.shape(0))),
              M = to_c_int(static_cast<Py_ssize_t>(ObjV.shape(1)));
    const StopCheck stop = interpreter_stop();
    std::vector<double> idealPoint = polled_fill(static_cast<size_t>(M), 0.0, stop);
    m_min_axis(ObjV.data(), N, M, 0, idealPoint.data(), mode, stop);
    auto transObjV = empty<double>(N, M);
    m_sub_row(ObjV.data(), idealPoint.data(), data(transObjV), N, M, mode, stop);

    // a function a host may replace: handed views, so the call's arrays stay its own
    py::tuple pair = mvx::call(lookup(ns, "cos_pairmetric"), transObjV, plain_view(refPoint), Parallel);
    if (pair.size() != 2) check_unpack(static_cast<Py_ssize_t>(pair.size()), 2);
    Cosines c{matrix(pair[0], "cosDist"), mvx::array()};
    if (c.cosDist.shape(0) != N || c.cosDist.shape(1) != refPoint.shape(0))
        raise(PyExc_ValueError,
              "error in anchorguide: cosDist must have one row per individual and one column per reference point.");
    c.transNorm = own_view(pair[1], PyExc_TypeError, "error in anchorguide: transNorm must be a Numpy ndarray.");
    if (!mvx::has_dtype<double>(c.transNorm) || !(c.transNorm.flags() & mvx::array::c_style) || c.transNorm.size() < N)
        raise(PyExc_ValueError,
              "error in anchorguide: transNorm must be C-contiguous float64 with one entry per individual.");
    c.transNorm = c_array(c.transNorm);
    return c;
}

// One survivor per reference vector that is some individual's nearest: the
// individuals grouped by it (the used vectors in ascending order) and
// cal_choose_flag's pick in each group.
static mvx::array_t<bool> survivors(const Cosines& c, const std::vector<double>& cvSum, const mvx::array& gamma,
                                    float P_theta, int mode) {
    using namespace mvx;
    const int N = to_c_int(static_cast<Py_ssize_t>(c.cosDist.shape(0)));
    const Py_ssize_t K = c.cosDist.shape(1);
    const int Kc = to_c_int(K);
    const size_t n = static_cast<size_t>(N), k = static_cast<size_t>(K);
    const StopCheck stop = interpreter_stop();
    std::vector<int> nearestRef = polled_fill(n, 0, stop);
    m_argmin_axis(c.cosDist.data(), N, Kc, 1, nearestRef.data(), mode, stop);
    const mvx::array aligned = c_array(gamma);  // the caller's buffer, read
    const double* g = static_cast<const double*>(aligned.data());
    std::vector<double> anglePenalty = polled_fill(static_cast<size_t>(gamma.shape(0)), 0.0, stop);
    polled_units(anglePenalty.size(), 4, stop,
                 [g, P_theta, a = anglePenalty.data()](size_t r) { a[r] = static_cast<double>(P_theta) / g[r]; });
    // usedRefs: the distinct references, ascending; groupIdx: each individual's position in it.
    std::vector<int32_t> position = polled_fill<int32_t>(k, -1, stop), usedRefs;
    std::vector<int32_t> groupIdx = polled_fill<int32_t>(n, 0, stop);
    polled_units(n, 1, stop, [&](size_t i) { position[static_cast<size_t>(nearestRef[i])] = 0; });
    polled_units(k, 1, stop, [&](size_t r) {
        if (position[r] == 0) {
            position[r] = static_cast<int32_t>(usedRefs.size());
            usedRefs.push_back(static_cast<int32_t>(r));
        }
    });
    polled_units(n, 1, stop, [&](size_t i) { groupIdx[i] = position[static_cast<size_t>(nearestRef[i])]; });
    std::vector<int32_t> flags = polled_fill<int32_t>(n, 0, stop);
    cal_choose_flag(flags.data(), N, static_cast<int>(usedRefs.size()), usedRefs.data(), groupIdx.data(),
                    static_cast<const double*>(c.transNorm.data()), cvSum.data(), c.cosDist.data(), Kc,
                    anglePenalty.data(), stop);
    mvx::array_t<bool> chooseFlag(N);
    polled_units(n, 1, stop, [&, out = data(chooseFlag)](size_t i) { out[i] = flags[i] == 1; });
    return chooseFlag;
}

static py::object core(const py::dict& ns, const py::object& ObjV_, const py::object& refPoint_, float P_theta,
                       const py::object& CV, const py::object& Gamma_, const py::object& Parallel) {
    using namespace mvx;
    const int mode = Parallel.ptr() == Py_True ? 1 : 0;
    const mvx::array_t<double> ObjV = matrix(ObjV_, "ObjV"), refPoint = matrix(refPoint_, "refPoint");
    const int N = to_c_int(static_cast<Py_ssize_t>(ObjV.shape(0)));
    (void)to_c_int(static_cast<Py_ssize_t>(ObjV.shape(1)));
    if (N < 1 || refPoint.shape(0) < 1)
        raise(PyExc_ValueError, "error in anchorguide: ObjV and refPoint must have at least one row.");
    const Gammas Gamma = gamma_of(ns, refPoint, Gamma_, Parallel, mode);
    const std::vector<double> cvSum = violation_sums(CV, N);
    const Cosines c = cosines(ns, ObjV, refPoint, Parallel, mode);
    return mvx::make_tuple(survivors(c, cvSum, Gamma.read, P_theta, mode), Gamma.value);
}

// float(P_theta) rounded to the nearest 32-bit float.
static float single(const py::object& P_theta) {
    const double v = py::float_(P_theta);
    if (std::isfinite(v) && std::fabs(v) > static_cast<double>(FLT_MAX)) {
        const float r = static_cast<float>(std::nextafter(static_cast<double>(FLT_MAX), v));
        return std::fabs(v) >= 0x1.ffffffp127 ? (v > 0 ? HUGE_VALF : -HUGE_VALF) : r;
    }
    return static_cast<float>(v);
}

static py::object anchorguide(const py::dict& ns, const py::args& args, const py::kwargs& kw) {
    using namespace mvx;
    auto a = bind("anchorguide", args, kw,
                  {req("ObjV"), req("refPoint"), req("P_theta"), opt("CV"), opt("Gamma"), opt("maxormins"),
                   opt("Parallel", false)});
    const bool parallel = parallel_flag(
        a[6],
        "error in anchorguide: Parallel must be None, True or False. (传入参数Parallel必须是None,True或者False。)");
    const py::bool_ Parallel(parallel);
    const mvx::array obj = scaled_objv(
        a[0], a[5],
        "error in anchorguide: maxormins and ObjV disagree. (输入参数maxormins和ObjV不匹配，详见help()帮助文档。)",
        parallel);
    // a view of more rows or columns than a 32-bit count holds is refused
    // before astype copies it
    if (mvx::is_ndarray(a[1])) c_int_dims(as_array(a[1], "refPoint"));
    py::object refPoint = mvx::own_copy<double>(a[1]);
    const float P_theta = single(a[2]);
    return core(ns, obj, refPoint, P_theta, a[3], a[4], Parallel);
}

MVX_MODULE(anchorguide, m) {
    m.attr("warnings") = mvx::import("warnings");
    mvx::def(m, "anchorguide", &anchorguide, kDoc);
    mvx::def(m, "cos_pairmetric", &cos_pairmetric, kPairDoc);
    mvx::def(m, "cos_simularity_self_and_modify_the_eye_elements", &cos_self, "");
}
