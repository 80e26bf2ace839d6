// pickpair: one-to-one survivor selection between equal blocks of the population.

#include "host/docrefs.hpp"
#include "selection/kernels/pickpair.hpp"
#include "selection/selframe.hpp"

namespace py = pybind11;

// clang-format off
static const char* const kDoc =
    "pickpair : function - 一对一生存者选择(One-to-one survivor selection)\n"
    "\n"
    "描述:\n"
    "    把种群的Nind个个体依次分成Nind/Nsel块, 每块Nsel个个体; 各块中处于同一位置的\n"
    "    个体一对一地竞争, 每个位置保留适应度最大者(相同时保留靠前的块中的个体),\n"
    "    得到的Nsel个生存者以随机顺序返回。Nsel必须能整除种群个体数Nind。\n"
    "    例如: 10个个体中选择2个, 分块为(0,1), (2,3), (4,5), (6,7), (8,9),\n"
    "    在各块的第一个个体(0,2,4,6,8)中选出一个生存者, 在各块的第二个个体(1,3,5,7,9)中\n"
    "    选出一个生存者。Nsel等于Nind时直接返回0, 1, ..., Nind-1。\n"
    "\n"
    MVX_SEL_DOC_SYNTAX("pickpair", "params2", "Parallel")
    "\n"
    MVX_SEL_DOC_INPUTS
    "               (pickpair中Nsel必须能整除种群个体数, 因此不能大于种群个体数。)\n"
    "    params2  : 无用参数, 没有实际作用, 只为使调用形式与其他选择算子保持一致, 缺省为None。\n"
    "    Parallel : bool - 是否采用并行计算的随机数方案, 缺省或为None时为False;\n"
    "               本函数中两种取值的结果相同。\n"
    "\n"
    MVX_SEL_DOC_OUTPUT("int32; Nsel等于Nind时为numpy的默认整数类型")
    MVX_SEL_DOC_NOTES
    "\n"
    "参考文献:\n"
    MVX_DOC_REF_STORN_PRICE
    "\n"
    MVX_DOC_VERSION;
// clang-format on

static py::object pickpair(py::args args, py::kwargs kw) {
    auto a = mvx::bind("pickpair", args, kw,
                       {mvx::req("FitnV_N"), mvx::req("Nsel"), mvx::opt("params2"), mvx::opt("Parallel", false)});
    const bool parallel = mvx::parallel_flag(
        a[3], "error in pickpair: Parallel must be None, True or False. (传入参数Parallel必须是None,True或者False。)");
    const mvx::sel::Column c = mvx::sel::column("pickpair", a[0], a[1]);
    mvx::sel::require_rows("pickpair", c);
    // Nind must be a whole multiple of Nsel (the message words it the other way round).
    static const char* const kDivisible =
        "error in pickpair: Nsel must be exactly divisible by the number of individuals. "
        "(要选择的个体数Nsel必须能够被种群的个体数整除。)";
    if (mvx::compare(a[1], static_cast<long>(c.N), Py_GT)) mvx::fail(kDivisible);
    // The divisor as C reads it, whatever the comparisons above answered.
    const long long divisor = mvx::sel::nsel_value("pickpair", a[1]);
    if (divisor > c.N || c.N % divisor != 0) mvx::fail(kDivisible);
    const Py_ssize_t nsel = static_cast<Py_ssize_t>(divisor), SUBPOP = c.N / nsel;
    if (SUBPOP == 1) return mvx::call(mvx::numpy().attr("arange"), a[1]);
    const int32_t randDelta = mvx::rand_delta();
    // Survivors are int32 row indices: the rows (and so Nsel and SUBPOP) as
    // 32-bit ints, from the shape, before the column is converted.
    (void)mvx::to_c_int(c.N);
    const int Nsel = mvx::to_c_int(nsel), blocks = mvx::to_c_int(SUBPOP);
    // F(j, k) = FitnV[k * Nsel + j], read through the column's stride.
    mvx::array F = c.FitnV;
    if (!mvx::has_dtype<double>(F)) F = mvx::converted<double>(c.given, F);
    mvx::array_t<int32_t> NewChrIx(Nsel);
    // In a column of ones every position keeps block 0: the later blocks
    // would lose every comparison, so none is made.
    mvx::survivors(mvx::BlockColumn{static_cast<const char*>(F.data()), F.strides(0), static_cast<size_t>(Nsel)},
                   NewChrIx.mutable_data(), static_cast<size_t>(Nsel), c.ones ? 1 : static_cast<size_t>(blocks),
                   randDelta, mvx::interpreter_stop());
    (void)parallel;  // both values run the same steps
    return std::move(NewChrIx);
}

MVX_MODULE(pickpair, m) {
    mvx::def(m, "pickpair", &pickpair, kDoc);
}
