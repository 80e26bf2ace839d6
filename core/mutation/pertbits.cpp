// pertbits: bit-flip mutation of binary/Gray ("BG") populations.
#include "host/host.hpp"
#include "host/realpop.hpp"
#include "host/riargs.hpp"
#include "host/vecarg.hpp"
#include "host/version.hpp"
#include "mutation/geneframe.hpp"
#include "mutation/kernels/fixvalue.hpp"
#include "mutation/kernels/pertbits.hpp"

namespace py = pybind11;

// The docstring that MVX_MODULE attaches to the Python function below. It lists Encoding,
// OldChrom, Pm and Parallel as the working inputs; params2 and params5 to params7 only keep the
// same call form as the other operators.
static const char* const kDoc =
    "pertbits : function - 二进制染色体变异算子(Mutation for binary chromosomes)\n"
    "\n"
    "描述:\n"
    "    对二进制/格雷编码的种群染色体按给定的概率进行变异(0变为1, 1变为0),\n"
    "    返回变异后的种群染色体矩阵。\n"
    "\n"
    "语法:\n"
    "    NewChrom = pertbits(Encoding, OldChrom)\n"
    "    NewChrom = pertbits(Encoding, OldChrom, params2)\n"
    "    NewChrom = pertbits(Encoding, OldChrom, params2, Pm)\n"
    "    NewChrom = pertbits(Encoding, OldChrom, params2, Pm, Parallel)\n"
    "    NewChrom = pertbits(Encoding, OldChrom, params2, Pm, Parallel, params5)\n"
    "    NewChrom = pertbits(Encoding, OldChrom, params2, Pm, Parallel, params5, params6)\n"
    "    NewChrom = pertbits(Encoding, OldChrom, params2, Pm, Parallel, params5, params6, params7)\n"
    "\n"
    "输入参数:\n"
    "    Encoding : str - 染色体编码方式: 'BG' 二进制/格雷编码, 'RI' 实整数编码, 'P' 排列编码;\n"
    "               本算子只允许'BG'。\n"
    "    OldChrom : array - 种群染色体矩阵, 每一行对应一个个体。\n"
    "    params2  : 占位参数, 不起作用, 只为与同类算子的参数形式保持一致。\n"
    "    Pm       : 算子所作用的最小片段(这里是每一位)发生变异的概率, 缺省或为None时为\n"
    "               1 / 染色体长度。可以是:\n"
    "               float: 每一位都使用这个变异概率, 取值在[0, 1]之间;\n"
    "               1维array: 每一位各自的变异概率, 长度等于染色体长度, 各元素在[0, 1]之间。\n"
    "    Parallel : bool - 是否采用并行计算, 缺省或为None时为False。\n"
    "    params5  : 占位参数, 不起作用, 只为与同类算子的参数形式保持一致。\n"
    "    params6  : 占位参数, 不起作用, 只为与同类算子的参数形式保持一致。\n"
    "    params7  : 占位参数, 不起作用, 只为与同类算子的参数形式保持一致。\n"
    "\n"
    "输出参数:\n"
    "    NewChrom : array - 变异后的种群染色体矩阵(int32)。\n"
    "\n" MVX_DOC_VERSION;

// The rule that per_gene applies to Pm, built by MVX_PM_RULE for this operator.
static const mvx::VecRule<double> kPm = MVX_PM_RULE("pertbits");

static py::object pertbits(py::args args, py::kwargs kw) {
    using namespace mvx;
    // Arguments bind by position or keyword in this order, so a[3] is Pm and a[4] is Parallel;
    // Parallel defaults to false.
    auto a = bind("pertbits", args, kw,
                  {req("Encoding"), req("OldChrom"), opt("params2"), opt("Pm"), opt("Parallel", false), opt("params5"),
                   opt("params6"), opt("params7")});
    // Any Encoding other than BG fails here, before OldChrom is read.
    if (compare(a[0], "BG", Py_NE)) fail("error in pertbits: Encoding must be BG. (染色体编码必须是二进制/格雷编码。)");
    const bool Parallel = parallel_flag(
        a[4], "error in pertbits: Parallel must be None, True or False. (传入参数Parallel必须是None,True或者False。)");
    // The shape comes first because Pm's length is checked against Lind and the output is sized
    // from Nind and Lind.
    const PopShape shape = pop_shape(a[1]);
    mvx::array_t<double> pm = per_gene(a[3], shape.Lind, kPm);
    // The population becomes an int32 C array for the kernel, and NewChrom is a separate buffer of
    // Nind x Lind that the kernel fills.
    mvx::array_t<int32_t> chrom = c_array<int32_t>(population_argument(a[1], shape, "pertbits"));
    mvx::array_t<int32_t> NewChrom = empty<int32_t>(shape.Nind, shape.Lind);
    // The seed offset is fetched once per call and passed to the kernel together with the
    // interpreter's stop check.
    const int randDelta = rand_delta();
    _pertbits(chrom.data(), static_cast<size_t>(shape.Nind), static_cast<size_t>(shape.Lind), data(NewChrom), pm.data(),
              randDelta, Parallel, mvx::interpreter_stop());
    return std::move(NewChrom);
}

// Registers pertbits in its module with the docstring above.
MVX_MODULE(pertbits, m) {
    mvx::def(m, "pertbits", &pertbits, kDoc);
}
