// The Python-facing body that the three rearranging mutations share
// (pertshift, pertreverse, pertexch).  Each module states what is its own in
// a seg::Entry (its messages, its length argument, how it reads Pm and Pr)
// and hands call() its two kernel calls; call() does the rest, in this order:
//
//   Parallel; Encoding ("RI", "BG" or "P"); Nind, Lind = OldChrom.shape (the
//   unpacking ValueError when not 2-D, OverflowError beyond 32 bits);
//   Lind < 2: OldChrom itself, nothing further checked or drawn; FieldDR
//   unless "BG" (an ndarray, 2-D, 3 rows, Lind columns); the length argument;
//   Pm; Pr; the seed; then by encoding:
//     "RI":  OldChrom as C-contiguous float64, the result, FieldDR's row
//            copies, the length clamped, the float64 kernel, the result type
//            rule (float64 unless no varTypes entry is 0; the int32 form
//            refuses NaN and infinite genes with ValueError);
//     "BG", "P": OldChrom as C-contiguous int32 (floats truncated), the
//            result, the length clamped, the int32 kernel.
//
// The length argument (MoveLen, InvertLen): None is the int Lind (largest
// length Lind); a Python int (bools count) of at least `least` is the largest
// length; a list of exactly one int of at least `least` is the fixed length
// (pertshift wants the element's type to be exactly int, pertreverse any int
// instance); anything else is illegal.  Before the kernel call it is clamped
// to Lind - `below_lind`.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>

#include "host/host.hpp"
#include "host/realpop.hpp"
#include "host/riargs.hpp"

// clang-format off
// The messages pertshift and pertreverse word alike, for the function `fn`
// (a string literal): the first six members of its Entry, and its Pm.
#define MVX_SEG_ENTRY_TEXTS(fn)                                                                            \
    fn, "error in " fn ": Parallel must be None, True or False. (传入参数Parallel必须是None,True或者False。)", \
        "error in " fn ": Encoding must be RI, BG or P. (染色体编码必须是是RI, BG 或P。)",                    \
        "error in " fn ": FieldDR must be an array. (译码矩阵FieldDR必须是Numpy ndarray类型矩阵。)",         \
        "error in " fn ": FieldDR must be a matrix with 3 rows. (译码矩阵必须有3行。)",                       \
        "error in " fn ": FieldDR and OldChrom disagree. (译码矩阵的列数必须等于种群的列数。)"
// clang-format on
#define MVX_SEG_PM(fn) \
    mvx::seg::ProbArg{1.0, "error in " fn ": The type of Pm must be int or float. (变异概率Pm必须是float或int类型。)", \
                      "error in " fn ": Pm must be in [0, 1]. (变异概率Pm必须在[0, 1]之间。)"}

namespace mvx {
namespace seg {

struct LengthArg {
    long least;            // smallest value accepted
    long below_lind;       // clamped to Lind - below_lind
    bool exact_element;    // a list element must be exactly int (not a bool)
    const char* scalar_msg;
    const char* list_msg;
    const char* illegal_msg;
};

// A probability checked for its type (a Python float or int) and its range
// [0, 1] (NaN passes); None is `none`.
struct ProbArg {
    double none;
    const char* type_msg;
    const char* range_msg;
};

struct Entry {
    const char* name;
    const char* parallel_msg;
    const char* encoding_msg;
    const char* array_msg;  // FieldDR not an ndarray
    const char* rows_msg;   // FieldDR without 3 rows
    const char* cols_msg;   // FieldDR without Lind columns
    const LengthArg* length;  // none: no length argument
    const ProbArg* pm;        // none: Pm by float conversion, None is 1.0, no range check
    const ProbArg* pr;        // none: no Pr
};

// What the kernels are handed besides the buffers.
struct Call {
    size_t Nind, Lind;
    double pm, pr;
    size_t len;  // the clamped length
    bool fixed;  // the length came as a one-element list
    int randDelta;
    bool Parallel;
};

// The arguments as bound (a null handle for one the module does not take).
struct Args {
    py::object Encoding, OldChrom, FieldDR, Pm, Len, Pr, Parallel;
};

inline bool is_list(py::handle o) { return PyList_Check(o.ptr()); }

// The length argument checked; `fixed` tells the list form.  The value is
// left as the Python int, to be clamped once Lind is known to the kernel.
inline py::object length_arg(const LengthArg& r, py::handle o, int Lind, bool& fixed) {
    fixed = false;
    if (o.is_none()) return py::int_(Lind);
    if (is_int(o)) {
        if (compare(o, r.least, Py_LT)) fail(r.scalar_msg);
        return py::reinterpret_borrow<py::object>(o);
    }
    if (is_list(o)) {
        py::list l = py::reinterpret_borrow<py::list>(o);
        if (l.size() != 1) fail(r.list_msg);
        py::object e = l[0];
        if (r.exact_element ? !PyLong_CheckExact(e.ptr()) : !is_int(e)) fail(r.list_msg);
        if (compare(e, r.least, Py_LT)) fail(r.list_msg);
        fixed = true;
        return e;
    }
    fail(r.illegal_msg);
}

inline double prob_arg(const ProbArg& r, py::handle given) {
    if (given.is_none()) return r.none;
    if (!PyFloat_Check(given.ptr()) && !PyLong_Check(given.ptr())) fail(r.type_msg);
    const py::object o = plain_number(given);  // the value it holds: its comparisons are not asked
    if (compare(o, 0, Py_LT) || compare(o, 1, Py_GT)) fail(r.range_msg);
    return PyFloat_AsDouble(o.ptr());  // a float, or an int of 0 or 1
}

template <class RiKernel, class IntKernel>
inline py::object call(const Entry& e, const Args& a, RiKernel&& ri, IntKernel&& p) {
    Call c{};
    c.Parallel = parallel_flag(a.Parallel, e.parallel_msg);
    const bool is_ri = !compare(a.Encoding, "RI", Py_NE);
    if (!is_ri && compare(a.Encoding, "BG", Py_NE) && compare(a.Encoding, "P", Py_NE)) fail(e.encoding_msg);
    const bool is_bg = !is_ri && !compare(a.Encoding, "BG", Py_NE);
    const PopShape shape = pop_shape(a.OldChrom);
    if (shape.Lind < 2) return as_it_is(a.OldChrom, shape, e.name);
    if (!is_bg) {
        if (!mvx::is_ndarray(a.FieldDR)) fail(e.array_msg);
        field_shape(a.FieldDR, shape.Lind, e.rows_msg, e.cols_msg);
    }
    py::object len;
    if (e.length) len = length_arg(*e.length, a.Len, shape.Lind, c.fixed);
    c.pm = e.pm ? prob_arg(*e.pm, a.Pm) : (a.Pm.is_none() ? 1.0 : static_cast<double>(py::float_(a.Pm)));
    if (e.pr) c.pr = prob_arg(*e.pr, a.Pr);
    c.randDelta = rand_delta();
    c.Nind = static_cast<size_t>(shape.Nind);
    c.Lind = static_cast<size_t>(shape.Lind);
    // The length as C reads it (its test made again on its own value), clamped.
    auto clamp = [&] {
        if (!e.length) return;
        const LengthArg& r = *e.length;
        const long long v = int_within(len, r.least, LLONG_MAX, c.fixed ? r.list_msg : r.scalar_msg);
        const long top = shape.Lind - r.below_lind;
        c.len = static_cast<size_t>(v > top ? top : v);
    };
    if (is_ri) {
        mvx::array_t<double> chrom = c_array<double>(population_argument(a.OldChrom, shape, e.name));
        mvx::array_t<double> NewChrom = empty<double>(shape.Nind, shape.Lind);
        FieldCopy f = field_rows(a.FieldDR, c.Lind, e.name);
        clamp();
        ri(chrom.data(), f, data(NewChrom), c);
        return ri_result(std::move(NewChrom), f.varTypes, e.name);
    }
    mvx::array_t<int32_t> chrom = c_array<int32_t>(population_argument(a.OldChrom, shape, e.name));
    mvx::array_t<int32_t> NewChrom = empty<int32_t>(shape.Nind, shape.Lind);
    clamp();
    p(chrom.data(), data(NewChrom), c);
    return std::move(NewChrom);
}

}  // namespace seg
}  // namespace mvx
