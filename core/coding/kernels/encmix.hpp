// Encoding variable values into binary/Gray chromosomes, the inverse of
// `_decmix`: each value is mapped onto the code its genes spell.
//
// Buffers are row-major: the values nind x nvar float64, the genes nind x
// lind int32.  The caller guarantees that the code lengths lie in 0 .. 31 and
// sum to lind.
//
// Plain C++, no Python.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "coding/kernels/bgcode.hpp"
#include "common/int32.hpp"
#include "common/stopcheck.hpp"

namespace mvx {

// The code of a scaled value: truncated toward zero, or -2^31 when the value
// is NaN, infinite, or truncates to no int32.
inline int32_t encCode(double v) {
    if (truncates_to_int32(v)) return static_cast<int32_t>(v);
    return INT32_MIN;
}

// Discrete variable (varTypes nonzero): code = trunc((x - lb) x full / range
// + 0.5).  Continuous: code = trunc((x - lb) x div / range - exclLb).  Values
// and codes are not clamped.  `parallel` (0 or 1) selects nothing.
inline void _encmix(const double* phen, size_t nind, size_t lind, const int32_t* lens, const double* lbs,
                    const double* ubs, const int32_t* codes, const int32_t* lbins, const int32_t* ubins,
                    const int32_t* varTypes, int32_t* chrom, size_t nvar, int /*parallel*/,
                    const StopCheck& stop = StopCheck()) {
    const std::vector<BgVar<double>> vars = bgVars(lens, lbs, ubs, codes, lbins, ubins, nvar);

    for (const auto [lo, hi] : blocks(nind, stop, StopCheck::kEvery / (lind + nvar + 1)))
        for (size_t r = lo; r < hi; ++r) {
            const double* x = phen + r * nvar;
            int32_t* row = chrom + r * lind;
            size_t p = 0;
            for (size_t k = 0; k < nvar; ++k) {
                const BgVar<double>& v = vars[k];
                const double d = x[k] - lbs[k];
                const double scaled = varTypes[k] != 0 ? d * static_cast<double>(v.full) / v.range + 0.5
                                                       : d * static_cast<double>(v.div) / v.range - v.exclLb;
                bgWriteCode(encCode(scaled), v.len, v.gray, row + p);
                p += v.len;
            }
        }
}

}  // namespace mvx
