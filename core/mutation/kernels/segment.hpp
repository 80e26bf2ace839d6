// Segment mutations: segment moves (pertshift), segment inversions
// (pertreverse) and two-gene swaps (pertexch), for every encoding.
//
// A row is rearranged by writing runs of the old row into the new one: a run
// forward (dst[at + k] = src[k]) or reversed (dst[at + k] = src[n - 1 - k]).
// How a run is written is the gene path:
//   - Repaired (float64, "RI"): every gene written passes the random repair
//     seg::fixValue for its destination column, at the moment it is written,
//     so the repair draws follow the order of the writes;
//   - Moved (int32, "BG" and "P"): runs are block copies, nothing is drawn.
// What a mutating row looks like is the operation (Shift, Reverse, Swap); a
// segment's length is drawn up to a maximum (Drawn) or fixed.  The named
// kernels below are instantiations of rearrange<Op, Drawn> over a gene path
// (Shift, Reverse) and of exchange (Swap).
//
// Random numbers: the Parallel seeding of common/seeding.hpp (once with
// randDelta, or randDelta + i before row i).  Per row: the mutation draw u0
// (mutating when pm > u0, never for NaN), then the operation's draws.
//
// Lengths are formed in 64 bits and the drawn length is clamped to its range,
// so long chromosomes never write past a row.  Each kernel checks once that
// the chromosome and the length suit the operation (std::runtime_error
// otherwise) instead of taking a remainder by zero.
//
// Plain C++ over raw buffers, no Python.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>

#include "common/crand.hpp"
#include "common/seeding.hpp"
#include "common/stopcheck.hpp"
#include "mutation/kernels/fixvalue.hpp"

namespace mvx {
namespace seg {

// ------------------------------------------------------ random repair --

// The random repair of a gene written to column j: a degenerate column gives
// its widened lower bound with no draw; a value outside the widened bounds is
// redrawn as lb + range * u (one draw); NaN stays; discrete columns are
// rounded, halves away from zero.  The columns are prepared once per call by
// pert::Columns (discrete widening by 0.499999, ranges).
inline double fixValue(const pert::Columns& cols, size_t j, double x, CRand& g) {
    return pert::repaired<repair::kRandom>(cols, j, x, g);
}

// ------------------------------------------------------- gene paths --

// float64 genes, each written one through the random repair of its column.
struct Repaired {
    using T = double;
    pert::Columns cols;

    Repaired(double* lbs, double* ubs, const int32_t* varTypes, size_t lind) : cols(lbs, ubs, varTypes, lind) {}

    void forward(double* dst, size_t at, const double* src, size_t n, CRand& g) const {
        for (size_t k = 0; k < n; ++k) dst[at + k] = fixValue(cols, at + k, src[k], g);
    }
    void reversed(double* dst, size_t at, const double* src, size_t n, CRand& g) const {
        for (size_t k = 0; k < n; ++k) dst[at + k] = fixValue(cols, at + k, src[n - 1 - k], g);
    }
};

// int32 genes, moved as they are.
struct Moved {
    using T = int32_t;

    void forward(int32_t* dst, size_t at, const int32_t* src, size_t n, CRand&) const {
        if (n != 0) std::memcpy(dst + at, src, n * sizeof(int32_t));
    }
    void reversed(int32_t* dst, size_t at, const int32_t* src, size_t n, CRand&) const {
        std::reverse_copy(src, src + n, dst + at);
    }
};

// ------------------------------------------------------- operations --

// The length of a segment drawn from one uniform number: the root
// L = ceil((N - sqrt(q)) * 0.5) of the quadratic that makes every (length,
// start) pair equally likely, N = 2 Lind + 1, clamped to [lo, hi].
inline size_t root_length(double N, double q, size_t lo, size_t hi) {
    const double L = std::ceil((N - std::sqrt(q)) * 0.5);
    if (!(L >= static_cast<double>(lo))) return lo;
    if (L >= static_cast<double>(hi)) return hi;
    return static_cast<size_t>(L);
}

// Segment move: a segment of L genes (1 <= L <= Lind - 1) is cut out at s and
// put back starting at t != s, reversed with probability pr.  Draws: u1 (drawn
// lengths only), s, t, then ur just before column t is written.
struct Shift {
    static bool length_ok(size_t lind, size_t len) { return lind >= 2 && len >= 1 && len <= lind - 1; }

    size_t lind;
    double pr;
    double N, NN;
    ParentDraw positions;

    Shift(size_t lind_, double pr_) : lind(lind_), pr(pr_) {
        N = static_cast<double>(2 * static_cast<int64_t>(lind) + 1);
        NN = N * N;
    }

    // P = MoveLen (2 Lind + 1 - MoveLen); u1 = 0 gives 0, an unmoved row.
    size_t drawn(size_t max, CRand& g) const {
        const int64_t m = static_cast<int64_t>(max);
        const double P = static_cast<double>(m * (2 * static_cast<int64_t>(lind) + 1 - m));
        return root_length(N, ((-g.uniform()) * P) * 4.0 + NN, 0, max);
    }

    template <class Path, typename T>
    void mutate(const Path& path, T* dst, const T* src, size_t L, CRand& g) {
        size_t s, t;
        positions(g, static_cast<int>(static_cast<uint32_t>(lind - L + 1)), s, t);
        const bool before = t < s;  // the segment lands before its old place
        if (before) {
            path.forward(dst, 0, src, t, g);
        } else {
            path.forward(dst, 0, src, s, g);
            path.forward(dst, s, src + s + L, t - s, g);
        }
        if (pr > g.uniform()) path.reversed(dst, t, src + s, L, g);
        else path.forward(dst, t, src + s, L, g);
        if (before) {
            path.forward(dst, t + L, src + t, s - t, g);
            path.forward(dst, s + L, src + s + L, lind - s - L, g);
        } else {
            path.forward(dst, t + L, src + t + L, lind - t - L, g);
        }
    }
};

// Segment inversion: the L genes from s (2 <= L <= Lind) are written
// reversed in place.  Draws: u1 (drawn lengths only), s.  Written in the
// order segment, prefix, suffix.
struct Reverse {
    static bool length_ok(size_t lind, size_t len) { return len >= 2 && len <= lind; }

    size_t lind;
    double N, NN;

    Reverse(size_t lind_, double) : lind(lind_) {
        N = static_cast<double>(2 * static_cast<int64_t>(lind) + 1);
        NN = N * N;
    }

    // F = (2 Lind - InvertLen)(InvertLen - 1); u1 = 0 gives 1, an unchanged row.
    size_t drawn(size_t max, CRand& g) const {
        const int64_t m = static_cast<int64_t>(max), twice = 2 * static_cast<int64_t>(lind);
        const double F = static_cast<double>((twice - m) * (m - 1));
        return root_length(N, (g.uniform() * F + static_cast<double>(twice)) * -4.0 + NN, 1, max);
    }

    template <class Path, typename T>
    void mutate(const Path& path, T* dst, const T* src, size_t L, CRand& g) {
        const size_t s = static_cast<size_t>(g.next()) % (lind + 1 - L);
        path.reversed(dst, s, src + s, L, g);
        path.forward(dst, 0, src, s, g);
        path.forward(dst, s + L, src + s + L, lind - s - L, g);
    }
};

// Two-gene swap: the whole row is written first, then positions a != b take
// each other's old gene (a before b).  Draws: a, b.
struct Swap {
    size_t lind;
    ParentDraw positions;

    explicit Swap(size_t lind_) : lind(lind_) {}

    template <class Path, typename T>
    void mutate(const Path& path, T* dst, const T* src, CRand& g) {
        size_t a, b;
        positions(g, static_cast<int>(lind), a, b);
        path.forward(dst, a, src + b, 1, g);
        path.forward(dst, b, src + a, 1, g);
    }
};

// --------------------------------------------------------- row loop --

// Every row of an nind x lind population, seeded as Parallel says:
// row(dst, src, g) writes row i of `out` from row i of `old`.  Ctrl-C is
// polled between blocks of rows.
template <typename T, class Row>
inline void for_each_row(const T* old, size_t nind, size_t lind, T* out, int randDelta, bool parallel,
                         const StopCheck& stop, Row&& row) {
    Seeder<> seeder(randDelta, parallel);
    for (const Block b : blocks(nind, stop, pert::rows_per_poll(lind)))
        for (size_t i = b.lo; i < b.hi; ++i) row(out + i * lind, old + i * lind, seeder.at(i));
}

// Shift or Reverse over a whole population; `len` is the largest (Drawn) or
// the fixed segment length, `extra` Shift's pr.  A row that does not mutate
// is copied (and repaired).
template <class Op, bool Drawn, class Path>
inline void rearrange(const typename Path::T* old, size_t nind, size_t lind, const Path& path, double pm, double extra,
                      typename Path::T* out, size_t len, int randDelta, bool parallel, const StopCheck& stop) {
    using T = typename Path::T;
    if (!Op::length_ok(lind, len)) throw std::runtime_error("segment length out of range for the chromosome");
    Op op(lind, extra);
    for_each_row(old, nind, lind, out, randDelta, parallel, stop, [&](T* dst, const T* src, CRand& g) {
        if (pm > g.uniform()) op.mutate(path, dst, src, Drawn ? op.drawn(len, g) : len, g);
        else path.forward(dst, 0, src, lind, g);
    });
}

// Swap over a whole population: every row is copied (and repaired) first,
// then the mutation draw, then a mutating row swaps two genes.
template <class Path>
inline void exchange(const typename Path::T* old, size_t nind, size_t lind, const Path& path, double pm,
                     typename Path::T* out, int randDelta, bool parallel, const StopCheck& stop) {
    using T = typename Path::T;
    if (lind < 2) throw std::runtime_error("a swap needs at least two genes");
    Swap op(lind);
    for_each_row(old, nind, lind, out, randDelta, parallel, stop, [&](T* dst, const T* src, CRand& g) {
        path.forward(dst, 0, src, lind, g);
        if (pm > g.uniform()) op.mutate(path, dst, src, g);
    });
}

}  // namespace seg

// ----------------------------------------------------------- kernels --
// OldChrom and NewChrom: distinct nind x lind row-major buffers.  lbs and ubs
// are the caller's private copies of FieldDR's bound rows (widened in place).

inline void _pertshift_ri_max(const double* OldChrom, size_t Nind, size_t Lind, double* lbs, double* ubs,
                              const int32_t* varTypes, double pm, double pr, double* NewChrom, size_t MoveLen,
                              int randDelta, bool Parallel, const StopCheck& stop = StopCheck()) {
    seg::rearrange<seg::Shift, true>(OldChrom, Nind, Lind, seg::Repaired(lbs, ubs, varTypes, Lind), pm, pr, NewChrom,
                                     MoveLen, randDelta, Parallel, stop);
}
inline void _pertshift_ri_len(const double* OldChrom, size_t Nind, size_t Lind, double* lbs, double* ubs,
                              const int32_t* varTypes, double pm, double pr, double* NewChrom, size_t MoveLen,
                              int randDelta, bool Parallel, const StopCheck& stop = StopCheck()) {
    seg::rearrange<seg::Shift, false>(OldChrom, Nind, Lind, seg::Repaired(lbs, ubs, varTypes, Lind), pm, pr, NewChrom,
                                      MoveLen, randDelta, Parallel, stop);
}
inline void _pertshift_p_max(const int32_t* OldChrom, size_t Nind, size_t Lind, double pm, double pr, int32_t* NewChrom,
                             size_t MoveLen, int randDelta, bool Parallel, const StopCheck& stop = StopCheck()) {
    seg::rearrange<seg::Shift, true>(OldChrom, Nind, Lind, seg::Moved(), pm, pr, NewChrom, MoveLen, randDelta, Parallel,
                                     stop);
}
inline void _pertshift_p_len(const int32_t* OldChrom, size_t Nind, size_t Lind, double pm, double pr, int32_t* NewChrom,
                             size_t MoveLen, int randDelta, bool Parallel, const StopCheck& stop = StopCheck()) {
    seg::rearrange<seg::Shift, false>(OldChrom, Nind, Lind, seg::Moved(), pm, pr, NewChrom, MoveLen, randDelta,
                                      Parallel, stop);
}

inline void _pertreverse_ri_max(const double* OldChrom, size_t Nind, size_t Lind, double* lbs, double* ubs,
                                const int32_t* varTypes, double pm, double* NewChrom, size_t InvertLen, int randDelta,
                                bool Parallel, const StopCheck& stop = StopCheck()) {
    seg::rearrange<seg::Reverse, true>(OldChrom, Nind, Lind, seg::Repaired(lbs, ubs, varTypes, Lind), pm, 0.0, NewChrom,
                                       InvertLen, randDelta, Parallel, stop);
}
inline void _pertreverse_ri_len(const double* OldChrom, size_t Nind, size_t Lind, double* lbs, double* ubs,
                                const int32_t* varTypes, double pm, double* NewChrom, size_t InvertLen, int randDelta,
                                bool Parallel, const StopCheck& stop = StopCheck()) {
    seg::rearrange<seg::Reverse, false>(OldChrom, Nind, Lind, seg::Repaired(lbs, ubs, varTypes, Lind), pm, 0.0,
                                        NewChrom, InvertLen, randDelta, Parallel, stop);
}
inline void _pertreverse_p_max(const int32_t* OldChrom, size_t Nind, size_t Lind, double pm, int32_t* NewChrom,
                               size_t InvertLen, int randDelta, bool Parallel, const StopCheck& stop = StopCheck()) {
    seg::rearrange<seg::Reverse, true>(OldChrom, Nind, Lind, seg::Moved(), pm, 0.0, NewChrom, InvertLen, randDelta,
                                       Parallel, stop);
}
inline void _pertreverse_p_len(const int32_t* OldChrom, size_t Nind, size_t Lind, double pm, int32_t* NewChrom,
                               size_t InvertLen, int randDelta, bool Parallel, const StopCheck& stop = StopCheck()) {
    seg::rearrange<seg::Reverse, false>(OldChrom, Nind, Lind, seg::Moved(), pm, 0.0, NewChrom, InvertLen, randDelta,
                                        Parallel, stop);
}

inline void _pertexch_ri(const double* OldChrom, size_t Nind, size_t Lind, double* lbs, double* ubs,
                         const int32_t* varTypes, double* NewChrom, int randDelta, bool Parallel, double pm,
                         const StopCheck& stop = StopCheck()) {
    seg::exchange(OldChrom, Nind, Lind, seg::Repaired(lbs, ubs, varTypes, Lind), pm, NewChrom, randDelta, Parallel,
                  stop);
}
inline void _pertexch_p(const int32_t* OldChrom, size_t Nind, size_t Lind, int32_t* NewChrom, int randDelta,
                        bool Parallel, double pm, const StopCheck& stop = StopCheck()) {
    seg::exchange(OldChrom, Nind, Lind, seg::Moved(), pm, NewChrom, randDelta, Parallel, stop);
}

}  // namespace mvx
