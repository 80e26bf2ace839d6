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
// The rows are a polled loop (common/polled.hpp) over the genes a row
// writes, in the order of its writes: a Shift or Reverse row makes its draws
// first and plans its runs (the row's state), then writes them, so that a
// long row is polled between its genes.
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
#include "common/polled.hpp"
#include "common/seeding.hpp"
#include "mutation/kernels/fixvalue.hpp"

namespace mvx {
namespace seg {

// ------------------------------------------------------ random repair --

// The random repair of a gene written to column j: a degenerate column gives
// its widened lower bound with no draw; a value outside the widened bounds is
// redrawn as lb + range * u (one draw); NaN stays; discrete columns are
// rounded, halves away from zero.  The columns are prepared once per call by
// pert::Columns (discrete widening by 0.499999, ranges).
inline double fixValue(const pert::Cols& cols, size_t j, double x, CRand& g) {
    return pert::repaired<repair::kRandom>(cols, j, x, g);
}

// ------------------------------------------------------- gene paths --

// float64 genes, each written one through the random repair of its column
// (a gene: its guard, repair and rounding).
struct Repaired {
    using T = double;
    static constexpr size_t kGeneSteps = pert::kFixSteps;
    pert::Cols cols;

    void forward(double* dst, size_t at, const double* src, size_t n, CRand& g) const {
        for (size_t k = 0; k < n; ++k) dst[at + k] = fixValue(cols, at + k, src[k], g);
    }
    void reversed(double* dst, size_t at, const double* src, size_t n, CRand& g) const {
        for (size_t k = 0; k < n; ++k) dst[at + k] = fixValue(cols, at + k, src[n - 1 - k], g);
    }
};

// int32 genes, moved as they are (a gene: a copy).
struct Moved {
    using T = int32_t;
    static constexpr size_t kGeneSteps = 1;

    void forward(int32_t* dst, size_t at, const int32_t* src, size_t n, CRand&) const {
        if (n != 0) std::memcpy(dst + at, src, n * sizeof(int32_t));
    }
    void reversed(int32_t* dst, size_t at, const int32_t* src, size_t n, CRand&) const {
        std::reverse_copy(src, src + n, dst + at);
    }
};

// ------------------------------------------------------------- runs --

// How a run is written: forward (dst[at + k] = src[k]), reversed
// (dst[at + k] = src[n - 1 - k]), or as a draw made right before it says
// (Shift's segment: reversed when pr > u).
enum class Way { Forward, Reversed, Drawn };

// A run: n genes written from `at` on, from src.
template <typename T>
struct Run {
    size_t at;
    const T* src;
    size_t n;
    Way way;
};

// The draw of a Drawn run.
inline Way drawn_way(double pr, CRand& g) { return pr > g.uniform() ? Way::Reversed : Way::Forward; }

// The whole of a run, written at once.
template <class Path, typename T>
inline void write_run(const Path& path, T* dst, Run<T> run, double pr, CRand& g) {
    if (run.way == Way::Drawn) run.way = drawn_way(pr, g);
    if (run.way == Way::Reversed) path.reversed(dst, run.at, run.src, run.n, g);
    else path.forward(dst, run.at, run.src, run.n, g);
}

// The runs of a row, at most four, in the order of their writes: what a
// long row keeps from piece to piece (its draws made with the first piece).
template <typename T>
struct Plan {
    Run<T> runs[4];
    int count;
};

// The writes [from, to) of a plan (its lind genes counted in the order of
// the writes) into dst.  A Drawn run's draw is made once the writes before
// it are done and the piece reaches it, or at the end of the row for an
// empty run there.
template <class Path, typename T>
inline void write_part(const Path& path, T* dst, Plan<T>& p, size_t from, size_t to, size_t lind, double pr, CRand& g) {
    size_t q = 0;  // the run's first write
    for (int r = 0; r < p.count; ++r) {
        Run<T>& run = p.runs[r];
        if (run.way == Way::Drawn && (q < to || to == lind)) run.way = drawn_way(pr, g);
        const size_t lo = from > q ? from : q, hi = to < q + run.n ? to : q + run.n;
        if (lo < hi) {
            if (run.way == Way::Reversed) path.reversed(dst, run.at + (lo - q), run.src + (q + run.n - hi), hi - lo, g);
            else path.forward(dst, run.at + (lo - q), run.src + (lo - q), hi - lo, g);
        }
        q += run.n;
    }
}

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
// lengths only), s, t, then ur just before column t is written (Drawn).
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

    // The runs of a mutating row with a segment of L genes: run(at, src, n,
    // way) for each, in the order of their writes.
    template <typename T, class Emit>
    void runs(const T* src, size_t L, CRand& g, Emit&& run) {
        size_t s, t;
        positions(g, static_cast<int>(static_cast<uint32_t>(lind - L + 1)), s, t);
        if (t < s) {  // the segment lands before its old place
            run(0, src, t, Way::Forward);
            run(t, src + s, L, Way::Drawn);
            run(t + L, src + t, s - t, Way::Forward);
            run(s + L, src + s + L, lind - s - L, Way::Forward);
        } else {
            run(0, src, s, Way::Forward);
            run(s, src + s + L, t - s, Way::Forward);
            run(t, src + s, L, Way::Drawn);
            run(t + L, src + t + L, lind - t - L, Way::Forward);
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

    template <typename T, class Emit>
    void runs(const T* src, size_t L, CRand& g, Emit&& run) const {
        const size_t s = static_cast<size_t>(g.next()) % (lind + 1 - L);
        run(s, src + s, L, Way::Reversed);
        run(0, src, s, Way::Forward);
        run(s + L, src + s + L, lind - s - L, Way::Forward);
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

// --------------------------------------------------------- row loops --

// What a row weighs besides its genes: its draws, the divisors of its
// positions, a root.
inline constexpr size_t kRowSteps = 5 * pert::kDrawSteps + 100;

// The runs of row src: a mutating one's (the mutation draw, then the
// length, largest or fixed, then the operation's draws), else the row as it
// is.
template <bool Drawn, class Op, typename T, class Emit>
inline void row_runs(Op& op, const T* src, size_t lind, double pm, size_t len, CRand& g, Emit&& run) {
    if (pm > g.uniform()) op.runs(src, Drawn ? op.drawn(len, g) : len, g, run);
    else run(0, src, lind, Way::Forward);
}

// Shift or Reverse over a whole population; `len` is the largest (Drawn) or
// the fixed segment length, `extra` Shift's pr.  A row that does not mutate
// is copied (and repaired).  A whole row writes its runs as it draws them; a
// long row plans them with its first piece.
template <class Op, bool Drawn, class Path>
inline void rearrange(const typename Path::T* old, size_t nind, size_t lind, const Path& path, double pm, double extra,
                      typename Path::T* out, size_t len, int randDelta, bool parallel, const StopCheck& stop) {
    using T = typename Path::T;
    if (!Op::length_ok(lind, len)) throw std::runtime_error("segment length out of range for the chromosome");
    Op op(lind, extra);
    Seeder<> seeder(randDelta, parallel);
    polled_seeded_rows_started_split(
        seeder, Rows{nind, lind, Path::kGeneSteps, kRowSteps}, stop, [](CRand&, size_t) { return Plan<T>(); },
        [op, path, old, out, lind, pm, len, extra](CRand& g, Plan<T>&, size_t i) mutable {
            T* dst = out + i * lind;
            row_runs<Drawn>(op, old + i * lind, lind, pm, len, g, [&](size_t at, const T* src, size_t n, Way way) {
                write_run(path, dst, Run<T>{at, src, n, way}, extra, g);
            });
        },
        [op, path, old, out, lind, pm, len, extra](CRand& g, Plan<T>& p, size_t i, size_t from, size_t to) mutable {
            if (from == 0) {
                p.count = 0;
                row_runs<Drawn>(op, old + i * lind, lind, pm, len, g, [&p](size_t at, const T* src, size_t n, Way way) {
                    p.runs[p.count++] = Run<T>{at, src, n, way};
                });
            }
            write_part(path, out + i * lind, p, from, to, lind, extra, g);
        });
}

// Swap over a whole population: every row is copied (and repaired) first,
// then the mutation draw, then a mutating row swaps two genes.
template <class Path>
inline void exchange(const typename Path::T* old, size_t nind, size_t lind, const Path& path, double pm,
                     typename Path::T* out, int randDelta, bool parallel, const StopCheck& stop) {
    using T = typename Path::T;
    if (lind < 2) throw std::runtime_error("a swap needs at least two genes");
    Seeder<> seeder(randDelta, parallel);
    polled_seeded_rows(seeder, Rows{nind, lind, Path::kGeneSteps, kRowSteps}, stop,
                       [op = Swap(lind), old, out, lind, pm, path](CRand& g, size_t i, size_t from, size_t to) mutable {
                           const T* src = old + i * lind;
                           T* dst = out + i * lind;
                           path.forward(dst, from, src + from, to - from, g);
                           if (to == lind && pm > g.uniform()) op.mutate(path, dst, src, g);
                       });
}

}  // namespace seg

// ----------------------------------------------------------- kernels --
// OldChrom and NewChrom: distinct nind x lind row-major buffers.  lbs and ubs
// are the caller's private copies of FieldDR's bound rows (widened in place
// by the columns made first).

inline void _pertshift_ri_max(const double* OldChrom, size_t Nind, size_t Lind, double* lbs, double* ubs,
                              const int32_t* varTypes, double pm, double pr, double* NewChrom, size_t MoveLen,
                              int randDelta, bool Parallel, const StopCheck& stop) {
    const pert::Columns cols(lbs, ubs, varTypes, Lind, stop);
    seg::rearrange<seg::Shift, true>(OldChrom, Nind, Lind, seg::Repaired{cols}, pm, pr, NewChrom, MoveLen, randDelta,
                                     Parallel, stop);
}
inline void _pertshift_ri_len(const double* OldChrom, size_t Nind, size_t Lind, double* lbs, double* ubs,
                              const int32_t* varTypes, double pm, double pr, double* NewChrom, size_t MoveLen,
                              int randDelta, bool Parallel, const StopCheck& stop) {
    const pert::Columns cols(lbs, ubs, varTypes, Lind, stop);
    seg::rearrange<seg::Shift, false>(OldChrom, Nind, Lind, seg::Repaired{cols}, pm, pr, NewChrom, MoveLen, randDelta,
                                      Parallel, stop);
}
inline void _pertshift_p_max(const int32_t* OldChrom, size_t Nind, size_t Lind, double pm, double pr, int32_t* NewChrom,
                             size_t MoveLen, int randDelta, bool Parallel, const StopCheck& stop) {
    seg::rearrange<seg::Shift, true>(OldChrom, Nind, Lind, seg::Moved(), pm, pr, NewChrom, MoveLen, randDelta, Parallel,
                                     stop);
}
inline void _pertshift_p_len(const int32_t* OldChrom, size_t Nind, size_t Lind, double pm, double pr, int32_t* NewChrom,
                             size_t MoveLen, int randDelta, bool Parallel, const StopCheck& stop) {
    seg::rearrange<seg::Shift, false>(OldChrom, Nind, Lind, seg::Moved(), pm, pr, NewChrom, MoveLen, randDelta,
                                      Parallel, stop);
}

inline void _pertreverse_ri_max(const double* OldChrom, size_t Nind, size_t Lind, double* lbs, double* ubs,
                                const int32_t* varTypes, double pm, double* NewChrom, size_t InvertLen, int randDelta,
                                bool Parallel, const StopCheck& stop) {
    const pert::Columns cols(lbs, ubs, varTypes, Lind, stop);
    seg::rearrange<seg::Reverse, true>(OldChrom, Nind, Lind, seg::Repaired{cols}, pm, 0.0, NewChrom, InvertLen,
                                       randDelta, Parallel, stop);
}
inline void _pertreverse_ri_len(const double* OldChrom, size_t Nind, size_t Lind, double* lbs, double* ubs,
                                const int32_t* varTypes, double pm, double* NewChrom, size_t InvertLen, int randDelta,
                                bool Parallel, const StopCheck& stop) {
    const pert::Columns cols(lbs, ubs, varTypes, Lind, stop);
    seg::rearrange<seg::Reverse, false>(OldChrom, Nind, Lind, seg::Repaired{cols}, pm, 0.0, NewChrom, InvertLen,
                                        randDelta, Parallel, stop);
}
inline void _pertreverse_p_max(const int32_t* OldChrom, size_t Nind, size_t Lind, double pm, int32_t* NewChrom,
                               size_t InvertLen, int randDelta, bool Parallel, const StopCheck& stop) {
    seg::rearrange<seg::Reverse, true>(OldChrom, Nind, Lind, seg::Moved(), pm, 0.0, NewChrom, InvertLen, randDelta,
                                       Parallel, stop);
}
inline void _pertreverse_p_len(const int32_t* OldChrom, size_t Nind, size_t Lind, double pm, int32_t* NewChrom,
                               size_t InvertLen, int randDelta, bool Parallel, const StopCheck& stop) {
    seg::rearrange<seg::Reverse, false>(OldChrom, Nind, Lind, seg::Moved(), pm, 0.0, NewChrom, InvertLen, randDelta,
                                        Parallel, stop);
}

inline void _pertexch_ri(const double* OldChrom, size_t Nind, size_t Lind, double* lbs, double* ubs,
                         const int32_t* varTypes, double* NewChrom, int randDelta, bool Parallel, double pm,
                         const StopCheck& stop) {
    const pert::Columns cols(lbs, ubs, varTypes, Lind, stop);
    seg::exchange(OldChrom, Nind, Lind, seg::Repaired{cols}, pm, NewChrom, randDelta, Parallel, stop);
}
inline void _pertexch_p(const int32_t* OldChrom, size_t Nind, size_t Lind, int32_t* NewChrom, int randDelta,
                        bool Parallel, double pm, const StopCheck& stop) {
    seg::exchange(OldChrom, Nind, Lind, seg::Moved(), pm, NewChrom, randDelta, Parallel, stop);
}

}  // namespace mvx
