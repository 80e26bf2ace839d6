// pertbreed: Breeder-GA mutation of a real-and-integer population.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

#include "common/int32.hpp"
#include "common/polled.hpp"
#include "host/host.hpp"
#include "host/realpop.hpp"
#include "host/riargs.hpp"
#include "host/vecarg.hpp"
#include "host/version.hpp"
#include "mutation/geneframe.hpp"
#include "mutation/kernels/pertbreed.hpp"
#include "mutation/ridoc.hpp"

namespace py = pybind11;

// clang-format off
static const char* const kDoc =
    "pertbreed : function - 育种遗传算法的变异算子(Mutation of Breeder Genetic Algorithm)\n"
    "\n"
    "描述:\n"
    "    对实整数值编码的种群进行育种遗传算法(BGA)的变异: 每个基因以各自的变异概率发生变异,\n"
    "    变异时向上或向下移动一步, 步长为该变量的范围乘以压缩率MutShrink, 再乘以若干个梯度项\n"
    "    1, 1/2, 1/4, ..., 0.5^(Gradient - 1)中随机选中的项之和。压缩率越小、梯度数越多,\n"
    "    步长越小, 搜索越偏向局部。之后所有基因都按FixType修复回边界之内, 离散变量对应的基因\n"
    "    再四舍五入为整数(0.5向远离0的方向取整)。\n"
    "    本函数不检查FieldDR中的边界是否合法, 建议用mkdesc生成FieldDR。\n"
    "\n"
    "语法:\n"
    "    NewChrom = pertbreed(Encoding, OldChrom, FieldDR)\n"
    "    NewChrom = pertbreed(Encoding, OldChrom, FieldDR, Pm)\n"
    "    NewChrom = pertbreed(Encoding, OldChrom, FieldDR, Pm, MutShrink)\n"
    "    NewChrom = pertbreed(Encoding, OldChrom, FieldDR, Pm, MutShrink, Gradient)\n"
    "    NewChrom = pertbreed(Encoding, OldChrom, FieldDR, Pm, MutShrink, Gradient, FixType)\n"
    "    NewChrom = pertbreed(Encoding, OldChrom, FieldDR, Pm, MutShrink, Gradient, FixType, Parallel)\n"
    "\n"
    "输入参数:\n"
    MVX_RI_DOC_INPUTS
    MVX_PM_DOC
    "    MutShrink- 压缩率, 缺省或为None时为0.5。可以是float或int(所有基因共用), 也可以是长度\n"
    "               等于染色体长度的一维array, 取值都必须在[0, 1]之间。\n"
    "    Gradient - 梯度数, 缺省或为None时为20。可以是不小于0的int(所有基因共用), 也可以是长度\n"
    "               等于染色体长度的一维array, 其元素必须不小于1。例如Gradient为4时梯度项为\n"
    "               1, 0.5, 0.25, 0.125, 变异步长为其中被选中的1 ~ 4项之和乘以该变量的范围与\n"
    "               压缩率之积(一项也没选中时取最小的一项; Gradient为0时步长为该积的2倍)。\n"
    MVX_RI_DOC_FIXTYPE
    "               修复时用变量的范围与压缩率之积代替范围。例如下界为0、上界为2、压缩率为1时:\n"
    "               截断修复把3.1修复为2, 把-3.1修复为0; 循环修复把3.1修复为1.1, 把-3.1修复为0.9;\n"
    "               往复修复把3.1修复为0.9, 把-3.1修复为1.1; 随机修复在[0, 2)内随机取值。\n"
    MVX_PARALLEL_ROWS_DOC
    "\n"
    MVX_RI_DOC_OUTPUT
    "\n"
    "参考文献:\n"
    "    H. Muhlenbein, D. Schlierkamp-Voosen. Predictive Models for the Breeder Genetic Algorithm\n"
    "    I. Continuous Parameter Optimization. Evolutionary Computation, 1993, 1(1): 25-49.\n"
    "\n" MVX_DOC_VERSION;
// clang-format on

static const mvx::VecRule<double> kPm = MVX_PM_RULE("pertbreed");

// MutShrink's rule: a single number must lie in [0, 1] (scalar_outside_unit), an array is checked
// by pert::_checkP, and the final lambda gives 0.5 for any index.
static const mvx::VecRule<double> kMutShrink{
    "error in pertbreed: MutShrink must be in [0, 1]. (当输入参数MutShrink为一个数时，它必须在[0, 1]之间。)",
    "error in pertbreed: MutShrink must be a vector if MutShrink is an Numpy ndarray. "
    "(当MutShrink是Numpy ndarray类型时，MutShrink必须是一个一维数组。)",
    "error in pertbreed: MutShrink must be a vector which length is equal the length of chromosome. "
    "(当MutShrink是Numpy ndarray一维数组时，长度必须等于染色体长度。)",
    "error in pertbreed: Every element of MutShrink must be or bigger than 0 if MutShrink is an array. "
    "(当输入参数MutShrink是一个Numpy ndarray一维数组时，它的各个元素必须在[0, 1]之间。)",
    "error in pertbreed: The type of MutShrink must be int, float or Numpy ndarray. "
    "(输入参数MutShrink必须是float, int或者Numpy ndarray类型。)",
    mvx::scalar_outside_unit,
    mvx::pert::_checkP,
    [](Py_ssize_t) { return 0.5; }};

// Shared by the scalar path and the array path, so a count above 2147483647 gets the same message
// either way.
static const char* const kGradientTooBig =
    "error in pertbreed: Gradient must not be bigger than 2147483647. (输入参数Gradient不能大于2147483647。)";
static const char* const kGradientElement =
    "error in pertbreed: Every element of Gradient must be or bigger than 0 if Gradient is an array. "
    "(当输入参数Gradient是一个Numpy ndarray一维数组时，它的各个元素必须不小于0。)";

// The Gradient vector: None is 20 for every gene, a Python int (bools
// count) of at least 0 every gene's, a 1-D array of Lind entries each at
// least 1 as int32.  A count beyond the int32 range is refused before the
// conversion, so none wraps; a NaN entry counts as below 1.  The counts are
// the call's own copy, checked there: an int32 array's conversion is the
// caller's array itself, which Python code may write at any poll before or
// in the kernel, and each count is a number of draws the kernel takes.
static std::vector<int32_t> gradient_vector(py::handle arg, int Lind) {
    // The count every gene gets when Gradient is None.
    int32_t every = 20;
    if (mvx::is_int(arg)) {
        static const char* const kGradientNegative =
            "error in pertbreed: Gradient must be or bigger than 0. (当输入参数Gradient为一个数时，它必须不小于0。)";
        // These comparisons run on the Python int itself, so a value far outside any C range is
        // refused before it is converted.
        if (mvx::compare(arg, 0, Py_LT)) mvx::fail(kGradientNegative);
        if (mvx::compare(arg, mvx::kIntMax, Py_GT)) mvx::fail(kGradientTooBig);
        // the count of steps as C reads it
        (void)mvx::int_within(arg, 0, LLONG_MAX, kGradientNegative);
        // Conversion within [LLONG_MIN, kIntMax]: the checks above have already placed the value
        // in 0..kIntMax, so the cast to int32 keeps it unchanged.
        every = static_cast<int32_t>(mvx::int_within(arg, LLONG_MIN, mvx::kIntMax, kGradientTooBig));
    } else if (mvx::is_ndarray(arg)) {
        const mvx::array a = mvx::own_view(arg, "Gradient");  // read twice, polls apart: fields of its own
        if (a.ndim() != 1)
            mvx::fail(
                "error in pertbreed: Gradient must be a vector if Gradient is an Numpy ndarray. "
                "(当Gradient是Numpy ndarray类型时，Gradient必须是一个一维数组。)");
        // The length must equal Lind, so that gene j reads entry j.
        if (a.shape(0) != Lind)
            mvx::fail(
                "error in pertbreed: Gradient must be a vector which length is equal the length of chromosome. "
                "(当Gradient是Numpy ndarray一维数组时，长度必须等于染色体长度。)");
        // The entries are first read as double, so the range checks see them before any int32
        // conversion. The too-big test runs first, so an entry such as 3e9 gets that message
        // rather than the element message.
        mvx::array_t<double> values = mvx::c_array<double>(arg, a);
        const size_t n = static_cast<size_t>(Lind);
        const mvx::StopCheck stop = mvx::interpreter_stop();
        if (mvx::any_element(values.data(), n, [](double v) { return v > mvx::kIntMax; }, stop))
            mvx::fail(kGradientTooBig);
        if (mvx::any_element(values.data(), n, [](double v) { return !mvx::truncates_to_int32(v); }, stop))
            mvx::fail(kGradientElement);
        std::vector<int32_t> G;
        // The int32 conversion is copied into G, and _checkG looks only at that copy; a true
        // result rejects the array with the element message.
        mvx::append_polled(G, mvx::c_array<int32_t>(arg, a).data(), n);
        if (mvx::_checkG(G.data(), n, stop)) mvx::fail(kGradientElement);
        return G;
    } else if (!arg.is_none()) {
        // A float, a list or any other type is refused; only int, ndarray and None are accepted.
        mvx::fail(
            "error in pertbreed: The type of Gradient must be int or Numpy ndarray. "
            "(输入参数Gradient必须是int或者Numpy ndarray类型。)");
    }
    // None or a scalar gives a vector of Lind copies of every, filled while polling for a stop.
    return mvx::polled_fill<int32_t>(static_cast<size_t>(Lind), every, mvx::interpreter_stop());
}

static py::object pertbreed(py::args args, py::kwargs kw) {
    using namespace mvx;
    // Binding order: a[5] is Gradient and a[6] is FixType. The defaults are MutShrink 0.5,
    // Gradient 20, FixType 1 and Parallel false.
    auto a = bind("pertbreed", args, kw,
                  {req("Encoding"), req("OldChrom"), req("FieldDR"), opt("Pm"), opt("MutShrink", 0.5),
                   opt("Gradient", 20), opt("FixType", 1), opt("Parallel", false)});
    const py::object &OldChrom = a[1], &FieldDR = a[2];
    // Encoding, then FieldDR's type, are checked before anything is sized or converted.
    if (compare(a[0], "RI", Py_NE)) fail("error in pertbreed: Encoding must be RI. (染色体编码必须是实整数值编码。)");
    if (!mvx::is_ndarray(FieldDR))
        fail(
            "error in pertbreed: FieldDR must be a Numpy ndarray in 'pertbreed'. (译码矩阵FieldDR必须是numpy的array类型。)");
    const bool Parallel = parallel_flag(
        a[7], "error in pertbreed: Parallel must be None, True or False. (传入参数Parallel必须是None,True或者False。)");
    const PopShape shape = pop_shape(OldChrom);
    const int Lind = shape.Lind;
    // FieldDR must have 3 rows and as many columns as OldChrom, since Lind is taken from
    // OldChrom's shape.
    field_shape(
        FieldDR, Lind, "error in pertbreed: FieldDR must be a matrix with 3 rows. (译码矩阵FieldDR必须有3行。)",
        "error in pertbreed: FieldDR and OldChrom disagree. (译码矩阵FieldDR的列数必须等于旧种群染色体矩阵的列数。)");
    // Every per-gene parameter is checked and expanded before gene::call, so a bad argument fails
    // before any population work is done.
    mvx::array_t<double> pm = per_gene(a[3], Lind, kPm);
    mvx::array_t<double> shrink = per_gene(a[4], Lind, kMutShrink);
    const std::vector<int32_t> gradient = gradient_vector(a[5], Lind);
    const int FixType = fix_type(
        a[6], "error in pertbreed: FixType must be an integer that is 1, 2, 3 or 4. (传入参数FixType必须是1,2,3或4。)");

    // gene::call prepares the population data, the bounds, the variable types, the output and
    // randDelta; the result is later taken from the same Call.
    gene::Call c = gene::call(OldChrom, FieldDR, shape, "pertbreed");
    // The kernel reads pm, shrink and gradient one entry per gene; gradient is a local vector, so
    // it stays alive for the whole call.
    _pertbreed(c.x(), shape.Nind, Lind, c.lbs(), c.ubs(), c.varTypes(), c.out(), pm.data(), shrink.data(),
               gradient.data(), FixType, c.randDelta, Parallel, interpreter_stop());
    return c.result("pertbreed");
}

// Registers pertbreed in its module with the docstring above.
MVX_MODULE(pertbreed, m) {
    mvx::def(m, "pertbreed", &pertbreed, kDoc);
}
