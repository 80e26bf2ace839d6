// The row loop shared by the decomposition aggregations: result row i is the
// value of objective row f = F + i * fstep and weight row w = W + i * Lind
// around the ideal point z.  fstep is Lind when objective row i goes with
// weight row i, and the constant 0 (OneRow) when one objective row is
// aggregated against every weight row.
//
// An aggregation (Value) adds the terms of the objectives [from, to) of a row
// into its running state, from objective 0 on: add(acc, f, w, z, from, to),
// then finish(acc) gives the row's value.  Its kCost is the steps of one
// objective, kFinish those of the finish: the costs of the polled row loop
// (common/polled.hpp), which adds a long row up in pieces [from, to), its
// running state carried between them.
//
// With no objectives (Lind of 0 or less) every result row is NaN.  Modes 0
// and 1 run the same loop; any other mode, and a row count of 0 or less,
// write nothing.
//
// Plain C++ over raw buffers, no Python.
#pragma once

#include <algorithm>
#include <cstddef>
#include <limits>
#include <type_traits>

#include "common/polled.hpp"
#include "common/stopcheck.hpp"

namespace mvx {

// fstep of the one-row form, known to the compiler.
using OneRow = std::integral_constant<size_t, 0>;

template <typename Value, typename Step>
inline void aggregate_rows(const double* F, Step fstep, int rows, int Lind, const double* W, const double* z,
                           double* out, int mode, Value value, const StopCheck& stop) {
    if ((mode != 0 && mode != 1) || rows < 1) return;
    const size_t n = static_cast<size_t>(rows);
    if (Lind < 1) {
        polled_blocks(n, 1, stop,
                      [out](Block b) { std::fill(out + b.lo, out + b.hi, std::numeric_limits<double>::quiet_NaN()); });
        return;
    }
    const size_t m = static_cast<size_t>(Lind);
    using Acc = typename Value::Acc;
    Acc carried{};
    carried = polled_rows_fold_split(
        Rows{n, m, Value::kCost, Value::kFinish}, stop, std::move(carried),
        [=](Acc&, size_t i) {
            if (m == 0) __builtin_unreachable();  // spares the row a test of m
            Acc acc;
            value.add(acc, F + i * fstep, W + i * m, z, 0, m);
            out[i] = value.finish(acc);
        },
        [=](Acc& acc, size_t i, size_t from, size_t to) {
            value.add(acc, F + i * fstep, W + i * m, z, from, to);
            if (to == m) out[i] = value.finish(acc);
        });
}

// fstep of the paired form (objective row i with weight row i).
inline size_t paired_rows(int Lind) { return Lind > 0 ? static_cast<size_t>(Lind) : 0; }

}  // namespace mvx
