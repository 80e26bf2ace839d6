// Uniform populations inside a real-valued field descriptor: the kernels of
// mkmixed, mkwhole and mkcont.
//
// Element (i, j) comes from one draw r of the C generator:
//     x = (r * width[j]) * 2^-31 + lb[j]
// evaluated in double precision in exactly this order, so x lies in
// [lb, lb + width).  A discrete column is first widened by 0.499999 on both
// sides (lb first, then ub) and stores round(x), halves away from zero; the
// rounded values of a discrete column with whole bounds lb <= ub are then
// exactly lb, lb + 1, ..., ub.  width[j] = |ub[j] - lb[j]| after the widening.
//
// Seeding is the Seeder rule (common/seeding.hpp), row by row: with
// parallel 0 the generator is seeded once with randDelta and the elements are
// drawn row by row, column by column; with parallel 1 it is reseeded with
// randDelta + i (unsigned 32-bit) before row i, also for rows without
// genes, so that a row depends only on its index and the seed.
//
// The three modules differ only in which columns are discrete:
//     Mixed  the columns whose varTypes entry is exactly 1
//     Whole  every column
//     Cont   none
// and in the element type of the population (float64, or int32 where the
// module returns integers; an int32 element takes the rounded value of a
// discrete column and the value truncated toward zero of any other).
//
// Plain C++ over raw buffers, no Python.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "common/crand.hpp"
#include "common/int32.hpp"
#include "common/polled.hpp"
#include "common/round.hpp"
#include "common/seeding.hpp"
#include "common/widen.hpp"

namespace mvx {

enum class Uniform { Mixed, Whole, Cont };

// Whether column j of a population of kind K is discrete.
template <Uniform K>
inline bool uniform_discrete(const int32_t* varTypes, size_t j) {
    if constexpr (K == Uniform::Mixed) return varTypes[j] == 1;
    return K == Uniform::Whole;
}

// Whether every value the kernel of kind K can store for these bounds is an
// int32: the bounds are finite, and the drawn interval [lo, lo + width]
// (widened where the column is discrete) lies where rounding, for a discrete
// column, or truncation toward zero, for any other, gives an int32.  x never
// leaves that interval: the scaled draw lies in [0, width] and the final
// addition rounds monotonically.
template <Uniform K>
inline bool uniform_fits_int32(size_t L, const double* lbs, const double* ubs, const int32_t* varTypes,
                               const StopCheck& stop) {
    // a column: its bounds read, widened and tested, a few steps
    return polled_while(L, 4, stop, [=](size_t j) {
        double lo = lbs[j], ub = ubs[j];
        if (!std::isfinite(lo) || !std::isfinite(ub)) return false;
        const bool discrete = uniform_discrete<K>(varTypes, j);
        if (discrete) widen_bounds(lo, ub);
        const double hi = lo + std::fabs(ub - lo);
        // also false for a width that overflowed
        return discrete ? rounds_to_int32(lo) && rounds_to_int32(hi) : truncates_to_int32(lo) && truncates_to_int32(hi);
    });
}

// round(x), halves away from zero, as an int32, for an x whose rounding is
// an int32: the truncation, stepped away from zero when the dropped part is
// at least one half (x - trunc(x) is exact in that range).
inline int32_t round_to_int32(double x) {
    const int32_t t = static_cast<int32_t>(x);
    const double d = x - static_cast<double>(t);
    // branch-free: the dropped part is random, so a branch would mispredict
    return t + static_cast<int32_t>(d >= 0.5) - static_cast<int32_t>(d <= -0.5);
}

// The value element (i, j) stores: round(x) in a discrete column, x in any
// other, converted to the population's element type (truncation toward zero
// for int32).  An int32 population requires values that fit it.
template <typename T>
inline T uniform_store(double x, bool discrete) {
    if constexpr (std::is_same_v<T, int32_t>) return discrete ? round_to_int32(x) : static_cast<int32_t>(x);
    else return discrete ? round_half_away(x) : x;
}

// The kernel of every kind.  Chrom: Nind x Lind elements of T, row-major,
// every one written once.  lbs/ubs: Lind values, widened in place where a
// column is discrete (read-only for Cont).  varTypes: Lind values, read by
// Mixed only.  An int32 population requires every value to fit it
// (uniform_fits_int32).
template <Uniform K, typename T>
inline void mkuniform(T* Chrom, int Nind, int Lind, std::conditional_t<K == Uniform::Cont, const double, double>* lbs,
                      std::conditional_t<K == Uniform::Cont, const double, double>* ubs, const int32_t* varTypes,
                      int32_t randDelta, int Parallel, const StopCheck& stop) {
    const size_t N = Nind > 0 ? static_cast<size_t>(Nind) : 0;
    const size_t L = Lind > 0 ? static_cast<size_t>(Lind) : 0;

    std::vector<double> width;
    if constexpr (K == Uniform::Cont) {
        width.reserve(L);
        // a column's width, written into fresh memory
        polled_blocks(L, 2, stop, [&](Block b) {
            width.resize(b.hi);
            for (size_t j = b.lo; j < b.hi; ++j) width[j] = std::fabs(ubs[j] - lbs[j]);
        });
    } else {
        width = widened_ranges(lbs, ubs, L, [varTypes](size_t j) { return uniform_discrete<K>(varTypes, j); }, stop);
    }

    Seeder<> seeder(randDelta, Parallel != 0);
    // Rows without genes draw nothing: only the last row's seeding shows.
    if (L == 0) {
        if (N > 0) seeder.at(N - 1);
        return;
    }
    // a gene: one draw, a product and a sum
    const double* w = width.data();
    polled_seeded_rows(seeder, Rows{N, L}, stop, [=](CRand& g, size_t i, size_t from, size_t to) {
        T* row = Chrom + i * L;
        for (size_t j = from; j < to; ++j) {
            const double x = static_cast<double>(g.next()) * w[j] * CRand::kScale + lbs[j];
            row[j] = uniform_store<T>(x, uniform_discrete<K>(varTypes, j));
        }
    });
}

// mkmixed: float64 population.
inline void _mkmixed(double* Chrom, int Nind, int Lind, double* lbs, double* ubs, const int32_t* varTypes,
                     int32_t randDelta, int Parallel, const StopCheck& stop) {
    mkuniform<Uniform::Mixed>(Chrom, Nind, Lind, lbs, ubs, varTypes, randDelta, Parallel, stop);
}

// mkmixed when no varTypes entry is 0: the int32 population written directly,
// element for element what the float64 one converted to int32 holds.
inline void _mkmixed_int(int32_t* Chrom, int Nind, int Lind, double* lbs, double* ubs, const int32_t* varTypes,
                         int32_t randDelta, int Parallel, const StopCheck& stop) {
    mkuniform<Uniform::Mixed>(Chrom, Nind, Lind, lbs, ubs, varTypes, randDelta, Parallel, stop);
}

// mkwhole: every column discrete, int32 population.
inline void _mkwhole(int32_t* Chrom, int Nind, int Lind, double* lbs, double* ubs, int32_t randDelta, int Parallel,
                     const StopCheck& stop) {
    mkuniform<Uniform::Whole>(Chrom, Nind, Lind, lbs, ubs, nullptr, randDelta, Parallel, stop);
}

// mkcont: every column continuous, float64 population.
inline void _mkcont(double* Chrom, int Nind, int Lind, const double* lbs, const double* ubs, int32_t randDelta,
                    int Parallel, const StopCheck& stop) {
    mkuniform<Uniform::Cont>(Chrom, Nind, Lind, lbs, ubs, nullptr, randDelta, Parallel, stop);
}

}  // namespace mvx
