// clampback: bring a real-and-integer population back into its FieldDR bounds.
#include <vector>

#include "host/host.hpp"
#include "host/riargs.hpp"
#include "host/vecarg.hpp"
#include "repair/kernels/clampback.hpp"

namespace py = pybind11;

// clang-format off
static const char* const kDoc =
    "clampback : function - 种群染色体边界修复(Boundary fix)\n"
    "\n"
    "描述:\n"
    "    把实整数值编码种群中超出边界的基因按FixType所选的方法修复回译码矩阵FieldDR\n"
    "    给出的边界之内, 然后把离散变量对应的基因四舍五入为整数(0.5向远离0的方向取整)。\n"
    "    修复方法有四种: 截断修复、循环修复、往复修复和随机修复。\n"
    "    变异算子在变异之后会自行修复边界并对离散变量取整, 而重组(交叉)算子不会, 因此本函数\n"
    "    适用于重组之后或自定义算子之后的种群。\n"
    "    注意: 本函数不检查边界本身是否合法(例如下界大于上界), 建议用mkdesc生成FieldDR。\n"
    "\n"
    "语法:\n"
    "    NewChrom = clampback(Encoding, OldChrom, FieldDR)\n"
    "    NewChrom = clampback(Encoding, OldChrom, FieldDR, FixType)\n"
    "    NewChrom = clampback(Encoding, OldChrom, FieldDR, FixType, Parallel)\n"
    "\n"
    "输入参数:\n"
    "    Encoding - str, 染色体编码方式, 只能为'RI'(实整数值编码)。\n"
    "    OldChrom - array, 待修复的种群染色体矩阵, 每一行对应一个个体, 每一列对应一个基因。\n"
    "    FieldDR  - array, 译码矩阵, 3行Lind列: 第1行为各变量的下界, 第2行为上界,\n"
    "               第3行为变量类型(0表示连续变量, 1表示离散变量)。上下界均包含在取值范围内。\n"
    "    FixType  - int, 边界修复方法, 缺省或为None时为1:\n"
    "               1: 截断修复, 超出边界的值取被越过的那个边界;\n"
    "               2: 循环修复, 越过上界的部分从下界开始循环计入, 越过下界的部分从上界开始循环计入;\n"
    "               3: 往复修复, 越过边界的部分按取值范围取余后从该边界反射回来;\n"
    "               4: 随机修复, 超出边界的值在边界内重新随机取值(接着C库随机数发生器的当前状态抽取)。\n"
    "    Parallel - bool, 是否采用并行计算, 缺省或为None时为False; 两种取值的结果相同。\n"
    "\n"
    "输出参数:\n"
    "    NewChrom - array, 修复后的种群染色体矩阵。所有变量都是离散变量时为int32类型,\n"
    "               否则为float64类型。\n"
    "\n"
    MVX_DOC_VERSION;
// clang-format on

static py::object clampback(py::args args, py::kwargs kw) {
    // FixType defaults to 1, which is truncation, and Parallel defaults to false.
    auto a = mvx::bind("clampback", args, kw,
                       {mvx::req("Encoding"), mvx::req("OldChrom"), mvx::req("FieldDR"), mvx::opt("FixType", 1),
                        mvx::opt("Parallel", false)});
    const py::object &Encoding = a[0], &OldChrom = a[1], &FieldDR = a[2], &FixType = a[3];
    const bool parallel = mvx::parallel_flag(
        a[4], "error in clampback: Parallel must be None, True or False. (传入参数Parallel必须是None,True或者False。)");
    // The encoding is checked before any shape is read, so a wrong encoding fails first.
    if (mvx::compare(Encoding, "RI", Py_NE))
        mvx::fail("error in clampback: Encoding must be RI. (染色体编码必须是实整数值编码。)");
    mvx::Shape2 cs = mvx::shape2(OldChrom);
    const int Nind = mvx::to_c_int(cs.rows), Lind = mvx::to_c_int(cs.cols);
    // FieldDR must have 3 rows and exactly Lind columns: one lower bound, upper bound and type per
    // gene.
    mvx::field_shape(
        FieldDR, Lind, "error in clampback: FieldDR must be a matrix with 3 rows. (译码矩阵FieldDR必须有3行。)",
        "error in clampback: FieldDR and OldChrom disagree. (译码矩阵FieldDR的列数必须等于旧种群的列数。)");
    // The result is one of the four repair rules, 1 to 4; anything else fails with the message
    // given.
    const int fixType = mvx::fix_type(
        FixType,
        "error in clampback: FixType must be an integer that is 1, 2, 3 or 4. (传入参数FixType必须是1,2,3或4。)");

    // An object whose shape attribute does not describe its data is refused
    // before anything copies or reads it.
    mvx::array chrom = mvx::c_array(mvx::shaped_argument(OldChrom, {Nind, Lind}, PyExc_ValueError,
                                                         "clampback: the data of OldChrom do not match their shape"));
    // The data are converted only when they are not already float64. Otherwise the kernel reads
    // the contiguous array as it is.
    if (!mvx::has_dtype<double>(chrom)) chrom = mvx::converted<double>(OldChrom, chrom);
    // A fresh output buffer keeps the kernel's rule that its output must not alias its input.
    mvx::array_t<double> NewChrom = mvx::empty<double>(Nind, Lind);
    const size_t n = static_cast<size_t>(Nind), l = static_cast<size_t>(Lind);
    // lbs, ubs and varTypes are owned vectors. The kernel widens lbs and ubs in place, and FieldDR
    // stays untouched because only these vectors change.
    mvx::FieldCopy f = mvx::field_rows(FieldDR, l, "clampback");
    std::vector<double>&lbs = f.lbs, &ubs = f.ubs;
    std::vector<int32_t>& varTypes = f.varTypes;
    // No columns raises IndexError. No rows with some columns still runs: the kernel widens the
    // ranges, finds no row, and an empty Nind x Lind result is returned.
    if (Lind == 0) mvx::raisef(PyExc_IndexError, "Out of bounds on buffer access (axis %d)", 0);

    mvx::_clampback(static_cast<const double*>(chrom.data()), n, l, lbs.data(), ubs.data(), varTypes.data(),
                    mvx::data(NewChrom), fixType, parallel ? 1 : 0, mvx::interpreter_stop());

    // The output dtype depends on varTypes: int32 when every variable is discrete, float64
    // otherwise, as the documentation states.
    return mvx::ri_result(std::move(NewChrom), varTypes, "clampback");
}

MVX_MODULE(clampback, m) {
    mvx::def(m, "clampback", &clampback, kDoc);
}
