// pertflat: uniform mutation of a real-and-integer population.
#include <cmath>

#include "host/host.hpp"
#include "host/realpop.hpp"
#include "host/riargs.hpp"
#include "host/vecarg.hpp"
#include "host/version.hpp"
#include "mutation/geneframe.hpp"
#include "mutation/kernels/pertflat.hpp"
#include "mutation/ridoc.hpp"

namespace py = pybind11;

// clang-format off
static const char* const kDoc =
    "pertflat : function - 均匀变异算子(Uniform mutation)\n"
    "\n"
    "描述:\n"
    "    对实整数值编码的种群进行均匀变异: 每个基因以各自的变异概率发生变异, 变异后的值服从\n"
    "    以变异前的值(或搜索域中心)为中心、半径为Alpha的均匀分布。之后所有基因都按FixType修复回\n"
    "    区域描述器FieldDR的边界之内, 离散变量对应的基因再四舍五入为整数(0.5向远离0的方向取整)。\n"
    "    本函数不检查FieldDR中的边界是否合法, 建议用mkdesc生成FieldDR。\n"
    "\n"
    "语法:\n"
    "    NewChrom = pertflat(Encoding, OldChrom, FieldDR)\n"
    "    NewChrom = pertflat(Encoding, OldChrom, FieldDR, Pm)\n"
    "    NewChrom = pertflat(Encoding, OldChrom, FieldDR, Pm, Alpha)\n"
    "    NewChrom = pertflat(Encoding, OldChrom, FieldDR, Pm, Alpha, Middle)\n"
    "    NewChrom = pertflat(Encoding, OldChrom, FieldDR, Pm, Alpha, Middle, FixType)\n"
    "    NewChrom = pertflat(Encoding, OldChrom, FieldDR, Pm, Alpha, Middle, FixType, Parallel)\n"
    "\n"
    "输入参数:\n"
    MVX_RI_DOC_INPUTS
    MVX_PM_DOC
    "    Alpha    - 均匀分布的半径, 缺省或为None时为False。可以是:\n"
    "               False: 半径为搜索域宽度的一半(ub - lb) / 2;\n"
    "               True: 半径为min(|ub - x|, |x - lb|), x为基因变异前的值;\n"
    "               float或int: 所有基因共用的半径, 不能小于0, 按单精度浮点数使用;\n"
    "               一维array: 每个基因(每一列)各自的半径, 长度等于染色体长度, 元素不能小于0。\n"
    "               对离散变量, 给定的半径会先加上0.5。\n"
    "    Middle   - bool, 为True时以搜索域的中心(lb + ub) / 2为中心, 否则以基因变异前的值为中心;\n"
    "               缺省或为None时为False。\n"
    MVX_RI_DOC_FIXTYPE
    MVX_PARALLEL_ROWS_DOC
    "\n"
    MVX_RI_DOC_OUTPUT
    "\n"
    "参考文献:\n"
    "    Z. Michalewicz. Genetic Algorithms + Data Structures = Evolution Programs.\n"
    "    Springer, 1996.\n"
    "\n" MVX_DOC_VERSION;
// clang-format on

static const mvx::VecRule<double> kPm = MVX_PM_RULE("pertflat");

// Used in three slots of kAlpha and again by the overflow check below, so every Alpha failure
// other than a negative value gives this one message.
static const char* const kAlphaIllegal =
    "error in pertflat: Alpha illegal. (输入参数Alpha不合法，详见pertflat帮助文档。)";
// The rules vec_form applies to Alpha: scalar_below_zero rejects a negative scalar, and an array
// must have Lind elements, none below zero, or its own message is raised.
static const mvx::VecRule<double> kAlpha{
    "error in pertflat: Alpha must not be smaller than 0 when it is a scalar. (当输入参数Alpha是个标量时，它必须不小于0。)",
    kAlphaIllegal,
    kAlphaIllegal,
    "error in pertflat: All elements of Alpha must not be smaller than 0 when it is a array. "
    "(当输入参数Alpha是个Numpy ndarray一维数组时，它的所有元素必须不小于0。)",
    kAlphaIllegal,
    mvx::scalar_below_zero,
    mvx::_checkA,
    nullptr};

// The smallest magnitude whose rounding to single precision overflows.
static constexpr double kFloatOverflow = 0x1.ffffffp127;

// Messages around_opening raises for this operator, with pertflat as the name in each.
static const mvx::gene::AroundTexts kTexts = MVX_AROUND_TEXTS("pertflat", "区域描述器");

static py::object pertflat(py::args args, py::kwargs kw) {
    using namespace mvx;
    auto a = bind("pertflat", args, kw,
                  {req("Encoding"), req("OldChrom"), req("FieldDR"), opt("Pm"), opt("Alpha", false),
                   opt("Middle", false), opt("FixType", 1), opt("Parallel", false)});
    const py::object &OldChrom = a[1], &FieldDR = a[2];
    // Reads the shared opening arguments through kTexts and kPm, giving the population shape, the
    // Pm values, FixType and Parallel used below. It runs before Middle and Alpha are read, so its
    // errors are raised first.
    const gene::AroundOpening o = gene::around_opening(a, kTexts, kPm);
    const int Lind = o.shape.Lind;
    const bool Middle = parallel_flag(
        a[5], "error in pertflat: Middle must be None, True or False. (传入参数Middle必须是None,True或者False。)");
    // None and an omitted Alpha both become False, the half-width radius (ub - lb) / 2 of the help
    // text.
    const py::object Alpha = a[4].is_none() ? py::object(py::bool_(false)) : a[4];
    // A bool Alpha selects the flag kernel, so True is never read as a radius of 1; only other
    // values go through kAlpha.
    const bool flag_form = is_bool(Alpha);
    VecArg<double> alpha;
    if (!flag_form) {
        // Gives a scalar or a length-Lind float64 array. The scalar is later narrowed to single
        // precision, hence its limit: 1e39 is above kFloatOverflow and fails, while 3e38 passes.
        // An array stays in double, so an element fails only when r + r is infinite, for example
        // 1e308.
        alpha = vec_form(Alpha, {Lind}, kAlpha);
        // A radius whose doubling overflows would make every mutated gene NaN.
        if (alpha.kind == VecArg<double>::Scalar ? std::fabs(alpha.scalar) >= kFloatOverflow
                                                 : any_element(
                                                       alpha.array.data(), static_cast<size_t>(Lind),
                                                       [](double r) { return std::isinf(r + r); }, interpreter_stop()))
            fail(kAlphaIllegal);
    }

    // Built only after every argument is accepted. c supplies the input rows, FieldDR's bounds and
    // types, the output buffer and the seed offset that all three kernels share.
    gene::Call c = gene::call(OldChrom, FieldDR, o.shape, "pertflat");
    // Exactly one kernel runs: the flag kernel gets 1 for True and 0 for False, the scalar kernel
    // gets the radius rounded through float, and the array kernel gets the per-column radii.
    if (flag_form)
        _pertflat_bool(c.x(), o.shape.Nind, Lind, c.lbs(), c.ubs(), c.varTypes(), c.out(), o.pm.data(),
                       Alpha.ptr() == Py_True ? 1 : 0, Middle, o.FixType, c.randDelta, o.Parallel, interpreter_stop());
    else if (alpha.kind == VecArg<double>::Scalar)
        _pertflat_scalar(c.x(), o.shape.Nind, Lind, c.lbs(), c.ubs(), c.varTypes(), c.out(), o.pm.data(),
                         static_cast<double>(static_cast<float>(alpha.scalar)), Middle, o.FixType, c.randDelta,
                         o.Parallel, interpreter_stop());
    else
        _pertflat_array(c.x(), o.shape.Nind, Lind, c.lbs(), c.ubs(), c.varTypes(), c.out(), o.pm.data(),
                        alpha.array.data(), Middle, o.FixType, c.randDelta, o.Parallel, interpreter_stop());
    // Returns the output c holds, under this operator's name.
    return c.result("pertflat");
}

MVX_MODULE(pertflat, m) {
    // Registers pertflat with kDoc as its help text.
    mvx::def(m, "pertflat", &pertflat, kDoc);
}
