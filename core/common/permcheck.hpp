// Permutation populations: the value range Lb..Ub, the position map of a row
// and the check that no row repeats a value (cxmatch, cxorder, pertperm).
//
// Plain C++, no Python.  The range R = Ub - Lb + 1 is taken in 64 bits (it
// reaches 2^32 for Lb = -2^31, Ub = 2^31 - 1); a value v is keyed by its
// offset v - Lb as an unsigned 32-bit number.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/crand.hpp"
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
// for every crossing or row: reset() clears only the entries set since the
// last reset, so a crossing costs O(Lind) whatever R is.  A range much wider
// than a row is kept in a hash table instead of a table of R entries, with
// the same answers.
class PositionMap {
public:
    PositionMap(int Lb, int Ub, size_t Lind) : lb_(Lb) {
        const int64_t R = value_range(Lb, Ub);
        const int64_t dense_limit = std::max<int64_t>(int64_t(1) << 22, 8 * static_cast<int64_t>(Lind));
        dense_ = R > 0 && R <= dense_limit;
        if (dense_) table_.assign(static_cast<size_t>(R), -1);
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
        if (dense_) {
            if (table_[k] == -1 && p != -1) touched_.push_back(k);
            table_[k] = p;
        } else if (p == -1) {
            sparse_.erase(k);
        } else {
            sparse_[k] = p;
        }
    }

    // Every value of row[0..L) at its position.
    inline void fill(const int32_t* row, size_t L) {
        for (size_t j = 0; j < L; ++j) set(row[j], static_cast<int32_t>(j));
    }

    // Every entry back to -1.
    inline void reset() {
        if (dense_) {
            for (uint32_t k : touched_) table_[k] = -1;
            touched_.clear();
        } else {
            sparse_.clear();
        }
    }

private:
    int lb_;
    bool dense_ = false;
    std::vector<int32_t> table_;
    std::vector<uint32_t> touched_;
    std::unordered_map<uint32_t, int32_t> sparse_;
};

// Whether each of the n values lies in Lb..Ub, as the permutation check and
// the position maps need: only a population whose extremes were misreported
// holds one that does not.  A min/max pass, cheap beside the check.
inline bool values_within(const int32_t* v, size_t n, int Lb, int Ub) {
    int32_t lo = INT32_MAX, hi = INT32_MIN;
    for (size_t i = 0; i < n; ++i) {
        lo = std::min(lo, v[i]);
        hi = std::max(hi, v[i]);
    }
    return n == 0 || (lo >= Lb && hi <= Ub);
}

}  // namespace perm

// 1 when no row of the Nind x Lind int32 matrix repeats a value, else 0.
// Every value must lie in Lb..Ub.  Parallel changes nothing.
inline int _check_permutation(const int32_t* chrom, int Nind, int Lind, int Lb, int Ub, int /*Parallel*/) {
    if (Nind <= 0 || Lind <= 0) return 1;
    const size_t n = static_cast<size_t>(Nind), L = static_cast<size_t>(Lind);
    perm::PositionMap seen(Lb, Ub, L);
    for (size_t i = 0; i < n; ++i) {
        const int32_t* row = chrom + i * L;
        for (size_t j = 0; j < L; ++j) {
            if (seen.at(row[j]) != -1) return 0;
            seen.set(row[j], 0);
        }
        seen.reset();
    }
    return 1;
}

}  // namespace mvx
