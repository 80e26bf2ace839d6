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
#include "common/polled.hpp"

namespace mvx {

// The code of a scaled value: truncated toward zero, or -2^31 when the value
// is NaN, infinite, or truncates to no int32.
inline int32_t encCode(double v) {
    if (truncates_to_int32(v)) return static_cast<int32_t>(v);
    return INT32_MIN;
}

// Discrete variable (varTypes nonzero): code = trunc((x - lb) x full / range
// + 0.5).  Continuous: code = trunc((x - lb) x div / range - exclLb).  Values
// and codes are not clamped.  The rows are bgRows (cut between variables
// where a row is long).  `parallel` (0 or 1) selects nothing.
inline void _encmix(const double* phen, size_t nind, size_t lind, const int32_t* lens, const double* lbs,
                    const double* ubs, const int32_t* codes, const int32_t* lbins, const int32_t* ubins,
                    const int32_t* varTypes, int32_t* chrom, size_t nvar, int /*parallel*/, const StopCheck& stop) {
    const std::vector<BgVar<double>> vars = bgVars(lens, lbs, ubs, codes, lbins, ubins, nvar, stop);
    const BgVar<double>* vs = vars.data();
    polled_rows(bgRows(nind, lind, nvar), stop, [=](size_t r, size_t from, size_t to) {
        const double* x = phen + r * nvar;
        int32_t* row = chrom + r * lind;
        for (size_t k = from; k < to; ++k) {
            const BgVar<double>& v = vs[k];
            const double d = x[k] - lbs[k];
            const double scaled = varTypes[k] != 0 ? d * static_cast<double>(v.full) / v.range + 0.5
                                                   : d * static_cast<double>(v.div) / v.range - v.exclLb;
            bgWriteCode(encCode(scaled), v.len, v.gray, row + v.pos);
        }
    });
}

}  // namespace mvx
