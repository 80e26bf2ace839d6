// pertperm: permutation mutation within FieldDR's range Lb..Ub.
#include <climits>
#include <cstring>

#include "host/permframe.hpp"
#include "mutation/kernels/pertperm.hpp"

namespace py = pybind11;

// clang-format off
static const char* const kDoc =
    "pertperm : function - 排列编码种群染色体变异算子(Mutation of permutation chromosomes)\n"
    "\n"
    "描述:\n"
    "    每条染色体以概率Pm发生变异; 发生变异的染色体进行MutN次变化, 每次随机选取一个元素,\n"
    "    把它替换为取值范围{Lb, Lb+1, ..., Ub}中另一个随机选取的值; 若该值已在染色体的\n"
    "    其他位置出现, 则两个位置交换取值。因此变异后染色体中不会出现重复的值,\n"
    "    而染色体中原先没有的值也可以进入染色体。\n"
    "\n"
    "语法:\n"
    "    NewChrom = pertperm(Encoding, OldChrom, FieldDR)\n"
    "    NewChrom = pertperm(Encoding, OldChrom, FieldDR, Pm)\n"
    "    NewChrom = pertperm(Encoding, OldChrom, FieldDR, Pm, MutN)\n"
    "    NewChrom = pertperm(Encoding, OldChrom, FieldDR, Pm, MutN, Parallel)\n"
    "    NewChrom = pertperm(Encoding, OldChrom, FieldDR, Pm, MutN, Parallel, params6)\n"
    "    NewChrom = pertperm(Encoding, OldChrom, FieldDR, Pm, MutN, Parallel, params6, params7)\n"
    "\n"
    "输入参数:\n"
    "    Encoding : str - 染色体编码方式: 'BG' 二进制/格雷编码, 'RI' 实整数编码, 'P' 排列编码;\n"
    "               本算子只允许'P'。\n"
    "    OldChrom : array - 排列编码的种群染色体矩阵, 每一行对应一个个体, 每一列对应一个基因。\n"
    "    FieldDR  : array - 3行Lind列的矩阵:\n"
    "               [Lb, Lb, ..., Lb;   % 第一行全为Lb\n"
    "                Ub, Ub, ..., Ub;   % 第二行全为Ub\n"
    "                1,  1,  ..., 1 ]   % 第三行全为1\n"
    "               表示每条染色体是从{Lb, Lb+1, ..., Ub}中选出的Lind个数的一个排列,\n"
    "               其中Ub - Lb + 1不能小于Lind。\n"
    "    Pm       : float - 每条染色体发生变异的概率, 取值在[0, 1]之间,\n"
    "               缺省或为None时为1 / 染色体长度。\n"
    "    MutN     : int - 发生变异的染色体中被改变的元素个数, 缺省时为1, 大于染色体长度时\n"
    "               取染色体长度。\n"
    "    Parallel : bool - 是否采用并行计算的随机数方案, 缺省或为None时为False。\n"
    "    params6  : 占位参数, 不起作用。\n"
    "    params7  : 占位参数, 不起作用。\n"
    "\n"
    "输出参数:\n"
    "    NewChrom : array - 变异后得到的新种群染色体矩阵(int32)。\n"
    "\n"
    MVX_DOC_VERSION;
// clang-format on

static const char* const kChromosomeError = "error in pertperm: Chromosome error. (染色体不满足排列编码规则。)";

// Every gene of the population as passed (truncated toward zero) lies in
// Lb..Ub; NaN and infinite genes do not.  A float extreme is compared as a
// Python float, exactly: numpy would round the bound to float32 or float16.
static bool genes_in_range(const py::object& chrom, const mvx::permhost::Extremes& extremes, int Lb, int Ub) {
    const mvx::array a = mvx::as_array(chrom, "OldChrom");
    if (a.size() == 0) return true;
    py::object lo = extremes.min(), hi = extremes.max();
    if (a.dtype().kind() == 'f') {
        lo = py::float_(mvx::call(mvx::numpy().attr("trunc"), lo));
        hi = py::float_(mvx::call(mvx::numpy().attr("trunc"), hi));
    }
    return mvx::compare(lo, Lb, Py_GE) && mvx::compare(hi, Ub, Py_LE);
}

// The copy of the population that the kernel mutates, NewChrom, of an object
// other than a plain ndarray: its own copy(), held as the call's own
// (mvx::own_copy) and checked as the population was.
// (A plain ndarray's is numpy's copy(), made and checked by
// permhost::checked_copy before the seed draw.)
static mvx::array_t<int32_t> mutable_copy(const py::object& chrom, int Nind, int Lind, int Lb, int Ub, bool Parallel) {
    using namespace mvx;
    auto c = permhost::int32_rows("pertperm", own_copy(chrom), Nind, Lind);  // a new array, mutated below
    permhost::check("pertperm", c, Nind, Lind, Lb, Ub, Parallel);
    return c;
}

static py::object pertperm(py::args args, py::kwargs kw) {
    using namespace mvx;
    auto a = bind("pertperm", args, kw,
                  {req("Encoding"), req("OldChrom"), req("FieldDR"), opt("Pm"), opt("MutN", 1), opt("Parallel", false),
                   opt("params6"), opt("params7")});
    if (!compare(a[0], "P", Py_EQ)) fail("error in pertperm: Encoding must be P. (必须为排列编码。)");
    const bool Parallel = parallel_flag(
        a[5], "error in pertperm: Parallel must be None, True or False. (传入参数Parallel必须是None, True或者False。)");
    const auto [Nind, Lind] = pop_shape(a[1]);
    static const char* const kMutN =
        "error in pertperm: MutN must be an integer bigger than 0. (传入参数MutN必须是正整数。)";
    if (!is_int(a[4]) || compare(a[4], 1, Py_LT)) fail(kMutN);
    // the count of moves as C reads it, at most Lind
    const long long moves = int_within(a[4], 1, LLONG_MAX, kMutN);
    const int MutN = moves > Lind ? Lind : static_cast<int>(moves);
    const py::object& FieldDR = a[2];
    const int Lb = to_c_int(exact_int(py::object(FieldDR[mvx::make_tuple(0, 0)])));
    const int Ub = to_c_int(exact_int(py::object(FieldDR[mvx::make_tuple(1, 0)])));
    if (Lind > perm::value_range(Lb, Ub))
        fail(
            "error in pertperm: Lind must be or smaller than Ub - Lb + 1 for permutation, see the help. "
            "(编码长度Lind必须小于Ub - Lb + 1，详见help。)");
    py::object contiguous = c_array(population_argument(a[1], PopShape{Nind, Lind}, "pertperm"));
    const permhost::Extremes extremes(contiguous);
    if (!genes_in_range(contiguous, extremes, Lb, Ub)) fail(kChromosomeError);
    auto chrom = permhost::as_int32("pertperm", contiguous, Nind, Lind, extremes);
    // the caller's subclass where the rows are its own buffer: its copy() makes NewChrom
    const py::object owner = methods_of(a[1], chrom);
    const bool plain = is_plain_ndarray(owner);
    mvx::array_t<int32_t> NewChrom;
    if (plain) NewChrom = permhost::checked_copy("pertperm", chrom, Nind, Lind, Lb, Ub, Parallel);
    else (void)permhost::checked_copy("pertperm", chrom, Nind, Lind, Lb, Ub, Parallel);  // rows Python code can write
    py::object Pm = a[3];
    if (Pm.is_none()) {
        if (Lind == 0) raise(PyExc_ZeroDivisionError, "float division");
        Pm = py::float_(1.0 / Lind);
    } else {
        if (!PyFloat_Check(Pm.ptr()) && !PyLong_Check(Pm.ptr()))
            fail("error in pertperm: The type of Pm must be int or float. (变异概率Pm必须是float或int类型。)");
        Pm = plain_number(Pm);  // the value it holds: its comparisons are not asked
        if (compare(Pm, 0, Py_LT) || compare(Pm, 1, Py_GT))
            fail("error in pertperm: Pm must be in [0, 1]. (变异概率Pm必须在[0, 1]之间。)");
    }
    const double pm = py::float_(Pm);
    const int randDelta = rand_delta();
    if (!plain) NewChrom = mutable_copy(owner, Nind, Lind, Lb, Ub, Parallel);
    _pertperm(data(NewChrom), Nind, Lind, Lb, Ub, MutN, pm, randDelta, Parallel, interpreter_stop());
    return std::move(NewChrom);
}

MVX_MODULE(pertperm, m) {
    mvx::def(m, "pertperm", &pertperm, kDoc);
}
