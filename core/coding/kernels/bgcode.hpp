// Binary/Gray coding of decision variables: the per-variable quantities a
// variable's code is read and written with, and the cost of a row in the
// polled loop, shared by the decoders (decmix, decfloat, decwhole) and the
// encoder (encmix).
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

#include "common/polled.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace mvx {

// Whether any of the first `count` code lengths is above 31 (too long).
inline bool checkLen(const int32_t* lens, size_t count) {
    for (size_t k = 0; k < count; ++k)
        if (lens[k] > 31) return true;
    return false;
}

// Whether any of the first `count` code lengths is negative.
inline bool checkNegLen(const int32_t* lens, size_t count) {
    for (size_t k = 0; k < count; ++k)
        if (lens[k] < 0) return true;
    return false;
}

// 2^len as a whole number: a shift for the lengths a code has (0 .. 31).
inline int64_t bgPow2(int32_t len) {
    return len >= 0 && len < 63 ? int64_t{1} << len : static_cast<int64_t>(std::ldexp(1.0, len));
}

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
    size_t pos;                                         // its first gene in the row
    size_t len;                                         // genes
    bool gray;                                          // codes entry nonzero
    int32_t exclLb;
    int64_t full, div;
    decltype(bgRange(Bound(), Bound())) range;          // float64, or 64-bit for int32 bounds
};

// The quantities of every variable, between polls: a variable is a few
// integer steps and 48 bytes of fresh memory (its page faults weigh most).
// Out of line, so that the coders' row loops are compiled as they were
// without it.
template <typename Bound>
[[gnu::noinline]] std::vector<BgVar<Bound>> bgVars(const int32_t* lens, const Bound* lb, const Bound* ub,
                                                   const int32_t* codes, const int32_t* lbin, const int32_t* ubin,
                                                   size_t nvar, const StopCheck& stop) {
    std::vector<BgVar<Bound>> v;
    v.reserve(nvar);
    size_t pos = 0;
    polled_blocks(nvar, 32, stop, [&](Block b) {
        for (size_t k = b.lo; k < b.hi; ++k) {
            const int32_t li = lbin ? lbin[k] : 1, ui = ubin ? ubin[k] : 1;
            const size_t len = static_cast<size_t>(lens[k]);
            v.push_back(BgVar<Bound>{pos, len, codes[k] != 0, bgExclLb(li), bgFull(lens[k]), bgDiv(lens[k], li, ui),
                                     bgRange(lb[k], ub[k])});
            pos += len;
        }
    });
    return v;
}

// The rows of a coder's loop (common/polled.hpp): nind rows of nvar
// variables, cut between variables where a row is long.  A variable costs
// about 5 steps (its code scaled by a division) and a step a gene (read or
// written), its genes counted as the row's average.
inline Rows bgRows(size_t nind, size_t lind, size_t nvar) {
    const size_t genes = nvar == 0 ? 0 : (lind + nvar - 1) / nvar;
    return Rows{nind, nvar, 5 + genes, 1};
}

// Bit weights: the m-th gene of a variable of `len` genes weighs
// 2^(len - 1 - m), the first gene being the most significant.  The code is
// read and written one gene after another, so the weights are applied as
// doublings and shifts rather than looked up.

// The code that `n` genes spell: the sum of weight times bit.  Standard
// binary: the bit is the gene as stored.  Gray: a running sum t of the genes,
// the bit being t rem 2 (with the sign of t), which for genes of 0 and 1 is
// the exclusive-or of the genes so far.  Accumulated in 64 bits, which holds
// it for any int32 gene values.  Genes held as int64 count as their int32
// conversion (the lowest 32 bits, as numpy's astype gives them).
template <typename G>
inline int64_t bgReadCode(const G* genes, size_t n, bool gray) {
    int64_t c = 0;
    if (!gray) {
        for (size_t m = 0; m < n; ++m) c = c * 2 + static_cast<int32_t>(genes[m]);
    } else {
        int64_t t = 0;
        for (size_t m = 0; m < n; ++m) {
            t += static_cast<int32_t>(genes[m]);
            c = c * 2 + t % 2;
        }
    }
    return c;
}

// A row of genes that are all 0 or 1 is first packed into a big-endian bit
// string of 16-bit chunks (gene 0 is the top bit of chunk 0), from which a
// variable's code is read as one window of bits.  Rows holding other gene
// values are read gene by gene with bgReadCode.

// Chunks needed for a row of `lind` genes, with room for the widest window.
inline size_t bgChunks(size_t lind) { return lind / 16 + 3; }

#if defined(__SSE2__)
// Genes m .. m + 3 as four int32 lanes (int64 genes: their lowest 32 bits).
inline __m128i bgLoad4(const int32_t* g) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(g)); }
inline __m128i bgLoad4(const int64_t* g) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(g));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(g + 2));
    return _mm_unpacklo_epi64(_mm_shuffle_epi32(a, 0x08), _mm_shuffle_epi32(b, 0x08));
}
#endif

// Packs the row; false when a gene is neither 0 nor 1 (the chunks are then
// meaningless).  `chunks` holds bgChunks(lind) entries.
template <typename G>
inline bool bgPackRow(const G* g, size_t lind, uint16_t* chunks) {
    size_t m = 0, q = 0;
#if defined(__SSE2__)
    const __m128i one = _mm_set1_epi32(1);
    __m128i other = _mm_setzero_si128();  // any bit besides bit 0 of any gene
    for (; m + 16 <= lind; m += 16, ++q) {
        // genes m .. m + 15, each lane order reversed so that gene m lands
        // in the top bit of the mask
        const __m128i v0 = bgLoad4(g + m), v1 = bgLoad4(g + m + 4);
        const __m128i v2 = bgLoad4(g + m + 8), v3 = bgLoad4(g + m + 12);
        other = _mm_or_si128(other, _mm_andnot_si128(one, _mm_or_si128(_mm_or_si128(v0, v1), _mm_or_si128(v2, v3))));
        const __m128i hi = _mm_packs_epi32(_mm_shuffle_epi32(v3, 0x1B), _mm_shuffle_epi32(v2, 0x1B));
        const __m128i lo = _mm_packs_epi32(_mm_shuffle_epi32(v1, 0x1B), _mm_shuffle_epi32(v0, 0x1B));
        const __m128i bytes = _mm_slli_epi16(_mm_packs_epi16(hi, lo), 7);  // bit 0 of each byte to bit 7
        chunks[q] = static_cast<uint16_t>(_mm_movemask_epi8(bytes));
    }
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(other, _mm_setzero_si128())) != 0xFFFF) return false;
#endif
    uint32_t c = 0;
    for (; m < lind; ++m) {
        const int32_t gene = static_cast<int32_t>(g[m]);
        if ((gene & ~1) != 0) return false;
        c = c << 1 | static_cast<uint32_t>(gene);
        if ((m & 15) == 15) {
            chunks[q++] = static_cast<uint16_t>(c);
            c = 0;
        }
    }
    if (lind & 15) chunks[q++] = static_cast<uint16_t>(c << (16 - (lind & 15)));
    for (; q < bgChunks(lind); ++q) chunks[q] = 0;
    return true;
}

// The code of the `n` genes (n <= 31) from position p of a packed row.
// Gray: each bit is the exclusive-or of the genes up to it, a prefix XOR
// from the top bit down.
inline int64_t bgPackedCode(const uint16_t* chunks, size_t p, size_t n, bool gray) {
    const size_t q = p >> 4, r = p & 15;
    const uint64_t w = static_cast<uint64_t>(chunks[q]) << 32 | static_cast<uint64_t>(chunks[q + 1]) << 16 |
                       chunks[q + 2];
    uint32_t c = static_cast<uint32_t>((w >> (48 - r - n)) & ((uint64_t{1} << n) - 1));
    if (gray) {
        c ^= c >> 1;
        c ^= c >> 2;
        c ^= c >> 4;
        c ^= c >> 8;
        c ^= c >> 16;
    }
    return c;
}

// Writes `code` into `n` genes: bit m is (code / weight) rem 2, dividing
// toward zero, that is the bit of |code| carrying the sign of code.  So a
// negative code gives the negated bits of its magnitude (genes of 0 and -1)
// and a code beyond the length gives its lowest bits.  Gray: gene m is
// bit m XOR bit m - 1 (bit -1 being 0), the Gray code of the lowest n bits
// of |code|, with the sign of code.
inline void bgWriteCode(int32_t code, size_t n, bool gray, int32_t* genes) {
    const int64_t c = code;
    const uint64_t mask = (uint64_t{1} << n) - 1;
    uint64_t x = static_cast<uint64_t>(c < 0 ? -c : c) & mask;
    if (gray) x ^= x >> 1;
    const int32_t neg = c < 0 ? -1 : 0;  // (b ^ neg) - neg is b with the sign of code
    for (size_t m = 0; m < n; ++m) genes[m] = (static_cast<int32_t>((x >> (n - 1 - m)) & 1u) ^ neg) - neg;
}

}  // namespace mvx
