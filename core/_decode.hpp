// Decoding binary/Gray chromosomes into variable values: one routine, three
// kernels.  `_decmix` decodes each variable as continuous or discrete by its
// varTypes entry, `_decfloat` every variable as continuous, `_decwhole` every
// variable as an integer.
//
// Buffers are row-major: the chromosome holds nind x lind int32 genes, the
// result nind x nvar values.  The caller guarantees that the code lengths lie
// in 0 .. 31 and sum to lind.
//
// Plain C++, no Python.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "_bgcode.hpp"

namespace mvx {

enum class DecodeMode { Mixed, Float, Whole };

// Decodes every row.  Bounds are float64 (Mixed, Float) or int32 (Whole);
// the result is float64 (Mixed, Float) or int32 (Whole).  lbin/ubin are read
// by Mixed and Float, varTypes by Mixed only (others may be null).
// Returns false when a Whole value falls outside int32 (the result is then
// incomplete); otherwise true.
template <DecodeMode M, typename Bound, typename Out>
inline bool decodeRows(const int32_t* chrom, size_t nind, size_t lind, const int32_t* lens, const Bound* lb,
                       const Bound* ub, const int32_t* codes, const int32_t* lbin, const int32_t* ubin,
                       const int32_t* varTypes, Out* phen, size_t nvar) {
    const std::vector<BgVar<Bound>> vars = bgVars(lens, lb, ub, codes, lbin, ubin, nvar);

    for (size_t i = 0; i < nind; ++i) {
        const int32_t* row = chrom + i * lind;
        Out* out = phen + i * nvar;
        size_t p = 0;
        for (size_t k = 0; k < nvar; ++k) {
            const BgVar<Bound>& v = vars[k];
            const int64_t c = bgReadCode(row + p, v.len, v.gray);
            p += v.len;
            if constexpr (M == DecodeMode::Whole) {
                // C x range / full + lb in 64 bits.  A product beyond 64 bits
                // makes |quotient| at least 2^63 / (2^31 - 1) > 2^32, so the
                // value is outside int32 anyway.
                if (v.full == 0) {
                    out[k] = lb[k];
                    continue;
                }
                if (v.range != 0 && (c > INT64_MAX / v.range || c < -(INT64_MAX / v.range))) return false;
                const int64_t val = c * v.range / v.full + lb[k];
                if (val < INT32_MIN || val > INT32_MAX) return false;
                out[k] = static_cast<int32_t>(val);
            } else if (M == DecodeMode::Mixed && varTypes[k] != 0) {
                // lb plus the offset C x range / full rounded half up.
                out[k] = v.full == 0 ? lb[k]
                                     : lb[k] + std::trunc(static_cast<double>(c) * v.range /
                                                              static_cast<double>(v.full) + 0.5);
            } else {
                out[k] = v.div == 0 ? lb[k]
                                    : lb[k] + static_cast<double>(c + v.exclLb) * v.range /
                                                  static_cast<double>(v.div);
            }
        }
    }
    return true;
}

// `parallel` (0 or 1) selects nothing: both run the same loops.

inline void _decmix(const int32_t* chrom, size_t nind, size_t lind, const int32_t* lens, const double* lb,
                    const double* ub, const int32_t* codes, const int32_t* lbin, const int32_t* ubin,
                    const int32_t* varTypes, double* phen, size_t nvar, int /*parallel*/) {
    decodeRows<DecodeMode::Mixed>(chrom, nind, lind, lens, lb, ub, codes, lbin, ubin, varTypes, phen, nvar);
}

inline void _decfloat(const int32_t* chrom, size_t nind, size_t lind, const int32_t* lens, const double* lb,
                      const double* ub, const int32_t* codes, const int32_t* lbin, const int32_t* ubin,
                      double* phen, size_t nvar, int /*parallel*/) {
    decodeRows<DecodeMode::Float>(chrom, nind, lind, lens, lb, ub, codes, lbin, ubin,
                                  static_cast<const int32_t*>(nullptr), phen, nvar);
}

// Returns false when a decoded value falls outside int32.
inline bool _decwhole(const int32_t* chrom, size_t nind, size_t lind, const int32_t* lens, const int32_t* lb,
                      const int32_t* ub, const int32_t* codes, int32_t* phen, size_t nvar, int /*parallel*/) {
    return decodeRows<DecodeMode::Whole>(chrom, nind, lind, lens, lb, ub, codes,
                                         static_cast<const int32_t*>(nullptr),
                                         static_cast<const int32_t*>(nullptr),
                                         static_cast<const int32_t*>(nullptr), phen, nvar);
}

}  // namespace mvx
