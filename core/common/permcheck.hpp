// Permutation populations: the value range Lb..Ub and the extremes it comes
// from, the position map of a row and the check that no row repeats a value
// (cxmatch, cxorder, pertperm).
//
// Plain C++, no Python.  The range R = Ub - Lb + 1 is taken in 64 bits (it
// reaches 2^32 for Lb = -2^31, Ub = 2^31 - 1); a value v is keyed by its
// offset v - Lb as an unsigned 32-bit number.  The loops over a population
// go through the polled loop (common/polled.hpp), a value a step or two.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/crand.hpp"
#include "common/polled.hpp"
#include "common/seeding.hpp"

namespace mvx {
namespace perm {

// R = Ub - Lb + 1 (no overflow).
inline int64_t value_range(int Lb, int Ub) { return static_cast<int64_t>(Ub) - Lb + 1; }

// The offset of v in Lb..Ub.
inline uint32_t offset(int32_t v, int Lb) { return static_cast<uint32_t>(v) - static_cast<uint32_t>(Lb); }

// A segment lo..hi (lo < hi) of a row of Lind >= 2 genes: two distinct
// picks among Lind, in ascending order.
inline void cut_points(CRand& g, int Lind, size_t& lo, size_t& hi) {
    draw_parents(g, Lind, lo, hi);
    if (lo > hi) std::swap(lo, hi);
}

// The position map of a row: for each value of Lb..Ub, the position at which
// the row holds it, or -1 where it lacks it.  Made once per call and reused
// for every crossing or row: clear() takes back only the entries of the
// values the row holds, so a crossing costs O(Lind) whatever R is.  A range
// much wider than a row is kept in a hash table instead of a table of R
// entries, with the same answers.
class PositionMap {
public:
    PositionMap(int Lb, int Ub, size_t Lind, const StopCheck& stop) : lb_(Lb) {
        const int64_t R = value_range(Lb, Ub);
        const int64_t dense_limit = std::max<int64_t>(int64_t(1) << 22, 8 * static_cast<int64_t>(Lind));
        dense_ = R > 0 && R <= dense_limit;
        if (dense_) table_ = polled_fill<int32_t>(static_cast<size_t>(R), -1, stop);
        else sparse_.reserve(Lind);  // a row's values, with no rehash as they come
    }

    // Position of value v, or -1.
    inline int32_t at(int32_t v) const {
        const uint32_t k = offset(v, lb_);
        if (dense_) return table_[k];
        auto it = sparse_.find(k);
        return it == sparse_.end() ? -1 : it->second;
    }

    // Value v now sits at position p (-1: nowhere).
    inline void set(int32_t v, int32_t p) {
        const uint32_t k = offset(v, lb_);
        if (dense_) table_[k] = p;
        else if (p == -1) sparse_.erase(k);
        else sparse_[k] = p;
    }

    // The values of row[from..to) at their positions.
    inline void fill(const int32_t* row, size_t from, size_t to) {
        for (size_t j = from; j < to; ++j) set(row[j], static_cast<int32_t>(j));
    }

    // The entries of values[from..to) back to -1.  Once those of every value
    // the map holds are (the values of the row it maps), the map is empty.
    inline void clear(const int32_t* values, size_t from, size_t to) {
        for (size_t j = from; j < to; ++j) set(values[j], -1);
    }

private:
    int lb_;
    bool dense_ = false;
    std::vector<int32_t> table_;
    std::unordered_map<uint32_t, int32_t> sparse_;
};

// The least and the greatest of the values of a matrix, as numpy's min and
// max take them: with a NaN among floating-point values, both are NaN.
template <typename T>
struct Extremes {
    T lo, hi;
};

// A value read from any address; a bool is any byte, true when not 0.
template <typename T>
inline T load(const char* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
template <>
inline bool load<bool>(const char* p) {
    return *p != 0;
}

// The extremes of the values seen so far, and whether one was a NaN.
template <typename T>
struct Running {
    T lo, hi;
    bool nan;

    inline void add(T v) {
        lo = v < lo ? v : lo;
        hi = hi < v ? v : hi;
        if constexpr (std::is_floating_point_v<T>) nan |= v != v;
    }
    // n values one after the other from p.
    inline void add_run(const char* p, size_t n);
};

// Values one after the other from p, B bytes at a time in the vectors the
// compiler makes of them (a min and a max instruction or four), while two
// vectors' worth are left; p and n are moved past them.
template <size_t B, typename T>
__attribute__((always_inline)) inline void add_vectors(Running<T>& r, const char*& p, size_t& n) {
    typedef T V __attribute__((vector_size(B)));
    constexpr size_t W = sizeof(V) / sizeof(T);
    if (n < 2 * W) return;
    V lo1 = V{} + r.lo, lo2 = lo1, hi1 = V{} + r.hi, hi2 = hi1;
    decltype(lo1 < hi1) nan1{}, nan2{};
    for (; n >= 2 * W; n -= 2 * W, p += 2 * sizeof(V)) {
        V v1, v2;
        std::memcpy(&v1, p, sizeof v1);
        std::memcpy(&v2, p + sizeof(V), sizeof v2);
        lo1 = v1 < lo1 ? v1 : lo1;
        lo2 = v2 < lo2 ? v2 : lo2;
        hi1 = hi1 < v1 ? v1 : hi1;
        hi2 = hi2 < v2 ? v2 : hi2;
        if constexpr (std::is_floating_point_v<T>) {
            nan1 |= v1 != v1;
            nan2 |= v2 != v2;
        }
    }
    for (size_t k = 0; k < W; ++k) {
        r.add(lo1[k]);
        r.add(lo2[k]);
        r.add(hi1[k]);
        r.add(hi2[k]);
        if constexpr (std::is_floating_point_v<T>) r.nan |= (nan1[k] | nan2[k]) != 0;
    }
}

#if defined(__x86_64__)
// The same 32 bytes at a time, where the processor has AVX2: the baseline
// x86-64 has no 64-bit (and no 32-bit) integer min or compare instruction,
// which numpy's own min and max take from AVX2 when it is there.
template <typename T>
__attribute__((target("avx2"))) void add_vectors_avx2(Running<T>& r, const char*& p, size_t& n) {
    add_vectors<32>(r, p, n);
}
inline bool has_avx2() {
    static const bool yes = __builtin_cpu_supports("avx2");
    return yes;
}
#endif

template <typename T>
inline void Running<T>::add_run(const char* p, size_t n) {
    if constexpr (!std::is_same_v<T, bool>) {
#if defined(__x86_64__)
        if (has_avx2()) add_vectors_avx2(*this, p, n);
#endif
        add_vectors<16>(*this, p, n);
    }
    for (size_t j = 0; j < n; ++j, p += sizeof(T)) add(load<T>(p));
}

// The extremes of a rows x cols matrix (rows, cols >= 1) read in place at
// base, row i at byte offset i * s0, its value j j * s1 after that (any sign,
// 0 included, any alignment).  Rows that follow one another are one run.
template <typename T>
inline Extremes<T> extremes(const char* base, size_t rows, size_t cols, std::ptrdiff_t s0, std::ptrdiff_t s1,
                            const StopCheck& stop) {
    constexpr std::ptrdiff_t size = sizeof(T);
    if (s1 == size && s0 == static_cast<std::ptrdiff_t>(cols) * size) {
        cols *= rows;
        rows = 1;
    }
    Running<T> r{load<T>(base), load<T>(base), false};
    r = polled_rows_fold(Rows{rows, cols}, stop, std::move(r),
                         [base, s0, s1](Running<T>& s, size_t i, size_t from, size_t to) {
                             const char* p = base + static_cast<std::ptrdiff_t>(i) * s0 +
                                             static_cast<std::ptrdiff_t>(from) * s1;
                             if (s1 == size) {
                                 s.add_run(p, to - from);
                                 return;
                             }
                             for (size_t j = from; j < to; ++j, p += s1) s.add(load<T>(p));
                         });
    if constexpr (std::is_floating_point_v<T>) {
        if (r.nan) r.lo = r.hi = std::numeric_limits<T>::quiet_NaN();
    }
    return Extremes<T>{r.lo, r.hi};
}

// The values of a rows x cols matrix read in place as extremes() reads them,
// into the C-ordered int32 matrix `out`, as numpy's astype to int32 makes
// them: every value must lie within int32 (integers kept, floats truncated
// toward zero, a bool 0 or 1).  One pass, a piece of a row at a time.
template <typename T>
inline void to_int32(const char* base, size_t rows, size_t cols, std::ptrdiff_t s0, std::ptrdiff_t s1, int32_t* out,
                     const StopCheck& stop) {
    // a value read, converted and written
    polled_rows(Rows{rows, cols, 2}, stop, [base, cols, s0, s1, out](size_t i, size_t from, size_t to) {
        const char* p = base + static_cast<std::ptrdiff_t>(i) * s0 + static_cast<std::ptrdiff_t>(from) * s1;
        int32_t* row = out + i * cols;
        for (size_t j = from; j < to; ++j, p += s1) row[j] = static_cast<int32_t>(load<T>(p));
    });
}

// Whether each of the n values lies in Lb..Ub, as the permutation check and
// the position maps need: a population whose range was judged in another
// arithmetic than int32 (float32 or float16 genes against rounded bounds,
// text ordered as text), from extremes that lie, or from extremes read
// before Python code changed its values (a poll's signal handler) may hold
// one that does not.
inline bool values_within(const int32_t* v, size_t n, int Lb, int Ub, const StopCheck& stop) {
    if (n == 0) return true;
    const Extremes<int32_t> e = extremes<int32_t>(reinterpret_cast<const char*>(v), 1, n, 0, sizeof(int32_t), stop);
    return e.lo >= Lb && e.hi <= Ub;
}

}  // namespace perm

// 1 when no row of the Nind x Lind int32 matrix repeats a value, else 0.
// Every value must lie in Lb..Ub, and stay there: a row is read twice, a
// poll apart, so the matrix is one no Python code can write (rows the call
// holds alone).  Parallel changes nothing.  A row is 2 L items: each value
// looked up and set, then each entry taken back.
inline int _check_permutation(const int32_t* chrom, int Nind, int Lind, int Lb, int Ub, int /*Parallel*/,
                              const StopCheck& stop) {
    if (Nind <= 0 || Lind <= 0) return 1;
    const size_t n = static_cast<size_t>(Nind), L = static_cast<size_t>(Lind);
    perm::PositionMap seen(Lb, Ub, L, stop);
    bool repeats = false;
    polled_rows(Rows{n, 2 * L, 2}, stop, [&](size_t i, size_t from, size_t to) {
        if (repeats) return;
        const int32_t* row = chrom + i * L;
        for (size_t j = from, end = std::min(to, L); j < end; ++j) {
            if (seen.at(row[j]) != -1) {
                repeats = true;
                return;
            }
            seen.set(row[j], 0);
        }
        if (to > L) seen.clear(row, std::max(from, L) - L, to - L);
    });
    return repeats ? 0 : 1;
}

}  // namespace mvx
