// Decoding binary/Gray chromosomes into variable values: one routine, three
// kernels.  `_decmix` decodes each variable as continuous or discrete by its
// varTypes entry, `_decfloat` every variable as continuous, `_decwhole` every
// variable as an integer.
//
// Buffers are row-major: the chromosome holds nind x lind int32 genes, the
// result nind x nvar values.  The caller guarantees that the code lengths lie
// in 0 .. 31 and sum to lind.  The rows go through the polled loop at the
// cost bgRows states, a long row cut between its variables.
//
// Plain C++, no Python.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "coding/kernels/bgcode.hpp"
#include "common/polled.hpp"

namespace mvx {

enum class DecodeMode { Mixed, Float, Whole };

// The whole number that truncating v toward zero gives, as a float64 (an
// integer conversion, so an offset of zero is +0.0).  Values beyond 2^63 are
// whole already; NaN stays NaN.
inline double bgTruncate(double v) {
    return (v > -9223372036854775808.0 && v < 9223372036854775808.0) ? static_cast<double>(static_cast<int64_t>(v)) : v;
}

// a / b truncated toward zero (b > 0), as the integer division gives it.
// Below 2^53 the float64 quotient is within one of the exact one and is
// corrected by a product, which costs far less than a 64-bit division.
inline int64_t bgQuotient(int64_t a, int64_t b) {
    const uint64_t m = a < 0 ? 0 - static_cast<uint64_t>(a) : static_cast<uint64_t>(a);
    if (m >= (uint64_t{1} << 53) || static_cast<uint64_t>(b) >= (uint64_t{1} << 53)) return a / b;
    const int64_t u = static_cast<int64_t>(m);
    int64_t q = static_cast<int64_t>(static_cast<double>(u) / static_cast<double>(b));
    if (q * b > u) --q;
    else if ((q + 1) * b <= u) ++q;
    return a < 0 ? -q : q;
}

// Decodes variables [from, to) of one row of genes into `out`, their genes
// being [base, end) of the row.  The genes are first packed into bits, gene
// `base` the top bit of the first chunk; where one is neither 0 nor 1 they
// are read gene by gene instead (the codes are the same either way).  Bounds
// are float64 (Mixed, Float) or int32 (Whole); the values float64 (Mixed,
// Float) or int32 (Whole).  Returns false at a Whole value outside int32.
template <DecodeMode M, typename G, typename Bound, typename Out>
inline bool decodeVars(const G* row, Out* out, size_t from, size_t to, size_t base, size_t end,
                       const BgVar<Bound>* vars, const Bound* lb, const int32_t* varTypes, const int64_t* most,
                       uint16_t* packed) {
    const G* genes = row + base;
    const bool bits = bgPackRow(genes, end - base, packed);
    size_t p = 0;  // the first gene of variable k in `genes`
    for (size_t k = from; k < to; ++k) {
        const BgVar<Bound>& v = vars[k];
        const int64_t c = bits ? bgPackedCode(packed, p, v.len, v.gray) : bgReadCode(genes + p, v.len, v.gray);
        p += v.len;
        if constexpr (M == DecodeMode::Whole) {
            // C x range / full + lb in 64 bits.  A product beyond 64 bits
            // makes |quotient| at least 2^63 / (2^31 - 1) > 2^32, so the
            // value is outside int32 anyway.
            if (v.full == 0) {
                out[k] = lb[k];
                continue;
            }
            if (c > most[k] || c < -most[k]) return false;
            const int64_t val = bgQuotient(c * v.range, v.full) + lb[k];
            if (val < INT32_MIN || val > INT32_MAX) return false;
            out[k] = static_cast<int32_t>(val);
        } else if (M == DecodeMode::Mixed && varTypes[k] != 0) {
            // lb plus the whole offset C x range / full rounded half up.
            out[k] = v.full == 0
                         ? lb[k]
                         : lb[k] + bgTruncate(static_cast<double>(c) * v.range / static_cast<double>(v.full) + 0.5);
        } else {
            out[k] = v.div == 0 ? lb[k]
                                : lb[k] + static_cast<double>(c + v.exclLb) * v.range / static_cast<double>(v.div);
        }
    }
    return true;
}

// Decodes every row: a whole row, or a piece of a long one (its variables and
// their genes).  lbin/ubin are read by Mixed and Float, varTypes by Mixed
// only (others may be null).  Returns false when a Whole value falls outside
// int32 (the result is then incomplete); otherwise true.
template <DecodeMode M, typename G, typename Bound, typename Out>
inline bool decodeRows(const G* chrom, size_t nind, size_t lind, const int32_t* lens, const Bound* lb, const Bound* ub,
                       const int32_t* codes, const int32_t* lbin, const int32_t* ubin, const int32_t* varTypes,
                       Out* phen, size_t nvar, const StopCheck& stop) {
    if (nvar == 0) return true;  // rows without variables (nor genes) decode to nothing
    const std::vector<BgVar<Bound>> vars = bgVars(lens, lb, ub, codes, lbin, ubin, nvar, stop);
    std::vector<uint16_t> packed(bgChunks(lind));
    std::vector<int64_t> most;  // largest |C| whose product fits 64 bits
    if constexpr (M == DecodeMode::Whole) {
        most.reserve(nvar);
        // a variable: a 64-bit division
        polled_blocks(nvar, 24, stop, [&](Block b) {
            for (size_t k = b.lo; k < b.hi; ++k)
                most.push_back(vars[k].range != 0 ? INT64_MAX / vars[k].range : INT64_MAX);
        });
    }

    const BgVar<Bound>* v = vars.data();
    const int64_t* m = most.data();
    uint16_t* bits = packed.data();
    bool ok = true;  // carried: no Whole value outside int32 so far (only Whole can fail)
    // variables [from, to) of row i, their genes [base, end)
    const auto rows = [=](bool& good, size_t i, size_t from, size_t to, size_t base, size_t end) {
        if (M != DecodeMode::Whole || good)
            good = decodeVars<M>(chrom + i * lind, phen + i * nvar, from, to, base, end, v, lb, varTypes, m, bits);
    };
    ok = polled_rows_fold_split(
        bgRows(nind, lind, nvar), stop, ok, [=](bool& good, size_t i) { rows(good, i, 0, nvar, 0, lind); },
        [=](bool& good, size_t i, size_t from, size_t to) {
            rows(good, i, from, to, v[from].pos, v[to - 1].pos + v[to - 1].len);
        });
    return ok;
}

// `parallel` (0 or 1) selects nothing: both run the same loops.  The genes
// are int32, or int64 read as their int32 conversion (no converted copy).

template <typename G>
inline void _decmix(const G* chrom, size_t nind, size_t lind, const int32_t* lens, const double* lb, const double* ub,
                    const int32_t* codes, const int32_t* lbin, const int32_t* ubin, const int32_t* varTypes,
                    double* phen, size_t nvar, int /*parallel*/, const StopCheck& stop) {
    decodeRows<DecodeMode::Mixed>(chrom, nind, lind, lens, lb, ub, codes, lbin, ubin, varTypes, phen, nvar, stop);
}

template <typename G>
inline void _decfloat(const G* chrom, size_t nind, size_t lind, const int32_t* lens, const double* lb, const double* ub,
                      const int32_t* codes, const int32_t* lbin, const int32_t* ubin, double* phen, size_t nvar,
                      int /*parallel*/, const StopCheck& stop) {
    decodeRows<DecodeMode::Float>(chrom, nind, lind, lens, lb, ub, codes, lbin, ubin,
                                  static_cast<const int32_t*>(nullptr), phen, nvar, stop);
}

// Returns false when a decoded value falls outside int32.
template <typename G>
inline bool _decwhole(const G* chrom, size_t nind, size_t lind, const int32_t* lens, const int32_t* lb,
                      const int32_t* ub, const int32_t* codes, int32_t* phen, size_t nvar, int /*parallel*/,
                      const StopCheck& stop) {
    return decodeRows<DecodeMode::Whole>(chrom, nind, lind, lens, lb, ub, codes, static_cast<const int32_t*>(nullptr),
                                         static_cast<const int32_t*>(nullptr), static_cast<const int32_t*>(nullptr),
                                         phen, nvar, stop);
}

}  // namespace mvx
