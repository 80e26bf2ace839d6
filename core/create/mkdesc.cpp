// mkdesc: the field descriptor, FieldD for binary/Gray chromosomes and FieldDR
// for real-and-integer and permutation chromosomes.  No native routine: the
// whole build is numpy arithmetic on the host's objects, so that element
// types, printed bound lines and stacking follow numpy exactly.
#include <utility>
#include <vector>

#include "common/polled.hpp"
#include "common/vecchecks.hpp"
#include "host/host.hpp"
#include "host/numpyctx.hpp"
#include "host/stop.hpp"

namespace py = pybind11;
using namespace pybind11::literals;

// clang-format off
static const char* const kDoc =
    "mkdesc : function - 译码矩阵生成函数。\n"
    "\n"
    "描述: 根据决策变量的类型、范围、边界、精度和编码方式生成区域描述器(译码矩阵):\n"
    "      二进制/格雷编码(\"BG\")时生成FieldD, 实整数编码(\"RI\")或排列编码(\"P\")时生成FieldDR。\n"
    "\n"
    "语法:\n"
    "    实整数编码或排列编码(\"RI\"或\"P\"):\n"
    "        FieldDR = mkdesc(Encoding, varTypes, ranges, borders)\n"
    "        FieldDR = mkdesc(Encoding, varTypes, ranges, borders, precisions)\n"
    "    二进制/格雷编码(\"BG\"):\n"
    "        FieldD = mkdesc(Encoding, varTypes, ranges, borders, precisions)\n"
    "        FieldD = mkdesc(Encoding, varTypes, ranges, borders, precisions, codes)\n"
    "        FieldD = mkdesc(Encoding, varTypes, ranges, borders, precisions, codes, scales)\n"
    "\n"
    "输入参数:\n"
    "    Encoding   - str, 编码方式: \"BG\"表示二进制/格雷编码, \"RI\"表示实整数编码,\n"
    "                 \"P\"表示排列编码。\n"
    "    varTypes   - Numpy ndarray类型的一维数组或list列表, 每个元素对应一个决策变量的类型:\n"
    "                 0表示连续型变量, 1表示离散型变量。\n"
    "                 例如: varTypes = [0, 1, 1] 表示第1个变量是连续的, 第2、3个变量是离散的。\n"
    "                 当Encoding为\"P\"时, varTypes的所有元素都会被设为1, 只有元素个数起作用。\n"
    "    ranges     - Numpy ndarray, 决策变量范围矩阵, 第一行为下界, 第二行为上界,\n"
    "                 每一列对应一个决策变量。\n"
    "                 离散变量的边界会被向内取整, 例如: 离散变量的下界1.1变为2, 上界4.5变为4。\n"
    "    borders    - Numpy ndarray, 决策变量边界矩阵, 第一行对应下界, 第二行对应上界:\n"
    "                 0表示不包含该边界, 1表示包含该边界; 缺省或为None时全部边界都包含。\n"
    "                 例如: 离散变量的范围为[2, 5]且两个边界都不包含时, 其范围变为[3, 4]。\n"
    "    precisions - list (\"BG\"时也可以是Numpy ndarray类型的一维数组), 每个元素对应一个\n"
    "                 连续变量的精度, 离散变量对应的元素不起作用; 缺省或为None时全为4。\n"
    "                 \"RI\"时: 连续变量被排除的边界向内移动1/10^p (p为该变量的精度, 应不小于1)。\n"
    "                   例如: varTypes = [0, 0, 0], ranges = [[1, 2, 3], [3, 4, 5]],\n"
    "                   borders = [[1, 0, 1], [0, 1, 1]], precisions = [1, 1, 1]时,\n"
    "                   得到的下界为[1, 2.1, 3], 上界为[2.9, 4, 5]。\n"
    "                 \"BG\"时: 连续变量要精确到小数点后的位数, 据此计算其编码长度,\n"
    "                   例如: 范围为[0, 1]、精度为4的连续变量的编码长度为14。\n"
    "    codes      - 每个决策变量的编码方式, 只在\"BG\"时起作用: 0表示标准二进制编码,\n"
    "                 1表示格雷编码; 缺省或为None时全为0。\n"
    "    scales     - 无用参数, 将在以后的版本中删除; 缺省或为None时全为0。\n"
    "\n"
    "输出参数:\n"
    "    FieldD  - 二进制/格雷编码的区域描述器, 8行, 每一列对应一个决策变量:\n"
    "              [lens;     每个决策变量的编码长度\n"
    "               lb;       下界\n"
    "               ub;       上界\n"
    "               codes;    0: 标准二进制编码; 1: 格雷编码\n"
    "               scales;   0: 算术刻度; 1: 对数刻度 (无用)\n"
    "               lbin;     0: 不包含下界; 1: 包含下界\n"
    "               ubin;     0: 不包含上界; 1: 包含上界\n"
    "               varTypes] 0: 连续型变量; 1: 离散型变量\n"
    "    FieldDR - 实整数编码或排列编码的区域描述器, 3行, 每一列对应一个决策变量:\n"
    "              [lb;       下界 (包含)\n"
    "               ub;       上界 (包含)\n"
    "               varTypes] 0: 连续型变量; 1: 离散型变量\n"
    "\n"
    "注意:\n"
    "    1. codes和scales只在Encoding为\"BG\"时起作用。\n"
    "    2. 返回的区域描述器中的范围可能与输入的ranges不同, 可以把它打印出来查看。\n"
    "\n"
    MVX_DOC_VERSION;
// clang-format on

namespace {

// Up to this many variables the descriptor is made by whole-array numpy
// calls (well under a millisecond); more are made by blocks of columns
// (by_blocks) with a poll between two blocks, every call of a block on
// slices of its columns, so that Ctrl-C is answered whatever their number.
constexpr Py_ssize_t kWholeColumns = 4096;

// What a column costs a pass over blocks, in steps: some 30 numpy calls,
// each a few steps per element.
constexpr size_t kColumnSteps = 64;

// `a <op> b` by the object protocol, keeping the result object (element-wise
// for arrays), where py::object's own comparisons give a bool.
py::object cmp(py::handle a, py::handle b, int op) {
    PyObject* r = PyObject_RichCompare(a.ptr(), b.ptr(), op);
    if (!r) throw py::error_already_set();
    return py::reinterpret_steal<py::object>(r);
}

py::object float64() { return mvx::numpy().attr("float64"); }

// a[idx] as a plain object (fancy indexing gives a new array).
py::object at(py::handle a, py::handle idx) { return a[idx]; }

bool truth(py::handle o) {
    int t = PyObject_IsTrue(o.ptr());
    if (t < 0) throw py::error_already_set();
    return t == 1;
}

bool any(py::handle cond) { return truth(mvx::call(mvx::numpy().attr("any"), cond)); }
bool all(py::handle cond) { return truth(mvx::call(mvx::numpy().attr("all"), cond)); }

// An entry of a list of numbers as the number it stands for, read once
// (plain_real: a number's own value, another object's one conversion; an
// object that converts to none stays itself); a sequence (a list, an array,
// text) as it is, for numpy to read as it always did.
py::object entry_once(py::handle e) {
    if (PySequence_Check(e.ptr())) return py::reinterpret_borrow<py::object>(e);
    return mvx::plain_real(e).value;
}

// A copy of the list `given` with each entry read once (entry_once): an
// entry is about a call into Python.
py::object entries_once(const py::object& given) {
    const py::object list = mvx::owned(PyList_GetSlice(given.ptr(), 0, PY_SSIZE_T_MAX));
    mvx::polled_units(static_cast<size_t>(PyList_GET_SIZE(list.ptr())), 1024, mvx::interpreter_stop(),
                      [&list](size_t i) {
                          const py::int_ at(i);
                          list[at] = entry_once(py::object(list[at]));
                      });
    return list;
}

// An object array of precisions as the float64 values the code lengths and
// steps are computed from, each entry converted once; any other array as it
// is.  numpy compared object entries by their own methods, which may answer
// for another value: what is checked and used is this one conversion.
py::object entry_values(const py::object& P) {
    if (mvx::as_array(P, "precisions").dtype().kind() != 'O') return P;
    return mvx::own_copy<double>(P, mvx::Layout::c);  // read as a flat buffer
}

// A numpy array (or subclass) with exactly one dimension.
bool is_vector(py::handle o) {
    return py::isinstance(o, mvx::numpy().attr("ndarray")) && mvx::compare(o.attr("ndim"), 1, Py_EQ);
}

// An ndarray subclass (numpy.matrix, a masked array) as the plain array of
// its data, so that indexing and stacking behave as for that array; any
// other object as it is.
py::object plain(const py::object& o) {
    const py::object& np = mvx::numpy();
    if (py::isinstance(o, np.attr("ndarray")) && !py::type::handle_of(o).is(np.attr("ndarray"))) {
        const py::object a = mvx::call(np.attr("asarray"), o);
        (void)mvx::numpy_result(a, "numpy.asarray", o);
        return a;
    }
    return o;
}

// The two lines printed before a bound-order fault, through the built-in print.
void print_bounds(const py::object& lb, const py::object& ub) {
    py::object print = mvx::import("builtins").attr("print");
    mvx::call(print, mvx::make_tuple("The lower bound is:", lb));
    mvx::call(print, mvx::make_tuple("The upper bound is:", ub));
}

// The bounds of every variable (float64 copies of the rows of ranges) and
// whether each belongs to its range (copies of the rows of borders).
struct Bounds {
    py::object lb, ub, lbin, ubin;
};

// The columns [lo, hi) of every row of b, as views.
Bounds columns(const Bounds& b, const py::slice& cols) {
    return Bounds{b.lb[cols], b.ub[cols], b.lbin[cols], b.ubin[cols]};
}

// The positions where `types` is 1 (discrete) and 0 (continuous).
struct Kinds {
    py::object di, ci;
};
Kinds kinds(const py::object& types) {
    const py::object& np = mvx::numpy();
    const py::int_ zero(0), one(1);
    return Kinds{mvx::call(np.attr("nonzero"), cmp(types, one, Py_EQ))[zero],
                 mvx::call(np.attr("nonzero"), cmp(types, zero, Py_EQ))[zero]};
}

// One side of the discrete bounds, for every encoding: an excluded whole
// bound moves 0.6 inward (inward: +0.6 for lower bounds, -0.6 for upper
// ones), then the bound is rounded inward to a whole number by `round` (kept
// in float64, so that infinite bounds stay infinite; + 0.0 turns -0.0 into
// 0), and it counts as included.
void discrete_inward(py::object& bound, py::object& in, const py::object& di, double inward, const char* round) {
    const py::object& np = mvx::numpy();
    const py::int_ zero(0), one(1);
    py::object d = bound[di], din = in[di];
    py::object off = cmp(din, zero, Py_EQ);
    py::object whole = off & cmp(mvx::call(np.attr("trunc"), d), d, Py_EQ);
    d[whole] = at(d, whole) + py::float_(inward);
    bound[di] = mvx::call(np.attr(round), d) + py::float_(0.0);
    din[off] = one;
    in[di] = din;
}

// Both sides.
void discrete_bounds(Bounds& b, const py::object& di) {
    discrete_inward(b.lb, b.lbin, di, 0.6, "ceil");
    discrete_inward(b.ub, b.ubin, di, -0.6, "floor");
}

// "RI": precisions (None: 4 for every variable) must be a list without
// negative entries; P is then its array, or None for the 4s.
py::object ri_precisions(const py::object& precisions, Py_ssize_t nvar);

// "RI": excluded continuous bounds move inward by 1 / 10^p, upper bounds
// first, and count as included; P holds every variable's p.
void continuous_inward(Bounds& b, const py::object& ci, const py::object& P) {
    const py::object& np = mvx::numpy();
    const py::int_ zero(0), one(1);
    auto step = [&](const py::object& j) {
        return py::float_(1.0) /
               mvx::call(np.attr("power"), 10.0, mvx::call(np.attr("array"), at(P, j), mvx::arg("dtype") = float64()));
    };
    py::object j = at(ci, cmp(at(b.ubin, ci), zero, Py_EQ));
    b.ub[j] = at(b.ub, j) - step(j);
    b.ubin[j] = one;
    j = at(ci, cmp(at(b.lbin, ci), zero, Py_EQ));
    b.lb[j] = at(b.lb, j) + step(j);
    b.lbin[j] = one;
}

// any(P < 0) over P's first axis, a block of it at a time (a whole array up
// to kWholeColumns).
bool any_negative(const py::object& P) {
    const py::int_ zero(0);
    const Py_ssize_t n = mvx::cast<Py_ssize_t>(mvx::call(mvx::numpy().attr("shape"), P)[zero]);
    if (n <= kWholeColumns) return any(cmp(P, zero, Py_LT));
    return !mvx::polled_blocks_while(static_cast<size_t>(n), 4, mvx::interpreter_stop(), [&](mvx::Block k) {
        return !any(cmp(P[py::slice(static_cast<Py_ssize_t>(k.lo), static_cast<Py_ssize_t>(k.hi), 1)], zero, Py_LT));
    });
}

// P (after a poll: its conversion came before) once no entry is below 0,
// numbers by numpy's comparison, objects by their float64 values; else msg.
// The values checked are the call's own, and the ones it goes on with: an
// array held elsewhere (the caller's vector) is copied first, and an object
// array becomes its float64 values.
py::object not_negative(py::object P, const char* msg) {
    mvx::poll_interpreter();
    if (mvx::is_ndarray(P) && !mvx::held_alone(P)) P = mvx::own_copy(P);
    if (any_negative(P)) mvx::fail(msg);
    const py::object values = entry_values(P);
    if (values.ptr() == P.ptr()) return P;
    const auto v = mvx::as_array<mvx::array_t<double>>(values, "precisions");
    if (mvx::_checkA(v.data(), static_cast<size_t>(v.size()), mvx::interpreter_stop()) != 0) mvx::fail(msg);
    return values;
}

py::object ri_precisions(const py::object& precisions, Py_ssize_t nvar) {
    if (precisions.is_none()) return mvx::call(mvx::numpy().attr("full"), nvar, 4.0);
    if (!PyList_Check(precisions.ptr()))
        mvx::fail("error in mkdesc: precisions must be a list. (输入参数precisions必须是list类型。)");
    return not_negative(
        mvx::call(mvx::numpy().attr("array"), entries_once(precisions)),
        "error in mkdesc: The elements of precisions must not be smaller than 0. (输入参数precisions的元素必须不小于0。)");
}

// "BG": precisions (None: 4 for every variable) a list or a vector without
// negative entries, as an array.
py::object bg_precisions(const py::object& precisions, Py_ssize_t nvar) {
    py::object P = precisions;
    if (P.is_none()) return mvx::call(mvx::numpy().attr("full"), nvar, 4.0);
    if (PyList_Check(P.ptr())) P = mvx::call(mvx::numpy().attr("array"), entries_once(P));
    else if (!is_vector(P))
        mvx::fail(
            "error in mkdesc: precisions must be a Numpy vector or a list. (precisions必须为Numpy ndarray类型的一维数组或者是1D的list列表。)");
    return not_negative(
        std::move(P),
        "error in mkdesc: The elements of precisions must not be smaller than 0 when using binary/gray-code. (当使用二进制/格雷码编码时，决策变量的精度矩阵precisions的元素必须不小于0。)");
}

// "BG": the code lengths (PRECI) of n variables, continuous ones checked
// first; each at most 31 (a NaN length counts as too long).
py::object code_lengths(const Bounds& b, const Kinds& k, const py::object& P, Py_ssize_t n) {
    const py::object& np = mvx::numpy();
    auto fits = [](const py::object& lengths) {
        if (!all(cmp(lengths, py::int_(31), Py_LE)))
            mvx::fail(
                "error in mkdesc: The length of the code should not be bigger than 31. (当使用二进制/格雷码编码时，变量对应的二进制/格雷码长度不能超过31。)");
        return lengths;
    };
    py::object p0 = mvx::call(np.attr("array"), at(P, k.ci), mvx::arg("dtype") = float64());
    py::object lc = fits(mvx::call(np.attr("ceil"),
                                   mvx::call(np.attr("log2"),
                                             (at(b.ub, k.ci) - at(b.lb, k.ci)) * mvx::call(np.attr("power"), 10.0, p0) +
                                                 py::float_(1.0))));
    py::object ld = fits(mvx::call(np.attr("ceil"),
                                   mvx::call(np.attr("log2"), at(b.ub, k.di) - at(b.lb, k.di) + py::float_(1.0))));
    const py::object PRECI = mvx::call(np.attr("zeros"), n);
    (void)mvx::numpy_result(PRECI, "numpy.zeros", {n}, mvx::Use::numpy_write);
    PRECI[k.ci] = lc;
    PRECI[k.di] = ld;
    return PRECI;
}

[[noreturn]] void bg_order_fault(const Bounds& b) {
    print_bounds(b.lb, b.ub);
    mvx::fail(
        "error in mkdesc: The upper bound must be bigger than the lower bound when using binary/gray code. (当使用二进制/格雷编码时，决策变量范围的上界必须大于下界。)");
}

[[noreturn]] void dr_order_fault(const Bounds& b) {
    print_bounds(b.lb, b.ub);
    mvx::fail(
        "error in mkdesc: The upper bound must be or bigger than the lower bound when using real code or permutation code. (当使用实值编码或排列编码时，决策变量范围的上界必须不小于下界。)");
}

// "BG": FieldD, rows PRECI (the code lengths), lb, ub, codes, scales, lbin,
// ubin, varTypes.  The bounds must be in order; then the precisions and the
// code lengths.
py::object field_d(const Bounds& b, const Kinds& k, const py::object& precisions, py::object codes, py::object scales,
                   const py::object& varTypes, Py_ssize_t nvar) {
    const py::object& np = mvx::numpy();
    if (codes.is_none()) codes = mvx::call(np.attr("zeros"), nvar);
    if (scales.is_none()) scales = mvx::call(np.attr("zeros"), nvar);
    if (!all(cmp(b.ub - b.lb, py::int_(0), Py_GT))) bg_order_fault(b);
    const py::object P = bg_precisions(precisions, nvar);
    py::object PRECI = code_lengths(b, k, P, nvar);
    return mvx::call(np.attr("vstack"), mvx::make_tuple(PRECI, b.lb, b.ub, codes, scales, b.lbin, b.ubin, varTypes));
}

// "RI" and "P": FieldDR, rows lb, ub, varTypes; no bound may lie above its
// upper bound.
py::object field_dr(const Bounds& b, const py::object& varTypes) {
    if (!all(cmp(b.ub - b.lb, py::int_(0), Py_GE))) dr_order_fault(b);
    return mvx::call(mvx::numpy().attr("vstack"), mvx::make_tuple(b.lb, b.ub, varTypes));
}

// ------------------------------------------------------------ by blocks --

// A numpy array of one dimension, n entries and a numeric (or bool) element
// type: its columns can be taken block by block with the results of whole
// rows.
bool columnwise(const py::object& o, Py_ssize_t n) {
    if (!mvx::is_ndarray(o)) return false;
    const auto a = mvx::as_array(o, "a numpy array");
    if (a.ndim() != 1 || a.shape(0) != n) return false;
    const char kind = a.dtype().kind();
    return kind == 'b' || kind == 'i' || kind == 'u' || kind == 'f';
}

// numpy.ones(n, dtype), written a block at a time.
py::object ones(Py_ssize_t n, const char* dtype) {
    const py::object& np = mvx::numpy();
    const bool whole = n <= kWholeColumns;
    const py::object v = mvx::call(np.attr(whole ? "ones" : "empty"), n, mvx::arg("dtype") = dtype);
    // the caller writes it
    (void)mvx::numpy_result(v, whole ? "numpy.ones" : "numpy.empty", {n}, mvx::Use::numpy_write);
    if (whole) return v;
    mvx::polled_blocks(static_cast<size_t>(n), 1, mvx::interpreter_stop(), [&v](mvx::Block k) {
        v[py::slice(static_cast<Py_ssize_t>(k.lo), static_cast<Py_ssize_t>(k.hi), 1)] = py::int_(1);
    });
    return v;
}

// body(cols, n) for the blocks of n columns, a poll between two.
template <typename Body>
void by_columns(Py_ssize_t nvar, Body&& body) {
    mvx::polled_blocks(static_cast<size_t>(nvar), kColumnSteps, mvx::interpreter_stop(), [&](mvx::Block k) {
        body(py::slice(static_cast<Py_ssize_t>(k.lo), static_cast<Py_ssize_t>(k.hi), 1),
             static_cast<Py_ssize_t>(k.hi - k.lo));
    });
}

// Whether ub - lb > 0 (strict) or >= 0 holds everywhere.
bool ordered(const Bounds& b, Py_ssize_t nvar, int op) {
    bool in_order = true;
    by_columns(nvar, [&](const py::slice& cols, Py_ssize_t) {
        if (in_order) in_order = all(cmp(py::object(b.ub[cols]) - py::object(b.lb[cols]), py::int_(0), op));
    });
    return in_order;
}

// numpy.vstack(rows), each row taken through numpy.asarray first (a poll
// after each): made a block of columns at a time where every row is
// columnwise (the element type that of numpy.vstack of the rows' first
// entries), else by numpy.vstack.
py::object stacked(const std::vector<py::object>& given, Py_ssize_t nvar) {
    const py::object& np = mvx::numpy();
    py::tuple rows(given.size());
    bool columns = true;
    for (size_t r = 0; r < given.size(); ++r) {
        rows[r] = mvx::call(np.attr("asarray"), given[r]);
        mvx::poll_interpreter();
        columns = columns && columnwise(rows[r], nvar);
    }
    if (!columns) return mvx::call(np.attr("vstack"), rows);
    const py::slice first(0, 1, 1);
    py::list heads;
    for (const py::handle r : rows) heads.append(r[first]);
    const py::object dtype = mvx::call(np.attr("vstack"), heads).attr("dtype");
    const py::object out = mvx::call(np.attr("empty"), mvx::make_tuple(rows.size(), nvar), dtype);
    (void)mvx::numpy_result(out, "numpy.empty", {static_cast<Py_ssize_t>(rows.size()), nvar},
                             mvx::Use::numpy_write);
    by_columns(nvar, [&](const py::slice& cols, Py_ssize_t) {
        for (size_t r = 0; r < rows.size(); ++r) out[mvx::make_tuple(r, cols)] = rows[r][cols];
    });
    return out;
}

// FieldD or FieldDR of more than kWholeColumns variables whose bounds,
// border flags and types are columnwise: the steps of the whole-array form
// (their faults, prints and results) taken a block of columns at a time.
// Precisions, codes or scales that are not columnwise are taken whole, as
// there.  The varTypes row is `types`, numpy.asarray(varTypes), which is
// what stacking makes of varTypes too.
py::object by_blocks(const py::object& Encoding, Bounds& b, const py::object& types, const py::object& precisions,
                     py::object codes, py::object scales, Py_ssize_t nvar) {
    const py::object& np = mvx::numpy();
    // The encoding's comparisons in the whole-array form's order; a check of
    // the precisions there comes after the discrete bounds, which raise no
    // fault for columnwise rows.
    const bool isRI = truth(cmp(Encoding, py::str("RI"), Py_EQ));
    py::object P;
    if (isRI) P = ri_precisions(precisions, nvar);
    const bool isBG = truth(cmp(Encoding, py::str("BG"), Py_EQ));
    if (!isBG && !isRI && !truth(cmp(Encoding, py::str("P"), Py_EQ)))
        mvx::fail("error in mkdesc: Encoding error. (Encoding必须为BG,RI或P。)");
    const bool p_columns = isRI && columnwise(P, nvar);
    by_columns(nvar, [&](const py::slice& cols, Py_ssize_t) {
        Bounds c = columns(b, cols);
        const Kinds k = kinds(types[cols]);
        discrete_bounds(c, k.di);
        if (p_columns) continuous_inward(c, k.ci, P[cols]);
    });
    if (isRI && !p_columns) continuous_inward(b, kinds(types).ci, P);

    if (!isBG) {
        if (!ordered(b, nvar, Py_GE)) dr_order_fault(b);
        return stacked({b.lb, b.ub, types}, nvar);
    }
    if (codes.is_none()) codes = mvx::call(np.attr("zeros"), nvar);
    if (scales.is_none()) scales = mvx::call(np.attr("zeros"), nvar);
    if (!ordered(b, nvar, Py_GT)) bg_order_fault(b);
    P = bg_precisions(precisions, nvar);
    py::object PRECI;
    if (columnwise(P, nvar)) {
        PRECI = mvx::call(np.attr("empty"), nvar);
        (void)mvx::numpy_result(PRECI, "numpy.empty", {nvar}, mvx::Use::numpy_write);
        by_columns(nvar, [&](const py::slice& cols, Py_ssize_t n) {
            PRECI[cols] = code_lengths(columns(b, cols), kinds(types[cols]), P[cols], n);
        });
    } else {
        PRECI = code_lengths(b, kinds(types), P, nvar);
    }
    return stacked({PRECI, b.lb, b.ub, codes, scales, b.lbin, b.ubin, types}, nvar);
}

// numpy.array(m[r]) (float64 where `f64`): a new array the call may write.
py::object row_copy(const py::object& m, const py::int_& r, bool f64) {
    const py::object row = m[r];
    const py::object& array = mvx::numpy().attr("array");
    py::object c = f64 ? mvx::call(array, row, mvx::arg("dtype") = float64()) : mvx::call(array, row);
    (void)mvx::numpy_result(c, "numpy.array", row, mvx::Use::numpy_write);
    return c;
}

// numpy.array(varTypes), the values numpy.asarray gives, as the call's own
// array, each entry read once (entry_once): of a list's entries before
// numpy reads them, of an array of objects in the copy.  The kinds and the
// varTypes row of the descriptor are both made from it.
py::object own_types(const py::object& varTypes) {
    const bool list = PyList_Check(varTypes.ptr());
    const py::object given = list ? entries_once(varTypes) : varTypes;
    py::object types = mvx::call(mvx::numpy().attr("array"), given);
    const bool own = mvx::held_alone(types);  // else a replaced numpy.array's
    const mvx::array a = mvx::numpy_result(types, "numpy.array", given);
    if (!own) types = mvx::own_copy(types);
    if (list || a.dtype().kind() != 'O' || a.ndim() != 1) return types;
    mvx::polled_units(static_cast<size_t>(a.shape(0)), 1024, mvx::interpreter_stop(), [&types](size_t i) {
        const py::int_ at(i);
        types[at] = entry_once(py::object(types[at]));
    });
    return types;
}

}  // namespace

static py::object mkdesc(py::args args, py::kwargs kw) {
    auto a = mvx::bind("mkdesc", args, kw,
                       {mvx::req("Encoding"), mvx::req("varTypes"), mvx::req("ranges"), mvx::opt("borders"),
                        mvx::opt("precisions"), mvx::opt("codes"), mvx::opt("scales")});
    py::object Encoding = a[0], varTypes = plain(a[1]), ranges = plain(a[2]), borders = plain(a[3]),
               precisions = plain(a[4]), codes = plain(a[5]), scales = plain(a[6]);
    // the variables are the list's entries as the call found them: Python
    // code run below may change the caller's list
    if (PyList_Check(varTypes.ptr())) varTypes = mvx::owned(PyList_GetSlice(varTypes.ptr(), 0, PY_SSIZE_T_MAX));
    const py::object& np = mvx::numpy();
    const py::int_ zero(0), one(1);
    // Overflowing powers and infinite bounds are judged by the checks
    // themselves, so numpy's floating-point warnings are off for the call.
    const mvx::Entered quiet(mvx::call(np.attr("errstate"), mvx::arg("all") = "ignore"), "mkdesc");

    if (!PyList_Check(varTypes.ptr()) && !is_vector(varTypes))
        mvx::fail(
            "error in mkdesc: VarTypes must be a Numpy vector or a list. (varTypes必须为Numpy ndarray类型的一维数组或者是1D的list列表。)");
    const Py_ssize_t NVAR = static_cast<Py_ssize_t>(py::len(varTypes));
    const bool blocks = NVAR > kWholeColumns;
    if (truth(cmp(Encoding, py::str("P"), Py_EQ))) varTypes = ones(NVAR, "int32");
    if (mvx::compare(ranges.attr("shape")[one], NVAR, Py_NE))
        mvx::fail("error in mkdesc: VarTypes and ranges disagree. (决策变量的个数和范围矩阵ranges的列数不相等。)");
    const bool all_in = borders.is_none();
    if (all_in && !blocks) borders = mvx::call(np.attr("ones"), mvx::make_tuple(2, NVAR));
    if (!all_in && mvx::compare(borders.attr("shape")[one], NVAR, Py_NE))
        mvx::fail("error in mkdesc: VarTypes and borders disagree. (决策变量的个数和边界矩阵borders的列数不相等。)");

    // The conversions of the caller's rows, a poll after each.
    // The steps below write into these copies: each must be numpy's own new
    // array, never one of the caller's (a replaced numpy.array may return its
    // argument).
    Bounds b;
    b.lb = row_copy(ranges, zero, true);
    mvx::poll_interpreter();
    b.ub = row_copy(ranges, one, true);
    mvx::poll_interpreter();
    b.lbin = all_in && blocks ? ones(NVAR, "float64") : row_copy(borders, zero, false);
    mvx::poll_interpreter();
    b.ubin = all_in && blocks ? ones(NVAR, "float64") : row_copy(borders, one, false);
    mvx::poll_interpreter();
    const py::object types = own_types(varTypes);
    mvx::poll_interpreter();
    if (blocks && columnwise(b.lb, NVAR) && columnwise(b.ub, NVAR) && columnwise(b.lbin, NVAR) &&
        columnwise(b.ubin, NVAR) && columnwise(types, NVAR))
        return by_blocks(Encoding, b, types, precisions, codes, scales, NVAR);

    const Kinds k = kinds(types);
    discrete_bounds(b, k.di);
    const bool isRI = truth(cmp(Encoding, py::str("RI"), Py_EQ));
    if (isRI) continuous_inward(b, k.ci, ri_precisions(precisions, NVAR));
    if (truth(cmp(Encoding, py::str("BG"), Py_EQ))) return field_d(b, k, precisions, codes, scales, types, NVAR);
    if (isRI || truth(cmp(Encoding, py::str("P"), Py_EQ))) return field_dr(b, types);
    mvx::fail("error in mkdesc: Encoding error. (Encoding必须为BG,RI或P。)");
}

MVX_MODULE(mkdesc, m) {
    mvx::def(m, "mkdesc", &mkdesc, kDoc);
}
