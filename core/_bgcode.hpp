// Binary/Gray coding of decision variables: the per-variable quantities a
// variable's code is read and written with, shared by the decoders
// (decmix, decfloat, decwhole) and the encoder (encmix).
//
// A variable of `len` genes spells an integer code, its first gene being the
// most significant bit.  Lengths are 0 .. 31, so 2^len, `full` and `div` are
// exact 64-bit integers and every bit weight fits 32 bits.
//
// Plain C++, no Python.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace mvx {

// 1 when any of the first `count` code lengths is above 31, else 0.
inline int checkLen(const int32_t* lens, size_t count) {
    for (size_t k = 0; k < count; ++k)
        if (lens[k] > 31) return 1;
    return 0;
}

// 1 when any of the first `count` code lengths is negative, else 0.
inline int checkNegLen(const int32_t* lens, size_t count) {
    for (size_t k = 0; k < count; ++k)
        if (lens[k] < 0) return 1;
    return 0;
}

// 2^len as a whole number.
inline int64_t bgPow2(int32_t len) { return static_cast<int64_t>(std::ldexp(1.0, len)); }

// The largest code of a variable: 2^len - 1 (0 for a variable of no genes).
inline int64_t bgFull(int32_t len) { return bgPow2(len) - 1; }

// Number of grid steps of a continuous variable: 2^len + 1 - lbin - ubin,
// the flags taken as the integers they are.
inline int64_t bgDiv(int32_t len, int32_t lbin, int32_t ubin) {
    return bgPow2(len) + 1 - static_cast<int64_t>(lbin) - static_cast<int64_t>(ubin);
}

// 1 when the lower bound is excluded from the decoded range, else 0.
inline int32_t bgExclLb(int32_t lbin) { return lbin == 0 ? 1 : 0; }

// |ub - lb|: in float64 for real bounds, in 64 bits for int32 bounds.
inline double bgRange(double lb, double ub) { return std::fabs(ub - lb); }
inline int64_t bgRange(int32_t lb, int32_t ub) {
    const int64_t r = static_cast<int64_t>(ub) - static_cast<int64_t>(lb);
    return r < 0 ? -r : r;
}

// The quantities of one variable, computed once per call.  Without flags
// (the integer decoder reads none) both bounds count as included.
template <typename Bound>
struct BgVar {
    size_t len;                                         // genes
    bool gray;                                          // codes entry nonzero
    int32_t exclLb;
    int64_t full, div;
    decltype(bgRange(Bound(), Bound())) range;          // float64, or 64-bit for int32 bounds
};

template <typename Bound>
inline std::vector<BgVar<Bound>> bgVars(const int32_t* lens, const Bound* lb, const Bound* ub, const int32_t* codes,
                                        const int32_t* lbin, const int32_t* ubin, size_t nvar) {
    std::vector<BgVar<Bound>> v(nvar);
    for (size_t k = 0; k < nvar; ++k) {
        const int32_t li = lbin ? lbin[k] : 1, ui = ubin ? ubin[k] : 1;
        v[k].len = static_cast<size_t>(lens[k]);
        v[k].gray = codes[k] != 0;
        v[k].exclLb = bgExclLb(li);
        v[k].full = bgFull(lens[k]);
        v[k].div = bgDiv(lens[k], li, ui);
        v[k].range = bgRange(lb[k], ub[k]);
    }
    return v;
}

// Bit weights: the m-th gene of a variable of `len` genes weighs
// 2^(len - 1 - m), the first gene being the most significant.  The code is
// read and written one gene after another, so the weights are applied as
// doublings and shifts rather than looked up.

// The code that `n` genes spell: the sum of weight times bit.  Standard
// binary: the bit is the gene as stored.  Gray: a running sum t of the genes,
// the bit being t rem 2 (with the sign of t), which for genes of 0 and 1 is
// the exclusive-or of the genes so far.  Accumulated in 64 bits, which holds
// it for any int32 gene values.
inline int64_t bgReadCode(const int32_t* genes, size_t n, bool gray) {
    int64_t c = 0;
    if (!gray) {
        for (size_t m = 0; m < n; ++m) c = c * 2 + genes[m];
    } else {
        int64_t t = 0;
        for (size_t m = 0; m < n; ++m) {
            t += genes[m];
            c = c * 2 + t % 2;
        }
    }
    return c;
}

// Writes `code` into `n` genes: bit m is (code / weight) rem 2, dividing
// toward zero, that is the bit of |code| carrying the sign of code.  So a
// negative code gives the negated bits of its magnitude (genes of 0 and -1)
// and a code beyond the length gives its lowest bits.  Gray: gene m is
// bit m XOR bit m - 1.
inline void bgWriteCode(int32_t code, size_t n, bool gray, int32_t* genes) {
    const int64_t c = code;
    const uint64_t mag = static_cast<uint64_t>(c < 0 ? -c : c);
    const int32_t sign = c < 0 ? -1 : 1;
    int32_t prev = 0;
    for (size_t m = 0; m < n; ++m) {
        const int32_t bit = sign * static_cast<int32_t>((mag >> (n - 1 - m)) & 1u);
        genes[m] = gray ? (bit ^ prev) : bit;
        prev = bit;
    }
}

}  // namespace mvx
