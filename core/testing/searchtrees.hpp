// layertree's search trees, step by step, for the test suite (_sortpaths):
// the method itself, against which the modules' faster ways to its levels
// are checked.  The modules compile none of this.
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
// in the lexicographic order than the candidate.  With one or two
// objectives the trees reduce to the module's own kernels (tree::layersort).
//
// Plain C++ over raw buffers, no Python.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/polled.hpp"
#include "common/stopcheck.hpp"
#include "sorting/kernels/domlevels.hpp"
#include "testing/levelwalk.hpp"

namespace mvx {
namespace tree {

// objOrder: per row the columns 1..M-1 by descending value, NaN last (the
// order of equal values is free).  n rows of M - 1 int32, row-major.
inline std::vector<int32_t> obj_order(const double* const* rowPtr, size_t n, size_t M, const StopCheck& stop) {
    const size_t w = M - 1;
    std::vector<int32_t> order = polled_fill<int32_t>(n * w, 0, stop);
    // a row's sort of w objectives
    polled_units(n, w * (sorting::bit_length(w) + 2), stop, [rowPtr, w, at = order.data()](size_t i) {
        const double* x = rowPtr[i];
        int32_t* o = at + i * w;
        for (size_t k = 0; k < w; ++k) o[k] = static_cast<int32_t>(k + 1);
        std::sort(o, o + w, [x](int32_t a, int32_t b) {
            const double u = x[a], v = x[b];
            if (std::isnan(v)) return !std::isnan(u);
            return u > v;
        });
    });
    return order;
}

// The search trees of the levels, three objectives or more.  Per node, the
// node's objectives 2..M in its objOrder order, and its int32 record: that
// order, its child slots, then firstChild, nextSibling, parent and cutPos.
class Trees {
public:
    Trees(const double* const* rowPtr, size_t N, size_t M, const StopCheck& stop)
        : rowPtr_(rowPtr), w_(M - 1), ints_(2 * w_ + 4), x_(polled_fill(N * w_, 0.0, stop)),
          rec_(polled_fill<int32_t>(N * ints_, 0, stop)) {
        const std::vector<int32_t> order = obj_order(rowPtr, N, M, stop);
        const int32_t none = static_cast<int32_t>(w_);  // w also marks "no slot"
        // a node's record: a few values per objective
        polled_units(N, 4 * w_ + 4, stop, [&](size_t q) {
            const Node n = node(static_cast<int32_t>(q));
            for (size_t k = 0; k < w_; ++k) {
                n.ord[k] = order[q * w_ + k];
                n.x[k] = rowPtr[q][n.ord[k]];
                n.child[k] = -1;
            }
            n.link[kFirst] = none;
            n.link[kNext] = none;
            n.link[kParent] = -1;
            n.link[kCut] = 0;
        });
    }

    // Whether candidate p is dominated by a row of the level's tree.  Every
    // node the search meets gets its cutPos entry first, and only those
    // entries are read (here and by the join that follows a search that
    // found p not dominated), so cutPos needs no clearing between searches.
    bool dominated(int32_t level, int32_t p) {
        const double* xp = rowPtr_[p];
        Node q = node(root_[static_cast<size_t>(level)]);
        for (;;) {
            size_t m = 0;
            while (m < w_ && xp[q.ord[m]] >= q.x[m]) ++m;
            if (m == w_) return true;
            q.link[kCut] = static_cast<int32_t>(m);
            if (q.link[kFirst] <= static_cast<int32_t>(m)) {
                q = node(q.child[q.link[kFirst]]);
                continue;
            }
            for (;;) {  // climb to the next sibling slot not beyond its parent's cut
                if (q.link[kParent] < 0) return false;
                const int32_t s = q.link[kNext];
                q = node(q.link[kParent]);
                if (s <= q.link[kCut]) {
                    q = node(q.child[s]);
                    break;
                }
            }
        }
    }

    // Adds p to the level's tree below the path of cuts its search left (a
    // level one past the last opens a new tree with p as its root).
    void join(int32_t level, int32_t p) {
        if (static_cast<size_t>(level) == root_.size()) {
            root_.push_back(p);
            return;
        }
        int32_t at = root_[static_cast<size_t>(level)];
        while (node(at).child[node(at).link[kCut]] >= 0) at = node(at).child[node(at).link[kCut]];
        const Node n = node(at), np = node(p);
        const int32_t s = n.link[kCut];
        n.child[s] = p;
        np.link[kParent] = at;
        if (n.link[kFirst] > s) {
            np.link[kNext] = n.link[kFirst];
            n.link[kFirst] = s;
        } else {
            Node c = node(n.child[n.link[kFirst]]);
            while (c.link[kNext] < s) c = node(n.child[c.link[kNext]]);
            np.link[kNext] = c.link[kNext];
            c.link[kNext] = s;
        }
    }

private:
    enum { kFirst = 0, kNext = 1, kParent = 2, kCut = 3 };
    struct Node {
        double* x;
        int32_t *ord, *child, *link;  // link: firstChild, nextSibling, parent, cutPos
    };
    Node node(int32_t q) {
        const size_t at = static_cast<size_t>(q);
        int32_t* ints = rec_.data() + at * ints_;
        return Node{x_.data() + at * w_, ints, ints + w_, ints + 2 * w_};
    }

    const double* const* rowPtr_;
    size_t w_, ints_;
    std::vector<double> x_;
    std::vector<int32_t> rec_;
    std::vector<int32_t> root_{-1};  // per level, root_[0] unused
};

// Three objectives or more: a search tree per level, the levels walked
// level by level; a search meets up to every member of its level, each up
// to M - 1 values.
inline void layersort_trees(const double* const* rowPtr, size_t N, int M, int needCount, int needLevel, int32_t* levels,
                            int64_t* levelNo, const int32_t* rowCount, const StopCheck& stop) {
    Trees trees(rowPtr, N, static_cast<size_t>(M), stop);
    sorting::levels_by_level(
        N, needCount, needLevel, levels, levelNo, rowCount, static_cast<size_t>(M), stop,
        [&](int32_t level, int32_t p) { return trees.dominated(level, p); },
        [&](int32_t level, int32_t p) { trees.join(level, p); });
}

}  // namespace tree
}  // namespace mvx
