// The Python-facing body that mkmixed, mkwhole and mkcont share: checks,
// conversions, seed draw, allocation and kernel call.  Each module hands in
// its kind and its own texts.
#pragma once

#include <climits>

#include "create/kernels/mkuniform.hpp"
#include "host/host.hpp"
#include "host/stop.hpp"

namespace mvx {
namespace uniform {

// What one module says: its name and its messages, each whole.
struct Texts {
    const char* name;
    const char* parallel;   // Parallel neither None nor a bool
    const char* nind;       // Nind not a Python int > 0
    const char* field;      // FieldDR without 3 rows
    const char* int_range;  // ValueError: bounds whose values cannot be int32 (not used by mkcont)
};

template <Uniform K>
inline py::object call(const Texts& t, const py::args& args, const py::kwargs& kw) {
    auto a = bind(t.name, args, kw, {req("Nind"), req("FieldDR"), opt("Parallel", false)});
    const py::object &Nind = a[0], &FieldDR = a[1];
    const int parallel = parallel_flag(a[2], t.parallel) ? 1 : 0;
    const Shape2 shape = shape2(FieldDR);
    if (!is_positive_int(Nind)) fail(t.nind);
    if (compare(shape.rows, 3, Py_NE)) fail(t.field);

    // The rows are taken before the seed draw, so that the int32 check below
    // can precede it; a row numpy cannot convert still costs the draw.  A
    // plain float64 descriptor is read straight from its buffer.
    std::vector<double> lbv, ubv;
    std::vector<int32_t> vtv;
    const bool plain = is_plain_f64_matrix(FieldDR) && f64_row(FieldDR, 0, lbv) && f64_row(FieldDR, 1, ubv) &&
                       (K != Uniform::Mixed || f64_row(FieldDR, 2, vtv));
    if (!plain) {
        try {
            const py::object F = methods_of(FieldDR, c_array(FieldDR));
            // numpy's cast of a row, a poll, then its copy
            auto take = [&F](int k, auto& out) {
                using T = typename std::decay_t<decltype(out)>::value_type;
                const auto row = own_copy<T>(py::object(F[py::int_(k)]), mvx::Layout::c);
                poll_interpreter();
                out.clear();
                append_polled(out, row.data(), static_cast<size_t>(row.size()));
            };
            poll_interpreter();
            take(0, lbv);
            take(1, ubv);
            if constexpr (K == Uniform::Mixed) take(2, vtv);
        } catch (py::error_already_set&) {
            (void)rand_delta();
            throw;
        }
    }
    const int32_t* vt = K == Uniform::Mixed ? vtv.data() : nullptr;
    const Py_ssize_t ncols = static_cast<Py_ssize_t>(lbv.size());
    // Rows that disagree with the column count (an array subclass with an
    // indexing of its own) would be read out of bounds; the count is also
    // compared as the C int the kernel loops to, whatever the shape entry's
    // own comparison answers.
    static const char* const kRowsErr = "FieldDR rows do not match its column count.";
    if (static_cast<Py_ssize_t>(ubv.size()) != ncols ||
        (K == Uniform::Mixed && static_cast<Py_ssize_t>(vtv.size()) != ncols) ||
        compare(shape.cols, static_cast<long>(ncols), Py_NE))
        raise(PyExc_ValueError, kRowsErr);

    const StopCheck stop = interpreter_stop();
    bool int_result = K == Uniform::Whole;  // mkmixed: int32 when no varTypes entry is 0
    if constexpr (K == Uniform::Mixed) {
        // a type tested, until the first continuous one
        int_result = polled_while(static_cast<size_t>(ncols), 1, stop, [vt](size_t j) { return vt[j] != 0; });
    }
    if (int_result && !uniform_fits_int32<K>(static_cast<size_t>(ncols), lbv.data(), ubv.data(), vt, stop))
        raise(PyExc_ValueError, t.int_range);

    (void)int_within(Nind, 1, LLONG_MAX, t.nind);  // the rows as C reads them
    const int32_t randDelta = rand_delta();
    const py::object n = exact_int(Nind);
    mvx::dtype dt = int_result ? mvx::dtype::of<int32_t>() : mvx::dtype::of<double>();
    // numpy.empty((Nind, Lind), dt); a size the kernel cannot take is still
    // allocated by numpy first, and then refused below.
    const long long rows = PyLong_AsLongLong(n.ptr());
    if (rows == -1 && PyErr_Occurred()) PyErr_Clear();
    mvx::array Chrom = rows > 0 && rows <= kIntMax && ncols <= kIntMax
                           ? mvx::array(dt, std::vector<Py_ssize_t>{static_cast<Py_ssize_t>(rows), ncols})
                           : mvx::array(mvx::call(numpy().attr("empty"), mvx::make_tuple(n, ncols), dt));
    const int nind = to_c_int(n), lind = to_c_int(shape.cols);
    if (lind != ncols) raise(PyExc_ValueError, kRowsErr);

    double* lb = lbv.data();
    double* ub = ubv.data();
    void* out = Chrom.mutable_data();
    if constexpr (K == Uniform::Mixed) {
        if (int_result) _mkmixed_int(static_cast<int32_t*>(out), nind, lind, lb, ub, vt, randDelta, parallel, stop);
        else _mkmixed(static_cast<double*>(out), nind, lind, lb, ub, vt, randDelta, parallel, stop);
    } else if constexpr (K == Uniform::Whole) {
        _mkwhole(static_cast<int32_t*>(out), nind, lind, lb, ub, randDelta, parallel, stop);
    } else {
        _mkcont(static_cast<double*>(out), nind, lind, lb, ub, randDelta, parallel, stop);
    }
    return std::move(Chrom);
}

}  // namespace uniform
}  // namespace mvx

// clang-format off
// The call forms, the inputs and the heading of the outputs in the help text
// of the module `name`.
#define MVX_MKUNIFORM_DOC_CALLS(name)                                          \
    "语法:\n"                                                                  \
    "    Chrom = " name "(Nind, FieldDR)\n"                                    \
    "    Chrom = " name "(Nind, FieldDR, Parallel)\n"                          \
    "\n"                                                                       \
    "输入参数:\n"                                                              \
    "    Nind     - int, 种群个体数 (number of individuals)。\n"               \
    "    FieldDR  - 实值译码矩阵, 3行, 每一列对应一个变量:\n"                  \
    "               [lb;        % 变量下界 (lower bounds)\n"                   \
    "                ub;        % 变量上界 (upper bounds)\n"                   \
    "                varTypes]  % 变量类型 (0:continued | 1:discrete)\n"       \
    "    Parallel - bool, 是否采用并行随机数方案, 缺省或为None时为False。\n"  \
    "\n"                                                                       \
    "输出参数:\n"
// clang-format on

// The texts of the module `name` (uniform::Texts), its int32 fault last.
#define MVX_UNIFORM_TEXTS(name, int_range) \
    mvx::uniform::Texts { \
        name, "error in " name ": Parallel must be None, True or False. (传入参数Parallel必须是None,True或者False。)", \
            "error in " name ": Nind must be an integer > 0. (种群规模Nind必须为一个大于0的整数。)", \
            "error in " name \
            ": FieldDR must be a matrix with 3 rows. (译码矩阵FieldDR必须是3行的Numpy ndarray类型矩阵。)", \
            int_range \
    }
