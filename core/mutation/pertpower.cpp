// pertpower: polynomial mutation of a real-and-integer population.
#include "host/host.hpp"
#include "host/realpop.hpp"
#include "host/riargs.hpp"
#include "host/vecarg.hpp"
#include "host/version.hpp"
#include "mutation/geneframe.hpp"
#include "mutation/kernels/pertpower.hpp"
#include "mutation/ridoc.hpp"

namespace py = pybind11;

// clang-format off
static const char* const kDoc =
    "pertpower : function - 多项式变异算子(Polynomial mutation)\n"
    "\n"
    "描述:\n"
    "    对实整数值编码的种群进行多项式变异: 每个基因先按FixType修复回译码矩阵FieldDR的边界\n"
    "    之内, 再以各自的变异概率发生变异, 变异的步长服从由分布指数DisI决定的多项式分布,\n"
    "    变异后的值不再修复。最后离散变量对应的基因四舍五入为整数(0.5向远离0的方向取整)。\n"
    "    本函数不检查FieldDR中的边界是否合法, 建议用mkdesc生成FieldDR。\n"
    "\n"
    "语法:\n"
    "    NewChrom = pertpower(Encoding, OldChrom, FieldDR)\n"
    "    NewChrom = pertpower(Encoding, OldChrom, FieldDR, Pm)\n"
    "    NewChrom = pertpower(Encoding, OldChrom, FieldDR, Pm, DisI)\n"
    "    NewChrom = pertpower(Encoding, OldChrom, FieldDR, Pm, DisI, FixType)\n"
    "    NewChrom = pertpower(Encoding, OldChrom, FieldDR, Pm, DisI, FixType, Parallel)\n"
    "    NewChrom = pertpower(Encoding, OldChrom, FieldDR, Pm, DisI, FixType, Parallel, params7)\n"
    "\n"
    "输入参数:\n"
    MVX_RI_DOC_INPUTS
    MVX_PM_DOC
    "    DisI     - 分布指数, 缺省或为None时为20。可以是float或int(所有基因共用), 也可以是长度\n"
    "               等于染色体长度的一维array, 取值都必须不小于0。分布指数越大, 变异的步长越小。\n"
    MVX_RI_DOC_FIXTYPE
    "               修复作用于每个基因变异前的值。例如下界为0、上界为2时: 截断修复把3.1修复为2,\n"
    "               把-3.1修复为0; 循环修复把3.1修复为1.1, 把-3.1修复为0.9; 往复修复把3.1修复为0.9,\n"
    "               把-3.1修复为1.1; 随机修复在[0, 2)内随机取值。\n"
    "    Parallel - bool, 随机数方案, 缺省或为None时为False; 为True时每个个体(种群只有一个个体时\n"
    "               为每个基因)的随机数只取决于随机种子和它的序号。\n"
    "    params7  - 占位参数, 为与同类算子的调用方式保持一致而保留, 不起作用。\n"
    "\n"
    MVX_RI_DOC_OUTPUT
    "\n"
    "参考文献:\n"
    "    K. Deb, M. Goyal. A Combined Genetic Adaptive Search (GeneAS) for Engineering Design.\n"
    "    Computer Science and Informatics, 1996, 26(4): 30-45.\n"
    "\n" MVX_DOC_VERSION;
// clang-format on

static const mvx::VecRule<double> kPm = MVX_PM_RULE("pertpower");

// DisI may be a scalar or a length-Lind vector, with scalar_below_zero and _checkA rejecting
// negative values. The last slot yields 20.0 for any gene index, the same value as the bound
// default and the help text's value for None.
static const mvx::VecRule<double> kDisI{
    "error in pertpower: DisI must be or bigger than 0. (当输入参数DisI为一个数时，它必须不小于0。)",
    "error in pertpower: DisI must be a vector if DisI is an Numpy ndarray. (当DisI是Numpy ndarray类型时，DisI必须是一个一维数组。)",
    "error in pertpower: DisI must be a vector which length is equal the length of chromosome. "
    "(当DisI是Numpy ndarray一维数组时，长度必须等于染色体长度。)",
    "error in pertpower: Every element of DisI must be or bigger than 0 if DisI is an array. "
    "(当输入参数DisI是一个Numpy ndarray一维数组时，它的各个元素必须不小于0。)",
    "error in pertpower: The type of DisI must be int, float or Numpy ndarray. "
    "(输入参数DisI必须是float, int或者Numpy ndarray类型。)",
    mvx::scalar_below_zero,
    mvx::_checkA,
    [](Py_ssize_t) { return 20.0; }};

// Unlike pertnormal, this function makes every check inline: Encoding, Parallel, FieldDR's type,
// the population shape, FieldDR's shape, Pm, DisI, then FixType. The first failing argument in
// that order raises its error, and only after all of them pass are the buffers built.
static py::object pertpower(py::args args, py::kwargs kw) {
    using namespace mvx;
    // params7 is bound so that eight positional arguments are accepted, but it is never read.
    auto a = bind("pertpower", args, kw,
                  {req("Encoding"), req("OldChrom"), req("FieldDR"), opt("Pm"), opt("DisI", 20), opt("FixType", 1),
                   opt("Parallel", false), opt("params7")});
    const py::object &OldChrom = a[1], &FieldDR = a[2];
    // Any Encoding other than "RI" fails here, including "BG" and "P".
    if (compare(a[0], "RI", Py_NE)) fail("error in pertpower: Encoding must be RI. (染色体编码必须是实整数值编码。)");
    const bool Parallel = parallel_flag(
        a[6], "error in pertpower: Parallel must be None, True or False. (传入参数Parallel必须是None,True或者False。)");
    // FieldDR must be an ndarray before field_shape reads its shape.
    if (!mvx::is_ndarray(FieldDR))
        fail(
            "error in pertpower: FieldDR must be a Numpy ndarray in 'pertpower'. (译码矩阵FieldDR必须是numpy的array类型。)");
    // Nind and Lind are read from OldChrom and used for every later size check.
    const PopShape shape = pop_shape(OldChrom);
    const int Lind = shape.Lind;
    // FieldDR must have 3 rows and Lind columns, and each failure has its own message.
    field_shape(
        FieldDR, Lind, "error in pertpower: FieldDR must be a matrix with 3 rows. (译码矩阵FieldDR必须有3行。)",
        "error in pertpower: FieldDR and OldChrom disagree. (译码矩阵FieldDR的列数必须等于旧种群染色体矩阵的列数。)");
    // Pm is checked by kPm and handed to the kernel as one buffer, pm.data().
    mvx::array_t<double> pm = per_gene(a[3], Lind, kPm);
    // The kDisI rule applies here, so a negative scalar or element fails. When DisI is omitted it
    // falls back to the bound int 20.
    mvx::array_t<double> disI = per_gene(a[4], Lind, kDisI);
    // Only the values 1, 2, 3 and 4 are accepted, matching the four repair rules in the help text.
    const int FixType = fix_type(
        a[5], "error in pertpower: FixType must be an integer that is 1, 2, 3 or 4. (传入参数FixType必须是1,2,3或4。)");

    // c holds the population as the kernel reads it, FieldDR's bounds and varTypes, the output
    // buffer and randDelta.
    gene::Call c = gene::call(OldChrom, FieldDR, shape, "pertpower");
    // A one-row population uses the 1-D kernel, which takes no Nind; the help text says that with
    // Parallel its random numbers then go per gene rather than per individual.
    if (shape.Nind == 1)
        _pertpower_1D(c.x(), Lind, c.lbs(), c.ubs(), c.varTypes(), c.out(), pm.data(), disI.data(), FixType,
                      c.randDelta, Parallel, interpreter_stop());
    else
        _pertpower(c.x(), shape.Nind, Lind, c.lbs(), c.ubs(), c.varTypes(), c.out(), pm.data(), disI.data(), FixType,
                   c.randDelta, Parallel, interpreter_stop());
    // Turns the kernel's output buffer into the returned NewChrom.
    return c.result("pertpower");
}

// Builds the extension module that exposes pertpower.
MVX_MODULE(pertpower, m) {
    // Registers pertpower with kDoc as its help text.
    mvx::def(m, "pertpower", &pertpower, kDoc);
}
