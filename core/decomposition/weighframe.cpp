// Out-of-line bodies of decomposition/weighframe.hpp.
#include "decomposition/weighframe.hpp"

namespace mvx {
namespace weigh {

// Builds the message text once so that fail_in and the callers that pass a message into
// minimisation_space or parallel_flag word it the same way.
std::string message(const Frame& f, const char* text) { return std::string("error in ") + f.name + ": " + text; }

void fail_in(const Frame& f, const char* text) { fail(message(f, text).c_str()); }

// The threshold is halfway between the largest float and 2^128, and under round-to-nearest-even
// that halfway point already rounds up. A double at or past it gives infinity here rather than
// through the cast, which C++ leaves undefined out of float's range. For example, 3.5e38 gives
// HUGE_VALF. A NaN fails the comparison and is cast as it is.
float theta32(double t) {
    if (t >= 0x1.ffffffp127) return HUGE_VALF;
    return static_cast<float>(t);
}

// None comes only from an explicit None, since bind already defaults Theta to the int 5. bool
// passes the int check (True is 1).
float theta_value(const Frame& f, const py::object& given) {
    if (given.is_none()) return 5.0f;
    if (!PyFloat_Check(given.ptr()) && !PyLong_Check(given.ptr()))
        fail_in(f, "Theta must be a scalar. (Theta必须是一个标量。)");
    static const char* const kNotPositive = "Theta must be bigger than 0. (Theta必须是大于0。)";
    const py::object Theta = plain_number(given);  // the value it holds: its comparisons are not asked
    if (compare(Theta, 0, Py_LE)) fail_in(f, kNotPositive);
    const double t = PyFloat_AsDouble(Theta.ptr());
    // PyFloat_AsDouble signals failure as -1 with an exception set, e.g. an int too large for a
    // double; a true -1.0 has no error pending.
    if (t == -1.0 && PyErr_Occurred()) throw py::error_already_set();
    if (t <= 0) fail_in(f, kNotPositive);  // the value taken, whatever Theta's comparison said
    return theta32(t);
}

// With f.theta the list gains Theta at index 5, just before Parallel, so a.back() is Parallel in
// both lists.
py::object call(const Frame& f, const py::args& args, const py::kwargs& kw) {
    auto a = f.theta ? bind(f.name, args, kw,
                            {req("ObjV"), req("weights"), opt("idealPoint"), opt("CV"), opt("maxormins"),
                             opt("Theta", 5), opt("Parallel", false)})
                     : bind(f.name, args, kw,
                            {req("ObjV"), req("weights"), opt("idealPoint"), opt("CV"), opt("maxormins"),
                             opt("Parallel", false)});
    const py::object &ObjV = a[0], &weights = a[1], &idealPoint = a[2], &CV = a[3], &maxormins = a[4];
    const int mode = parallel_flag(
        a.back(),
        message(f, "Parallel must be None, True or False. (传入参数Parallel必须是None,True或者False。)").c_str());
    const float Theta = f.theta ? theta_value(f, a[5]) : 0.0f;

    if (!is_ndarray(ObjV, 2)) fail_in(f, "ObjV must be a Numpy ndarray. (ObjV必须是numpy的array类型矩阵。)");
    // Nind, like Lind, must fit the kernels' 32-bit int: taken from the shape
    // before ObjV is copied or converted.
    const mvx::array given_objv = as_array(ObjV, "ObjV");
    // Both dimensions are checked against int before c_array copies or converts ObjV, so an
    // oversized matrix is refused without a copy.
    const Py_ssize_t nind = given_objv.shape(0), lind = given_objv.shape(1);
    const int Lind = to_c_int(lind);
    (void)to_c_int(nind);
    const mvx::array obj = c_array<double>(ObjV);
    if (!is_ndarray(weights, 2)) fail_in(f, "weights must be a Numpy ndarray. (weights必须是numpy的array类型矩阵。)");
    const auto given = as_array(weights, "weights");
    // Example: ObjV 1x3 with weights 4x3 passes and yields four results; ObjV 5x3 needs weights
    // exactly 5x3.
    if (given.shape(1) != lind || (given.shape(0) != nind && nind != 1))
        fail_in(f, "weights and ObjV disagree. (weights和ObjV不匹配，详见help()帮助文档。)");
    const mvx::array W = c_array<double>(weights);
    const mvx::array work = minimisation_space(
        ObjV, obj, maxormins, CV,
        message(f, "maxormins and ObjV disagree. (输入参数maxormins和ObjV不匹配，详见help()帮助文档。)").c_str(),
        message(f, "CV and ObjV disagree. (违反约束程度矩阵的行数必须和目标函数值矩阵的行数相同。)").c_str(), mode);

    mvx::array z;
    if (idealPoint.is_none()) {
        // The default ideal point is the column minimum of the working matrix, after maxormins and
        // CV, so it lies in the same minimisation space.
        z = c_array<double>(mvx::call(numpy().attr("min"), work, mvx::arg("axis") = 0));
    } else {
        if (!is_ndarray(idealPoint, 1))
            fail_in(
                f,
                "idealPoint must be a 1-D Numpy ndarray. (输入参数idealPoint必须是一个numpy ndarray类型的一维数组。)");
        if (as_array(idealPoint, "idealPoint").shape(0) != lind)
            fail_in(f,
                    "The length of idealPoint must be equal to the column number of ObjV. "
                    "(输入参数idealPoint的长度必须等于ObjV的列数。)");
        z = c_array<double>(idealPoint);
    }

    // A one-row ObjV gives one result per weight row; otherwise one per individual.
    const Py_ssize_t k = nind == 1 ? W.shape(0) : nind;
    const int rows = to_c_int(k);
    // The shapes are checked again on the converted arrays the kernels will read as raw contiguous
    // doubles, since the given objects' shapes were what earlier checks read.
    if (W.ndim() != 2 || W.shape(0) != k || W.shape(1) != lind || z.size() != lind || work.ndim() != 2 ||
        work.shape(0) != nind || work.shape(1) != lind)
        raise(PyExc_ValueError, "the data of ObjV, weights or idealPoint do not match their shape");
    mvx::array_t<double> CombinObjV = empty<double>(k, 1);
    (nind == 1 ? f.one_row : f.rows)(static_cast<const double*>(work.data()), rows, Lind,
                                     static_cast<const double*>(W.data()), static_cast<const double*>(z.data()),
                                     data(CombinObjV), Theta, mode, interpreter_stop());
    return std::move(CombinObjV);
}

}  // namespace weigh
}  // namespace mvx
