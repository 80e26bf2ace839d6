// The run of geometric length of the exponential crossovers (cxrun and
// cxriffrun).
//
// The rate is the probability that a run goes on past each exchanged unit,
// so the length L of a run over n units is geometric and cut off at n:
//   rate 1   -> L = n, no draw;
//   rate 0   -> L = 1, no draw;
//   otherwise one uniform draw u and c = ceil(ln u / ln rate):
//            L = n when c >= n (u = 0 makes c infinite), c when c < n,
//            and 0 when c is NaN (only a NaN rate gives that).
// ln rate is taken once, when the rule is made for a call.
//
// A run starts at a unit drawn before its length (s = rand() % n) and walks a
// circular list of the n units: the units in their own order (cxrun) or a
// shuffled order (cxriffrun).
//
// Plain C++, no Python.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "common/crand.hpp"
#include "crossover/kernels/cxexchange.hpp"
#include "common/fastmod.hpp"

namespace mvx {

class RunLength {
public:
    explicit RunLength(double rate) : rate_(rate), ln_rate_(std::log(rate)) {}

    // The length of one run over n >= 1 units; may draw once.
    inline int draw(CRand& g, int n) const {
        if (rate_ == 1.0) return n;
        if (rate_ == 0.0) return 1;
        const double c = std::ceil(std::log(g.uniform()) / ln_rate_);
        if (c >= n) return n;
        if (c < n) return static_cast<int>(c);
        return 0;
    }

private:
    double rate_;
    double ln_rate_;
};

// The L units from index s on of a circular list of n units (s < n, L <= n).
inline UnitRun circular_run(const int32_t* list, size_t n, size_t s, size_t L) {
    UnitRun r;
    r.a = list + s;
    r.na = L < n - s ? L : n - s;
    r.b = list;
    r.nb = L - r.na;
    return r;
}

// One run over the circular list of U units (the divisor U taken once per
// call): the start draw, then the length.  No units, no start to draw.
inline UnitRun draw_run(CRand& g, const RunLength& len, const int32_t* list, const Divisor& U) {
    const int n = static_cast<int>(U.value());
    if (n < 1) return UnitRun{};
    const size_t s = U.mod(static_cast<uint32_t>(g.next()));
    return circular_run(list, static_cast<size_t>(n), s, static_cast<size_t>(len.draw(g, n)));
}

}  // namespace mvx
