// Remainders by a divisor that stays fixed for a whole call.
//
// The crossover kernels take rand() mod n many times per call, always by the
// same few divisors (the number of rows or units, one less than that, the
// steps of a shuffle).  A hardware division costs tens of cycles per draw; a
// divisor's reciprocal, taken once, turns each remainder into two
// multiplications:
//   r mod d = floor(((M * r) mod 2^64) * d / 2^64),  M = floor((2^64 - 1) / d) + 1,
// exact for every 32-bit r and every 32-bit d >= 1 (Lemire, Kaser, Kurz,
// "Faster remainder by direct computation", 2019; M wraps to 0 for d = 1,
// which gives the remainder 0).  Without 128-bit integers the plain remainder
// is taken.
//
// Plain C++, no Python.
#pragma once

#include <cstdint>

#include "common/uint128.hpp"

namespace mvx {

class Divisor {
public:
    // d >= 1 for mod(); a Divisor of 0 may exist but must not be used.
    explicit Divisor(uint32_t d = 1) : d_(d) {
#if defined(__SIZEOF_INT128__)
        M_ = d != 0 ? UINT64_C(0xFFFFFFFFFFFFFFFF) / d + 1 : 0;
#endif
    }

    uint32_t value() const { return d_; }

    // r mod d.
    inline uint32_t mod(uint32_t r) const {
#if defined(__SIZEOF_INT128__)
        const uint64_t low = M_ * r;
        return static_cast<uint32_t>((static_cast<uint128>(low) * d_) >> 64);
#else
        return r % d_;
#endif
    }

private:
    uint32_t d_;
#if defined(__SIZEOF_INT128__)
    uint64_t M_;
#endif
};

}  // namespace mvx
