// Level kernel of layertree: tree-based efficient non-dominated sorting over
// the distinct rows of an objective matrix in ascending lexicographic order.
//
// Each level is a search tree whose root is the level's first row.  Node q
// has M - 1 child slots, one per position of its objOrder row (its
// objectives 2..M by descending value); a row stored below slot k of q is no
// smaller than q at positions 0..k-1.  A candidate is compared with a node
// at those positions in turn; the first position where it is not greater
// or equal (smaller, or NaN on either side) is its cut at that node, and no
// subtree in a slot beyond the cut can hold a row that dominates it.
//
// Objective 1 is never compared: every row of a level's tree comes earlier
// in the lexicographic order than the candidate.
//
// Plain C++ over raw buffers, no Python.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "sorting/kernels/levelloop.hpp"

namespace mvx {
namespace tree {

// objOrder: per row the columns 1..M-1 by descending value, NaN last (the
// order of equal values is free).  n rows of M - 1 int32, row-major.
inline std::vector<int32_t> obj_order(const double* const* rowPtr, size_t n, size_t M) {
    const size_t w = M - 1;
    std::vector<int32_t> order(n * w);
    for (size_t i = 0; i < n; ++i) {
        const double* x = rowPtr[i];
        int32_t* o = order.data() + i * w;
        for (size_t k = 0; k < w; ++k) o[k] = static_cast<int32_t>(k + 1);
        std::sort(o, o + w, [x](int32_t a, int32_t b) {
            const double u = x[a], v = x[b];
            if (std::isnan(v)) return !std::isnan(u);
            return u > v;
        });
    }
    return order;
}

// Distinct rows rowPtr[0..N) in lexicographic order, M objectives, rowCount
// multiplicities.  Writes the level of each distinct row into `levels`
// (all 0 on entry; 0 stays for unranked) and the last level number into
// *levelNo (0 on entry).
inline void layersort(const double* const* rowPtr, size_t N, int M, int needCount, int needLevel, int32_t* levels,
                      int64_t* levelNo, const int32_t* rowCount) {
    using sorting::level_loop;
    if (M <= 1) {
        // One objective (or none, which leaves a single distinct row): each
        // level is its first row.
        level_loop(N, needCount, needLevel, levels, levelNo, rowCount, [&](const int32_t* rest, size_t, int32_t L) {
            levels[rest[0]] = L;
            return size_t{1};
        });
        return;
    }
    const size_t w = static_cast<size_t>(M) - 1;  // slots per node; w also marks "no slot"
    const int32_t none = static_cast<int32_t>(w);
    const std::vector<int32_t> order = obj_order(rowPtr, N, static_cast<size_t>(M));
    std::vector<int32_t> cutPos(N), firstChild(N, none), nextSibling(N, none), parent(N, -1);
    std::vector<int32_t> child(N * w, -1);
    auto slot = [&](int32_t q, int32_t s) -> int32_t& { return child[static_cast<size_t>(q) * w + s]; };

    // Whether candidate p is dominated by a row of the tree rooted at `root`.
    // Every node the search meets gets its cutPos entry first, and only
    // those entries are read (here and by the join), so cutPos needs no
    // clearing between candidates.
    auto dominated = [&](int32_t root, int32_t p) {
        const double* xp = rowPtr[p];
        int32_t q = root;
        for (;;) {
            const double* xq = rowPtr[q];
            const int32_t* oq = order.data() + static_cast<size_t>(q) * w;
            size_t m = 0;
            while (m < w && xp[oq[m]] >= xq[oq[m]]) ++m;
            if (m == w) return true;
            cutPos[q] = static_cast<int32_t>(m);
            if (firstChild[q] <= static_cast<int32_t>(m)) {
                q = slot(q, firstChild[q]);
                continue;
            }
            for (;;) {  // climb to the next sibling slot not beyond its parent's cut
                if (parent[q] < 0) return false;
                const int32_t s = nextSibling[q];
                q = parent[q];
                if (s <= cutPos[q]) {
                    q = slot(q, s);
                    break;
                }
            }
        }
    };

    auto join = [&](int32_t root, int32_t p) {
        int32_t node = root;
        while (slot(node, cutPos[node]) >= 0) node = slot(node, cutPos[node]);
        const int32_t s = cutPos[node];
        slot(node, s) = p;
        parent[p] = node;
        if (firstChild[node] > s) {
            nextSibling[p] = firstChild[node];
            firstChild[node] = s;
        } else {
            int32_t c = slot(node, firstChild[node]);
            while (nextSibling[c] < s) c = slot(node, nextSibling[c]);
            nextSibling[p] = nextSibling[c];
            nextSibling[c] = s;
        }
    };

    level_loop(N, needCount, needLevel, levels, levelNo, rowCount, [&](const int32_t* rest, size_t n, int32_t L) {
        const int32_t root = rest[0];
        levels[root] = L;
        size_t joined = 1;
        for (size_t k = 1; k < n; ++k) {
            const int32_t p = rest[k];
            if (dominated(root, p)) continue;
            levels[p] = L;
            join(root, p);
            ++joined;
        }
        return joined;
    });
}

}  // namespace tree
}  // namespace mvx
