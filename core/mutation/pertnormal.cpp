// pertnormal: Gaussian mutation of a real-and-integer population.
#include "host/host.hpp"
#include "host/realpop.hpp"
#include "host/riargs.hpp"
#include "host/vecarg.hpp"
#include "mutation/geneframe.hpp"
#include "mutation/kernels/pertnormal.hpp"
#include "mutation/ridoc.hpp"

namespace py = pybind11;

// clang-format off
static const char* const kDoc =
    "pertnormal : function - 高斯变异算子(Gaussian mutation)\n"
    "\n"
    "描述:\n"
    "    对实整数值编码的种群进行高斯变异: 每个基因以各自的变异概率发生变异, 变异后的值服从\n"
    "    以原值(或搜索域中心)为均值的正态分布。之后所有基因都按FixType修复回译码矩阵FieldDR\n"
    "    的边界之内, 离散变量对应的基因再四舍五入为整数(0.5向远离0的方向取整)。\n"
    "\n"
    "语法:\n"
    "    NewChrom = pertnormal(Encoding, OldChrom, FieldDR)\n"
    "    NewChrom = pertnormal(Encoding, OldChrom, FieldDR, Pm)\n"
    "    NewChrom = pertnormal(Encoding, OldChrom, FieldDR, Pm, Sigma3)\n"
    "    NewChrom = pertnormal(Encoding, OldChrom, FieldDR, Pm, Sigma3, Middle)\n"
    "    NewChrom = pertnormal(Encoding, OldChrom, FieldDR, Pm, Sigma3, Middle, FixType)\n"
    "    NewChrom = pertnormal(Encoding, OldChrom, FieldDR, Pm, Sigma3, Middle, FixType, Parallel)\n"
    "\n"
    "输入参数:\n"
    MVX_RI_DOC_INPUTS
    MVX_PM_DOC
    "    Sigma3   - 正态分布的3倍标准差, 缺省或为None时为False。可以是:\n"
    "               False: 标准差为(ub - lb) / 6, 即3倍标准差为搜索域宽度的一半;\n"
    "               True: 标准差为min(|ub - x|, |x - lb|) / 3, x为基因的原值;\n"
    "               float或int: 所有基因共用的3倍标准差, 不能小于0;\n"
    "               一维array: 每个基因各自的3倍标准差, 长度等于染色体长度, 元素不能小于0。\n"
    "               对离散变量, 给定的3倍标准差会先加上0.499999。\n"
    "    Middle   - bool, 为True时以搜索域的中心(lb + ub) / 2为均值, 否则以基因的原值为均值;\n"
    "               缺省或为None时为False。\n"
    MVX_RI_DOC_FIXTYPE
    MVX_PARALLEL_ROWS_DOC
    "\n"
    MVX_RI_DOC_OUTPUT
    "\n"
    "参考文献:\n"
    "    T. Back, H.-P. Schwefel. An Overview of Evolutionary Algorithms for Parameter Optimization.\n"
    "    Evolutionary Computation, 1993, 1(1): 1-23.\n"
    "\n"
    MVX_DOC_VERSION;
// clang-format on

static const mvx::VecRule<double> kPm = MVX_PM_RULE("pertnormal");

// One message shared by three of kSigma3's checks: going by the slot order of kDisI's messages in
// pertpower, these are a non-1-D array, an array whose length is not Lind, and an object of a type
// that is neither a number nor an array.
static const char* const kSigmaIllegal =
    "error in pertnormal: Sigma3 illegal. (输入参数Sigma3不合法，详见pertnormal帮助文档。)";
static const mvx::VecRule<double> kSigma3{
    "error in pertnormal: Sigma3 must not be smaller than 0 when it is a scalar. (当输入参数Sigma3是个标量时，它必须不小于0。)",
    kSigmaIllegal,
    kSigmaIllegal,
    "error in pertnormal: All elements of Sigma3 must not be smaller than 0 when it is a array. "
    "(当输入参数Sigma3是个Numpy ndarray一维数组时，它的所有元素必须不小于0。)",
    kSigmaIllegal,
    mvx::scalar_below_zero,
    mvx::_checkA,
    nullptr};

// The messages that around_opening uses for pertnormal's shared argument checks.
static const mvx::gene::AroundTexts kTexts = MVX_AROUND_TEXTS("pertnormal", "译码矩阵");

// Arguments are checked in this order: the shared ones, then Sigma3's form, then the working
// buffers, then Middle. Sigma3's form then decides which of the three kernels fills c.out.
static py::object pertnormal(py::args args, py::kwargs kw) {
    using namespace mvx;
    // Sigma3 and Middle default to False, FixType to 1 and Parallel to False. Pm has no default,
    // so an omitted Pm arrives as None.
    auto a = bind("pertnormal", args, kw,
                  {req("Encoding"), req("OldChrom"), req("FieldDR"), opt("Pm"), opt("Sigma3", false),
                   opt("Middle", false), opt("FixType", 1), opt("Parallel", false)});
    const py::object &OldChrom = a[1], &FieldDR = a[2];
    // Supplies the population shape, the Pm values (handed to the kernel as one buffer,
    // o.pm.data()), FixType and Parallel, all read from a with kTexts and kPm.
    const gene::AroundOpening o = gene::around_opening(a, kTexts, kPm);
    const int Lind = o.shape.Lind;
    // An explicit None behaves like the default False.
    const py::object Middle = a[5].is_none() ? py::object(py::bool_(false)) : a[5];
    // Replacing None with False here means a missing or None Sigma3 takes the bool form, never
    // vec_form.
    const py::object Sigma3 = a[4].is_none() ? py::object(py::bool_(false)) : a[4];
    // Only a bool takes the flag form; an int such as 0 is checked by vec_form as a scalar.
    const bool flag_form = is_bool(Sigma3);
    VecArg<double> sigma;
    // sigma is filled only in the non-bool case; in the bool case it stays default-constructed and
    // is never read.
    if (!flag_form) sigma = vec_form(Sigma3, {Lind}, kSigma3);

    // Built only after every argument check above has passed; c supplies x, lbs, ubs, varTypes,
    // out and randDelta to the kernels.
    gene::Call c = gene::call(OldChrom, FieldDR, o.shape, "pertnormal");
    // Middle counts as the int of Middle * 1 (a float truncates); an object
    // without one raises TypeError, after the seed draw.
    py::object times_one = py::reinterpret_steal<py::object>(PyNumber_Multiply(Middle.ptr(), py::int_(1).ptr()));
    // A null result from PyNumber_Multiply means Python has set an exception, which is rethrown
    // here. For example, True * 1 gives 1 and False * 1 gives 0.
    if (!times_one) throw py::error_already_set();
    const int middle = to_c_int_number(times_one);

    // The flag form passes 1 when Sigma3 is the True object and 0 when it is False. All three
    // kernels receive the same pm, middle, FixType, randDelta, Parallel and stop check.
    if (flag_form)
        _pertnormal_bool(c.x(), o.shape.Nind, Lind, c.lbs(), c.ubs(), c.varTypes(), c.out(), o.pm.data(),
                         Sigma3.ptr() == Py_True ? 1 : 0, middle, o.FixType, c.randDelta, o.Parallel,
                         interpreter_stop());
    else if (sigma.kind == VecArg<double>::Scalar)
        _pertnormal_scalar(c.x(), o.shape.Nind, Lind, c.lbs(), c.ubs(), c.varTypes(), sigma.scalar, c.out(),
                           o.pm.data(), middle, o.FixType, c.randDelta, o.Parallel, interpreter_stop());
    else
        _pertnormal_array(c.x(), o.shape.Nind, Lind, c.lbs(), c.ubs(), c.varTypes(), c.out(), o.pm.data(),
                          sigma.array.data(), middle, o.FixType, c.randDelta, o.Parallel, interpreter_stop());
    // Turns the kernel's output buffer into the returned NewChrom.
    return c.result("pertnormal");
}

// Builds the extension module that exposes the single function pertnormal.
MVX_MODULE(pertnormal, m) {
    // Registers pertnormal with kDoc as its help text.
    mvx::def(m, "pertnormal", &pertnormal, kDoc);
}
