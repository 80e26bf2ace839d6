// The frame of the three non-dominated sorting modules (layertree, layerseq,
// layerelim): one signature, the argument checks and their messages, the
// objectives brought into the minimisation space by maxormins, the
// feasibility penalty, and the needNum / needLevel conversions.  layerelim
// takes the needNum and needLevel steps after the CV step and caps needNum
// before converting it; that is the frame's one variation.
//
// Also the core that layertree and layerseq share around their level
// kernels: the distinct rows in lexicographic order, the kernel over them,
// and the levels spread back to every row.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "common/mulrow.hpp"
#include "common/polled.hpp"
#include "host/host.hpp"
#include "host/minspace.hpp"
#include "host/stop.hpp"
#include "host/version.hpp"
#include "sorting/kernels/domlevels.hpp"
#include "sorting/kernels/rowunique.hpp"

namespace mvx {
namespace sorting {

// The level kernels' common form (dominance_levels, cover_levels; the
// modules' own kernels for one or two objectives, tree::layersort and
// seq::layersort).
using LevelKernel = void (*)(const double* const*, size_t, int, int, int, int32_t*, int64_t*, const int32_t*,
                             const StopCheck&);

// The core of a module: (_ObjV, needNum, needLevel) -> (levels, criLevel).
using Core = py::tuple (*)(const mvx::array& ObjV, int needNum, int needLevel);

enum class Order { frame, elim };

// The module's three check messages (MVX_MS_MAXORMINS_ERR etc. of its name).
struct Messages {
    const char* maxormins;
    const char* cv_dim;
    const char* cv_rows;
};

[[noreturn]] void wrong_dims(Py_ssize_t expected, Py_ssize_t got);

// The public function: binds (ObjV, needNum, needLevel, CV, maxormins),
// checks and converts them in the module's order and calls its core.
py::object call(const char* name, const py::args& args, const py::kwargs& kw, const Messages& msg, Core core,
                Order order);

// The float64 form of kernel levels spread back to the rows: 0 becomes inf.
mvx::array_t<double> row_levels(const int32_t* levels, const size_t* back, size_t n);

// The distinct rows of _ObjV in lexicographic order, contiguous, with their
// multiplicities and each row's distinct row: numpy's unique over rows.  A
// native sort gives them, except where two rows holding NaN sort alike
// (their order is then numpy's own choice): numpy gives those.
struct Distinct {
    bool nan = false;
    bool tied = false;  // numpy gave the rows
    std::vector<const double*> rowPtr;
    std::vector<int32_t> rowCount;
    std::vector<size_t> back;
    std::vector<double> rows;  // rowPtr's memory
};

// X's n rows of m values (C-contiguous float64) in memory the call owns.  X
// may be the caller's own array, which a signal handler may rewrite at any
// poll: a sort whose rows change between two comparisons runs past its range,
// and a NaN written after the NaN test breaks the order it chose.  So the
// rows are read once, and everything that orders, counts or levels them reads
// this copy.
inline std::vector<double> own_rows(const mvx::array& X, size_t n, size_t m) {
    std::vector<double> v;
    append_polled(v, static_cast<const double*>(X.data()), n * m);
    return v;
}

// The most values of a matrix whose distinct rows the kernels read where
// they lie among its rows (1 MiB): a larger one has them copied together, in
// the kernels' order.
constexpr size_t kScatteredRows = size_t(1) << 17;

// `own` holds X's rows (own_rows), which become the native form's rows;
// numpy's unique, where it decides, is handed X.
inline Distinct distinct_rows(const mvx::array& X, std::vector<double> own, size_t n, size_t m) {
    const StopCheck stop = interpreter_stop();
    Distinct d;
    d.rows = std::move(own);
    const double* x = d.rows.data();
    d.nan = has_nan(x, n * m, stop);
    if (!d.nan || !nan_rows_alike(x, n, m, stop)) {
        RowUnique u = unique_rows(x, n, m, d.nan, stop);
        const size_t k = u.first.size();
        d.rowPtr.reserve(k);
        if (n * m <= kScatteredRows) {
            // each distinct row's first occurrence, where it lies
            polled_units(k, 1, stop, [&d, x, m, first = u.first.data()](size_t i) { d.rowPtr.push_back(x + first[i] * m); });
        } else {
            // rows that outgrow the caches are copied into the kernels' order: m values a row
            std::vector<double> rows;
            rows.reserve(k * m);
            polled_units(k, m + 1, stop, [&d, &rows, x, m, first = u.first.data()](size_t i) {
                const double* r = x + first[i] * m;
                d.rowPtr.push_back(rows.data() + rows.size());
                rows.insert(rows.end(), r, r + m);
            });
            d.rows.swap(rows);
        }
        d.rowCount = std::move(u.counts);
        d.back = std::move(u.back);
        return d;
    }
    d.tied = true;
    py::tuple t = mvx::call(numpy().attr("unique"), X, mvx::arg("return_index") = false,
                            mvx::arg("return_inverse") = true, mvx::arg("return_counts") = true, mvx::arg("axis") = 0);
    // numpy's three arrays as the loops below read them: C-contiguous,
    // aligned, native (a copy of one that is not)
    constexpr int kRead = mvx::array::c_style | mvx::array::forcecast | mvx::nd::aligned;
    const mvx::array_t<double, kRead> uni(t[0]);
    mvx::array_t<int64_t, kRead> inv(mvx::call(t[1].attr("reshape"), -1));
    mvx::array_t<int32_t, kRead> cnt(mvx::call(t[2].attr("astype"), mvx::dtype::of<int32_t>()));
    // The kernels trust these sizes: numpy's answer is checked before use.
    const size_t nu = uni.ndim() == 2 ? static_cast<size_t>(uni.shape(0)) : 0;
    if (uni.ndim() != 2 || static_cast<size_t>(uni.shape(1)) != m || static_cast<size_t>(cnt.size()) != nu ||
        static_cast<size_t>(inv.size()) != n)
        raise(PyExc_RuntimeError, "the distinct rows of ObjV do not match its rows");
    d.back.reserve(n);
    polled_units(n, 2, stop, [&d, nu, v = inv.data()](size_t r) {
        if (v[r] < 0 || static_cast<size_t>(v[r]) >= nu)
            raise(PyExc_RuntimeError, "the distinct rows of ObjV do not match its rows");
        d.back.push_back(static_cast<size_t>(v[r]));
    });
    // numpy's rows copied: a replaced numpy.unique may keep its result and
    // rewrite it while the kernels run
    d.rows.clear();
    append_polled(d.rows, uni.data(), nu * m);
    d.rowPtr.reserve(nu);
    d.rowCount.reserve(nu);
    polled_units(nu, 2, stop, [&d, m, c = cnt.data(), r = d.rows.data()](size_t i) {
        d.rowPtr.push_back(r + i * m);
        d.rowCount.push_back(c[i]);
    });
    return d;
}

// The levels of the distinct rows by `kernel`, spread back to every row.
inline py::tuple spread_levels(const Distinct& d, size_t n, size_t m, int needNum, int needLevel, LevelKernel kernel) {
    const StopCheck stop = interpreter_stop();
    std::vector<int32_t> levels = polled_fill<int32_t>(d.rowPtr.size(), 0, stop);
    const int needCount = std::min<int64_t>(needNum, static_cast<int64_t>(n));
    int64_t levelNo = 0;
    kernel(d.rowPtr.data(), d.rowPtr.size(), static_cast<int>(m), needCount, needLevel, levels.data(), &levelNo,
           d.rowCount.data(), stop);
    return mvx::make_tuple(row_levels(levels.data(), d.back.data(), n), levelNo);
}

// The core of layertree and layerseq: the distinct rows of _ObjV, their
// levels, spread back to every row.  Without NaN the levels follow from
// dominance alone.  With NaN they follow the module's own kernel for one or
// two objectives (`kernel`), and from three on the covering rule the two
// kernels share (cover_levels).
inline py::tuple unique_core(const mvx::array& X, int needNum, int needLevel, LevelKernel kernel) {
    // Row and objective counts are C ints.
    const size_t n = static_cast<size_t>(to_c_int(X.shape(0))), m = static_cast<size_t>(to_c_int(X.shape(1)));
    const Distinct d = distinct_rows(X, own_rows(X, n, m), n, m);
    const LevelKernel own = m >= 3 ? &cover_levels : kernel;
    return spread_levels(d, n, m, needNum, needLevel, d.nan ? own : &dominance_levels);
}

}  // namespace sorting
}  // namespace mvx

// clang-format off
// Help-text passages the three sorting modules share.  NAME is the module's
// name as a string literal.
#define MVX_SORT_DOC_BODY(NAME)                                                                          \
    "描述:\n"                                                                                            \
    "    对种群个体进行非支配分层, 层级从1开始, 第1层为整个种群中不被任何个体支配的个体。\n"            \
    "    needNum和needLevel均为None时对全部个体进行分层; 否则分层在排好的个体数达到needNum\n"          \
    "    或层级达到needLevel时停止(每一层总是完整地排完)。最后排好的那一层称为临界层(criLevel)。\n"   \
    "\n"                                                                                                 \
    "语法:\n"                                                                                            \
    "    [levels, criLevel] = " NAME "(ObjV)\n"                                                          \
    "    [levels, criLevel] = " NAME "(ObjV, needNum)\n"                                                 \
    "    [levels, criLevel] = " NAME "(ObjV, needNum, needLevel)\n"                                      \
    "    [levels, criLevel] = " NAME "(ObjV, needNum, needLevel, CV)\n"                                  \
    "    [levels, criLevel] = " NAME "(ObjV, needNum, needLevel, CV, maxormins)\n"                       \
    "\n"                                                                                                 \
    "输入参数:\n"                                                                                        \
    MVX_MS_DOC_OBJV                                                                                      \
    "    needNum : int - (可选参数) 最少需要分层的个体数, 缺省或为None时为全部个体数。\n"                \
    "    needLevel : int - (可选参数) 最多分到第几层, 缺省或为None时为全部个体数。\n"                    \
    MVX_MS_DOC_CV                                                                                        \
    MVX_MS_DOC_MAXORMINS                                                                                 \
    "\n"                                                                                                 \
    "输出参数:\n"                                                                                        \
    "    levels : array - 一维数组, 各个体所在的层级(1, 2, ...), 未分层的个体为inf。\n"                 \
    "    criLevel : int - 临界层的层级。\n"                                                              \
    "\n"
// clang-format on
