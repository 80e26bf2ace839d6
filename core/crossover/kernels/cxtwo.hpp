// _cxtwo: the twelve two-point crossover kernels.
//
// A crossing draws two cut points a and b independently (a first), each
// rand() mod n over the n exchangeable units (genes, or gene groups by
// ascending ID), and exchanges the units lo = min(a, b) .. hi = max(a, b),
// both included.  Pairwise mode crosses a pair when pc > u (one uniform draw
// before the cuts; a NaN rate never crosses); global mode crosses every result
// row from two distinct random parents and takes no rate.
//
// One template per kind (pairwise, global), over the element type and the
// unit kind; the named kernels are thin wrappers.  Plain C++ over raw
// buffers, no Python.  Requires Lind >= 1 (the frame never calls a kernel for
// zero columns).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/crand.hpp"
#include "common/fastmod.hpp"
#include "crossover/kernels/genegroups.hpp"

namespace mvx {

namespace cx {

// Units are single genes: the exchanged genes are the segment lo..hi.
struct GeneUnits {
    size_t L;
    size_t count() const { return L; }
    // out = own with the units lo..hi taken from other.
    template <typename T>
    void child(const T* own, const T* other, T* out, size_t lo, size_t hi) const {
        // A short row is copied whole and then overwritten (two copies instead
        // of three); a long one segment by segment, every gene written once.
        if (L * sizeof(T) <= 512) {
            std::memcpy(out, own, L * sizeof(T));
        } else {
            if (lo != 0) std::memcpy(out, own, lo * sizeof(T));
            if (hi + 1 != L) std::memcpy(out + hi + 1, own + hi + 1, (L - hi - 1) * sizeof(T));
        }
        std::memcpy(out + lo, other + lo, (hi + 1 - lo) * sizeof(T));
    }
};

// Units are gene groups, numbered by ascending ID: the exchanged genes are
// every position of the groups lo..hi.
struct GroupUnits {
    const GeneGroups& gg;
    size_t count() const { return gg.count(); }
    template <typename T>
    void child(const T* own, const T* other, T* out, size_t lo, size_t hi) const {
        std::copy(own, own + gg.genes(), out);
        for (const int32_t* p = gg.begin(lo); p != gg.end(hi); ++p) out[*p] = other[*p];
    }
};

// The two cut points, a first, each rand() mod n: lo = min(a, b), hi = max(a, b).
inline void draw_cuts(CRand& g, const Divisor& n, size_t& lo, size_t& hi) {
    const size_t a = n.mod(static_cast<uint32_t>(g.next()));
    const size_t b = n.mod(static_cast<uint32_t>(g.next()));
    lo = std::min(a, b);
    hi = std::max(a, b);
}

template <typename T, typename Units>
void cxtwo_pairwise(const T* src, int Nind, int Lind, T* dst, int randDelta, bool Parallel, double pc,
                    bool first_only, const Units& units) {
    const Divisor n(static_cast<uint32_t>(units.count()));
    for_each_crossing_pair(src, Nind, Lind, dst, randDelta, Parallel, first_only, pc,
                           [&](CRand& g, const T* a, const T* b, T* ca, T* cb) {
                               size_t lo, hi;
                               draw_cuts(g, n, lo, hi);
                               units.child(a, b, ca, lo, hi);
                               if (cb) units.child(b, a, cb, lo, hi);
                           });
}

template <typename T, typename Units>
void cxtwo_global(const T* src, int Nind, int Lind, T* dst, int Num, int randDelta, bool Parallel,
                  const Units& units) {
    const size_t L = extent(Lind);
    const Divisor n(static_cast<uint32_t>(units.count()));
    ParentDraw parents;
    for_each_global_row(Lind, dst, Num, randDelta, Parallel, [&](CRand& g, T* out) {
        size_t p1, p2, lo, hi;
        parents(g, Nind, p1, p2);
        draw_cuts(g, n, lo, hi);
        units.child(row(src, p1, L), row(src, p2, L), out, lo, hi);
    });
}

// Gene-group kernels: sort the IDs, then cross over groups; a single group
// leaves nothing to exchange, so the rows are copied without seeding or drawing.
template <typename T>
void cxtwo_pairwise_groups(const T* src, int Nind, int Lind, T* dst, int randDelta, bool Parallel, double pc,
                           bool first_only, int32_t* geneId) {
    const GeneGroups gg = GeneGroups::sorted(geneId, Lind);
    if (gg.count() < 2) {
        const size_t n = extent(Nind);
        copy_rows(src, dst, first_only ? n / 2 : n, extent(Lind));
        return;
    }
    cxtwo_pairwise(src, Nind, Lind, dst, randDelta, Parallel, pc, first_only, GroupUnits{gg});
}

template <typename T>
void cxtwo_global_groups(const T* src, int Nind, int Lind, T* dst, int Num, int randDelta, bool Parallel,
                         int32_t* geneId) {
    const GeneGroups gg = GeneGroups::sorted(geneId, Lind);
    if (gg.count() < 2) {
        copy_rows(src, dst, extent(Num), extent(Lind));
        return;
    }
    cxtwo_global(src, Nind, Lind, dst, Num, randDelta, Parallel, GroupUnits{gg});
}

}  // namespace cx

// ------------------------------------------------------------ kernels --

// Pairwise kernels: (OldChrom, Nind, Lind, NewChrom, randDelta, Parallel, pc[, geneId]).
inline void _cxtwo_double(const double* OldChrom, int Nind, int Lind, double* NewChrom, int randDelta,
                          bool Parallel, double pc) {
    cx::cxtwo_pairwise(OldChrom, Nind, Lind, NewChrom, randDelta, Parallel, pc, false, cx::GeneUnits{cx::extent(Lind)});
}
inline void _cxtwo_half_double(const double* OldChrom, int Nind, int Lind, double* NewChrom, int randDelta,
                               bool Parallel, double pc) {
    cx::cxtwo_pairwise(OldChrom, Nind, Lind, NewChrom, randDelta, Parallel, pc, true, cx::GeneUnits{cx::extent(Lind)});
}
inline void _cxtwo_int(const int32_t* OldChrom, int Nind, int Lind, int32_t* NewChrom, int randDelta,
                       bool Parallel, double pc) {
    cx::cxtwo_pairwise(OldChrom, Nind, Lind, NewChrom, randDelta, Parallel, pc, false, cx::GeneUnits{cx::extent(Lind)});
}
inline void _cxtwo_half_int(const int32_t* OldChrom, int Nind, int Lind, int32_t* NewChrom, int randDelta,
                            bool Parallel, double pc) {
    cx::cxtwo_pairwise(OldChrom, Nind, Lind, NewChrom, randDelta, Parallel, pc, true, cx::GeneUnits{cx::extent(Lind)});
}
inline void _cxtwo_geneId_double(const double* OldChrom, int Nind, int Lind, double* NewChrom, int randDelta,
                                 bool Parallel, double pc, int32_t* geneId) {
    cx::cxtwo_pairwise_groups(OldChrom, Nind, Lind, NewChrom, randDelta, Parallel, pc, false, geneId);
}
inline void _cxtwo_geneId_half_double(const double* OldChrom, int Nind, int Lind, double* NewChrom, int randDelta,
                                      bool Parallel, double pc, int32_t* geneId) {
    cx::cxtwo_pairwise_groups(OldChrom, Nind, Lind, NewChrom, randDelta, Parallel, pc, true, geneId);
}
inline void _cxtwo_geneId_int(const int32_t* OldChrom, int Nind, int Lind, int32_t* NewChrom, int randDelta,
                              bool Parallel, double pc, int32_t* geneId) {
    cx::cxtwo_pairwise_groups(OldChrom, Nind, Lind, NewChrom, randDelta, Parallel, pc, false, geneId);
}
inline void _cxtwo_geneId_half_int(const int32_t* OldChrom, int Nind, int Lind, int32_t* NewChrom, int randDelta,
                                   bool Parallel, double pc, int32_t* geneId) {
    cx::cxtwo_pairwise_groups(OldChrom, Nind, Lind, NewChrom, randDelta, Parallel, pc, true, geneId);
}

// Global kernels: (OldChrom, Nind, Lind, NewChrom, Num, randDelta, Parallel[, geneId]), no rate.
inline void _cxtwo_double_gb(const double* OldChrom, int Nind, int Lind, double* NewChrom, int Num, int randDelta,
                             bool Parallel) {
    cx::cxtwo_global(OldChrom, Nind, Lind, NewChrom, Num, randDelta, Parallel, cx::GeneUnits{cx::extent(Lind)});
}
inline void _cxtwo_int_gb(const int32_t* OldChrom, int Nind, int Lind, int32_t* NewChrom, int Num, int randDelta,
                          bool Parallel) {
    cx::cxtwo_global(OldChrom, Nind, Lind, NewChrom, Num, randDelta, Parallel, cx::GeneUnits{cx::extent(Lind)});
}
inline void _cxtwo_geneId_double_gb(const double* OldChrom, int Nind, int Lind, double* NewChrom, int Num,
                                    int randDelta, bool Parallel, int32_t* geneId) {
    cx::cxtwo_global_groups(OldChrom, Nind, Lind, NewChrom, Num, randDelta, Parallel, geneId);
}
inline void _cxtwo_geneId_int_gb(const int32_t* OldChrom, int Nind, int Lind, int32_t* NewChrom, int Num,
                                 int randDelta, bool Parallel, int32_t* geneId) {
    cx::cxtwo_global_groups(OldChrom, Nind, Lind, NewChrom, Num, randDelta, Parallel, geneId);
}

}  // namespace mvx
