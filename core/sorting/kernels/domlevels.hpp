// Non-dominated levels of NaN-free rows from the dominance relation alone,
// the fast path that layertree, layerseq and layerelim share.
//
// The rows are distinct and in ascending lexicographic order, so every row
// that dominates row i comes before it, and a row j before i dominates i
// exactly when it is no greater than i in objectives 2..M.  A row's level is
// one more than the highest level among the rows that dominate it, so one
// walk in row order places every row for good:
//   - one or two objectives: layertree's own kernels (a level keeps one
//     value per objective, found by galloping over the levels);
//   - three objectives: each level keeps the staircase of its (f2, f3)
//     minima in a sorted array; a row's level is searched for over the
//     levels (a row kept out of level k is kept out of every level before
//     k) from the level last given in its cell of a grid over (f2, f3),
//     each test one bisection in a staircase;
//   - four or more: the placed rows are gathered in blocks of 64.  When a
//     block is full, every later row learns the highest level among the
//     block rows that dominate it, through one 64-bit mask per objective:
//     per objective, a table maps a rank to the block rows whose rank is at
//     most that.  Bits are ordered by level, so the highest set bit of the
//     AND of a row's masks names the highest level.  Rows of the block not
//     yet full are compared one by one.
// Memory beyond the rows: O(M N) words.
//
// needLevel caps the walk: a row that would open a level above it is left
// at 0 and costs little.  A needCount below the number of rows needs the
// level sizes: the walk is capped at level 1 first, then at most twice as
// high each time, by the size of the last level, until the placed rows
// reach needCount, each walk over the rows the one before left out.  Those
// rows lie above its cap, so the rows it placed cannot raise them: the next
// walk numbers its levels on from the cap and ignores the placed rows.  A
// cut after a few levels costs about a few levels.  The levels and levelNo
// are those of the layertree / layerseq kernels (levelNo 0, needLevel + 1 or
// the critical level).
//
// What the polls count: a row of three objectives costs its search (up to
// 2 log2 n + 2 bisections in staircases) and the points its placing moves
// along; a row of four or more the rows of the block not yet full that it
// meets, up to M values each; a full block its tables (a sort of 64 ranks
// and up to as many entries as an objective has ranks, per objective) and
// its spread (an AND of a mask per objective, per later row).  The ranks
// are radix sorts, their ties sorted by comparisons.
//
// Plain C++ over raw buffers, no Python.
#pragma once

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/polled.hpp"
#include "common/stopcheck.hpp"
#include "sorting/kernels/assignlevels.hpp"
#include "sorting/kernels/keysort.hpp"
#include "sorting/kernels/layertree.hpp"

namespace mvx {
namespace sorting {

// The number of bits of v: 0 for 0, k + 1 for 2^k .. 2^(k + 1) - 1.
inline size_t bit_length(size_t v) { return v == 0 ? 0 : 64 - static_cast<size_t>(__builtin_clzll(v)); }

// The (f2, f3) minima of one level: f2 strictly ascending, f3 strictly
// descending, each point's two values side by side.
struct Staircase {
    struct Point {
        double y, z;
    };
    std::vector<Point> pt;

    // The number of members whose f2 is no greater than y: bisection
    // without branches down to a short run, then a count over the run, so
    // that few loads depend on each other and several searches overlap.
    size_t upto(double y) const {
        const Point* a = pt.data();
        size_t n = pt.size(), base = 0;
        while (n > 8) {
            const size_t half = n / 2;
            base = a[base + half].y <= y ? base + half : base;
            n -= half;
        }
        size_t c = 0;
        for (size_t k = 0; k < n; ++k) c += a[base + k].y <= y;
        return base + c;
    }

    // Adds (y, z), which no member covers, and drops the members it covers:
    // from the first whose f2 is y or more, as long as f3 is z or more.
    // `below` is upto(y).
    void add(double y, double z, size_t below) {
        size_t at = below;
        if (at > 0 && pt[at - 1].y == y) --at;
        size_t last = at;
        while (last < pt.size() && pt[last].z >= z) ++last;
        if (last == at) {
            pt.insert(pt.begin() + static_cast<std::ptrdiff_t>(at), Point{y, z});
            return;
        }
        pt[at] = Point{y, z};
        pt.erase(pt.begin() + static_cast<std::ptrdiff_t>(at + 1), pt.begin() + static_cast<std::ptrdiff_t>(last));
    }
};

// A grid over (f2, f3): the cell of a row, by value between the smallest
// and the largest of each (an infinite or empty span puts every row in cell
// 0 of it).
struct Grid {
    size_t side = 1;
    double y0 = 0, ys = 0, z0 = 0, zs = 0;

    Grid(const double* const* rowPtr, const int32_t* rows, size_t n, const StopCheck& stop) {
        side = std::max<size_t>(1, static_cast<size_t>(std::sqrt(static_cast<double>(n) / 100.0)));
        struct Spans {
            double y0, y1, z0, z1;
        } sp{HUGE_VAL, -HUGE_VAL, HUGE_VAL, -HUGE_VAL};
        sp = polled_fold(n, 4, stop, std::move(sp), [rowPtr, rows](Spans& s, size_t t) {
            const double* x = rowPtr[rows[t]];
            s.y0 = std::min(s.y0, x[1]);
            s.y1 = std::max(s.y1, x[1]);
            s.z0 = std::min(s.z0, x[2]);
            s.z1 = std::max(s.z1, x[2]);
        });
        y0 = sp.y0;
        z0 = sp.z0;
        ys = scale(sp.y0, sp.y1);
        zs = scale(sp.z0, sp.z1);
    }
    double scale(double lo, double hi) const {
        const double span = hi - lo;
        return std::isfinite(span) && span > 0 ? static_cast<double>(side) / span * (1 - 1e-12) : 0.0;
    }
    size_t bin(double v, double lo, double s) const {
        const double t = (v - lo) * s;  // NaN (inf - inf) falls in cell 0
        return t >= static_cast<double>(side) ? side - 1 : t > 0 ? static_cast<size_t>(t) : 0;
    }
    size_t cell(double y, double z) const { return bin(y, y0, ys) * side + bin(z, z0, zs); }
};

// Three objectives: the rows rows[0..n) (ascending, all above level base)
// get levels base + 1 .. cap (0 beyond); returns the highest level opened
// (base when none).  The levels that cover a row are a prefix of them;
// their count is searched for from a guess, the level last given to a row
// of the same grid cell (rows close in all three objectives have close
// levels): galloping away from the guess, then bisection without branches.
inline int32_t staircase_levels(const double* const* rowPtr, const int32_t* rows, size_t n, int32_t base, int32_t cap,
                                int32_t* levels, const StopCheck& stop) {
    const size_t room = static_cast<size_t>(cap - base);  // levels this walk may open
    std::vector<Staircase> stairs;
    const Grid grid(rowPtr, rows, n, stop);
    std::vector<size_t> last = polled_fill<size_t>(grid.side * grid.side, 0, stop);  // per cell: the count found last
    // A row's search tests up to 2 log2(n) + 2 levels, a test a bisection of
    // up to log2(n) + 8 steps; placing the row moves the points after it.
    const size_t search = (2 * bit_length(n) + 2) * (bit_length(n) + 8);
    StopMeter meter(stop);
    for (size_t t = 0; t < n; ++t) {
        const double* x = rowPtr[rows[t]];
        const double y = x[1], z = x[2];
        const size_t L = stairs.size(), cell = grid.cell(y, z);
        // Whether a member of the level is no greater than (y, z) in both:
        // the last member whose f2 is no greater than y decides.  The lowest
        // level found not to cover the row is kept, with its upto(y).
        size_t freeLevel = L, freeUpto = 0;
        auto covers = [&](size_t level) {
            const Staircase& s = stairs[level];
            const size_t c = s.upto(y);
            const bool in = c > 0 && s.pt[c - 1].z <= z;
            freeUpto = in ? freeUpto : c;
            freeLevel = in ? freeLevel : level;
            return in;
        };
        size_t lo, hi;  // the count lies in [lo, hi]
        const size_t guess = std::min(last[cell], L);
        if (guess > 0 && !covers(guess - 1)) {  // below the guess
            lo = 0;
            hi = guess - 1;
            for (size_t step = 1; hi >= step; step *= 2) {
                if (covers(hi - step)) {
                    lo = hi - step + 1;
                    break;
                }
                hi -= step;
            }
        } else {  // the guess or above
            lo = guess;
            hi = L;
            for (size_t step = 1; lo + step <= L; step *= 2) {
                if (!covers(lo + step - 1)) {
                    hi = lo + step - 1;
                    break;
                }
                lo += step;
            }
        }
        for (size_t k = hi - lo; k > 0;) {
            const size_t half = k / 2;
            const bool c = covers(lo + half);
            lo = c ? lo + half + 1 : lo;
            k = c ? k - half - 1 : half;
        }
        if (lo == L) {
            if (lo >= room) {  // above the cap
                meter.add(search);
                continue;
            }
            stairs.emplace_back();
        }
        Staircase& s = stairs[lo];
        const size_t below = freeLevel == lo ? freeUpto : s.upto(y);
        meter.add(search + s.pt.size() - below);
        s.add(y, z, below);
        levels[rows[t]] = base + static_cast<int32_t>(lo + 1);
        last[cell] = lo + 1;
    }
    return base + static_cast<int32_t>(stairs.size());
}

// Dense ranks of objectives 2..M: rank[i * W + k] is the rank of row i in
// objective k + 2 (equal values, -0.0 and 0.0 among them, share one), and
// count[k] the number of ranks of that objective.
struct Ranks {
    size_t W;
    std::vector<int32_t> rank;
    std::vector<size_t> count;

    Ranks(const double* const* rowPtr, size_t N, size_t W_, const StopCheck& stop)
        : W(W_), rank(polled_fill<int32_t>(N * W_, 0, stop)), count(polled_fill<size_t>(W_, 0, stop)) {
        std::vector<uint64_t> key, key2;
        std::vector<int32_t> row, row2;
        polled_size(key, N, stop);
        polled_size(row, N, stop);
        StopMeter meter(stop);
        for (size_t k = 0; k < W; ++k) {
            meter.add(4 * 512);  // the radix sort's four passes over 256 buckets, besides the keys
            polled_units(N, 2, stop, [rowPtr, k, kd = key.data(), rd = row.data()](size_t i) {
                kd[i] = order_key(rowPtr[i][k + 1]);
                rd[i] = static_cast<int32_t>(i);
            });
            key_sort(key, row, key2, row2, 32, stop);
            // the runs that tie in the high half, by the whole key
            high_half_runs(key, meter, [&](size_t t, size_t e) { sort_run(key, row, t, e, meter); });
            int32_t r = -1;
            polled_units(N, 2, stop, [&r, kd = key.data(), rd = row.data(), to = rank.data() + k, W = W](size_t t) {
                if (t == 0 || kd[t - 1] != kd[t]) ++r;
                to[static_cast<size_t>(rd[t]) * W] = r;
            });
            count[k] = static_cast<size_t>(r + 1);
        }
    }
};

// One full block spread to the rows rows[from..n): lev rises to the highest
// level among the block rows that dominate the row.  below[k][r] counts the
// block rows of rank r or less in objective k, prefix[k][c] holds the bits
// of the first c of them, bit b stands for level lv[b] (ascending).  W is
// the number of objectives compared, fixed at compile time when Wc is not 0.
// Past the test of lev, no branches: whether the masks meet is as dear to
// guess as to find out.
template <size_t Wc>
inline void raise_levels(const int32_t* rank, const uint8_t* const* below, const uint64_t* const* prefix,
                         const int32_t* lv, const int32_t* rows, size_t from, size_t n, size_t W, int32_t* lev) {
    const size_t w = Wc ? Wc : W;
    const int32_t top = lv[63];
    for (size_t t = from; t < n; ++t) {
        const size_t i = static_cast<size_t>(rows[t]);
        if (lev[i] >= top) continue;  // the block cannot raise it
        const int32_t* ri = rank + i * w;
        uint64_t m = ~uint64_t{0};
        for (size_t k = 0; k < w; ++k) m &= prefix[k][below[k][ri[k]]];
        const int32_t got = lv[63 - __builtin_clzll(m | 1)];
        lev[i] = std::max(lev[i], m ? got : 0);
    }
}

// The masks of one full block of 64 rows, bit b standing for row
// byLevel[b]: per objective, below[r] counts the block rows of rank r or
// less and prefix[c] holds the bits of the first c block rows in rank order,
// so prefix[below[r]] is the block rows whose rank is at most r.
class BlockMasks {
public:
    BlockMasks(const Ranks& rk, const StopCheck& stop)
        : rk_(rk), W_(rk.W), belowAt_(polled_fill<size_t>(rk.W + 1, 0, stop)),
          prefix_(polled_fill<uint64_t>(rk.W * 65, 0, stop)) {
        most_ = 0;
        polled_units(W_, 2, stop, [&](size_t k) {
            belowAt_[k + 1] = belowAt_[k] + rk.count[k];
            most_ = std::max(most_, rk.count[k]);
        });
        below_ = polled_fill<uint8_t>(belowAt_[W_], 0, stop);
        polled_units(W_, 2, stop, [&](size_t k) {
            bk_.push_back(below_.data() + belowAt_[k]);
            pk_.push_back(prefix_.data() + k * 65);
        });
    }

    // An objective's table: a sort of 64 keys, then up to as many entries as
    // the objective has ranks.
    size_t build_steps() const { return W_ * (400 + most_); }
    void build(const int32_t* byLevel, const StopCheck& stop) {
        polled_units(W_, 400 + most_, stop, [this, byLevel](size_t k) {
            uint64_t keys[64];
            for (int b = 0; b < 64; ++b)
                keys[b] = (static_cast<uint64_t>(rk_.rank[static_cast<size_t>(byLevel[b]) * W_ + k]) << 6) |
                          static_cast<uint64_t>(b);
            std::sort(keys, keys + 64);
            uint8_t* tb = below_.data() + belowAt_[k];
            uint64_t* pm = prefix_.data() + k * 65;
            pm[0] = 0;
            size_t pos = 0;
            for (int c = 0; c < 64; ++c) {
                const size_t r = static_cast<size_t>(keys[c] >> 6);
                std::fill(tb + pos, tb + r, static_cast<uint8_t>(c));
                pos = r;
                pm[c + 1] = pm[c] | uint64_t{1} << (keys[c] & 63);
            }
            std::fill(tb + pos, tb + rk_.count[k], static_cast<uint8_t>(64));
        });
    }

    // raise_levels over the rows rows[from..n), bit b of level lv[b].
    void raise(const int32_t* lv, const int32_t* rows, size_t from, size_t n, int32_t* lev) const {
        const int32_t* rank = rk_.rank.data();
        const uint8_t* const* bk = bk_.data();
        const uint64_t* const* pk = pk_.data();
        switch (W_) {  // the usual objective counts unrolled
        case 3: return raise_levels<3>(rank, bk, pk, lv, rows, from, n, W_, lev);
        case 4: return raise_levels<4>(rank, bk, pk, lv, rows, from, n, W_, lev);
        case 5: return raise_levels<5>(rank, bk, pk, lv, rows, from, n, W_, lev);
        case 6: return raise_levels<6>(rank, bk, pk, lv, rows, from, n, W_, lev);
        case 7: return raise_levels<7>(rank, bk, pk, lv, rows, from, n, W_, lev);
        case 8: return raise_levels<8>(rank, bk, pk, lv, rows, from, n, W_, lev);
        case 9: return raise_levels<9>(rank, bk, pk, lv, rows, from, n, W_, lev);
        default: return raise_levels<0>(rank, bk, pk, lv, rows, from, n, W_, lev);
        }
    }

private:
    const Ranks& rk_;
    size_t W_;
    std::vector<size_t> belowAt_;
    size_t most_;  // the most ranks of an objective
    std::vector<uint8_t> below_;
    std::vector<uint64_t> prefix_;
    std::vector<const uint8_t*> bk_;
    std::vector<const uint64_t*> pk_;
};

// Four or more objectives: the rows rows[0..n) (ascending, all above level
// base) get levels base + 1 .. cap (0 beyond); returns the highest level
// opened (base when none).  lev: scratch of one entry per row.
inline int32_t block_levels(const double* const* rowPtr, size_t M, const Ranks& rk, const int32_t* rows, size_t n,
                            int32_t base, int32_t cap, int32_t* levels, int32_t* lev, const StopCheck& stop) {
    BlockMasks masks(rk, stop);
    StopMeter meter(stop);
    polled_blocks(n, 1, stop, [rows, lev, base](Block b) {  // the highest level among a row's dominators, so far
        for (size_t t = b.lo; t < b.hi; ++t) lev[rows[t]] = base;
    });
    int32_t block[64];  // the rows of the block being filled, ascending
    size_t filled = 0;
    int32_t open = base;
    for (size_t t = 0; t < n; ++t) {
        const int32_t i = rows[t];
        meter.add(filled * M + 1);  // the rows of the block not yet full, up to M values each
        int32_t li = lev[i];
        const double* xi = rowPtr[i];
        for (size_t p = 0; p < filled && li < cap; ++p) {  // the rows of the block not yet full
            const int32_t j = block[p];
            if (levels[j] <= li) continue;
            const double* xj = rowPtr[j];
            size_t k = 1;
            while (k < M && xj[k] <= xi[k]) ++k;
            if (k == M) li = levels[j];
        }
        if (li >= cap) continue;  // above the cap
        levels[i] = li + 1;
        open = std::max(open, li + 1);
        block[filled++] = i;
        if (filled == 64) {  // spread to the later rows, bits by ascending level
            int32_t lv[64];
            std::stable_sort(block, block + 64, [&](int32_t a, int32_t b) { return levels[a] < levels[b]; });
            for (int b = 0; b < 64; ++b) lv[b] = levels[block[b]];
            masks.build(block, stop);
            // a later row: an AND of a mask per objective
            polled_blocks(n - t - 1, rk.W, stop, [&masks, &lv, rows, lev, from = t + 1](Block b) {
                masks.raise(lv, rows, from + b.lo, from + b.hi, lev);
            });
            // both loops poll only past a block of their own: what they did
            // counts on the meter as well, so that many short ones poll too
            meter.add(masks.build_steps() + rk.W * (n - t - 1));
            filled = 0;
        }
    }
    return open;
}

// The level kernels' contract (tree::layersort) for distinct NaN-free rows
// in ascending lexicographic order.  With three objectives or more it needs
// no more than that objectives 2..M hold no NaN: the levels are those of the
// rule "a row's level is one more than the highest level among the earlier
// rows no greater than it in objectives 2..M", whatever the order of the
// rows and whether or not two of them are equal.
inline void dominance_levels(const double* const* rowPtr, size_t N, int M, int needCount, int needLevel,
                             int32_t* levels, int64_t* levelNo, const int32_t* rowCount, const StopCheck& stop) {
    if (M <= 2) {
        tree::layersort(rowPtr, N, M, needCount, needLevel, levels, levelNo, rowCount, stop);
        return;
    }
    *levelNo = 0;
    if (needCount <= 0) return;
    if (needLevel <= 0) {
        *levelNo = 1;
        return;
    }
    int64_t total = 0;
    std::vector<int32_t> rest;  // the rows above every level placed so far
    polled_size(rest, N, stop);
    polled_units(N, 2, stop, [&total, rowCount, levels, r = rest.data()](size_t i) {
        total += rowCount[i];
        r[i] = static_cast<int32_t>(i);
        levels[i] = 0;
    });
    const size_t m = static_cast<size_t>(M);
    std::vector<Ranks> ranks;  // four objectives or more
    std::vector<int32_t> lev;
    if (M >= 4) {
        ranks.emplace_back(rowPtr, N, m - 1, stop);
        polled_size(lev, N, stop);
    }
    std::vector<int64_t> count{0};  // rows placed per level, count[0] unused
    int64_t placed = 0;
    int32_t base = 0, cap = total > needCount ? 1 : needLevel;
    for (;;) {
        const int32_t open = M == 3 ? staircase_levels(rowPtr, rest.data(), rest.size(), base, cap, levels, stop)
                                    : block_levels(rowPtr, m, ranks[0], rest.data(), rest.size(), base, cap, levels,
                                                   lev.data(), stop);
        count.resize(static_cast<size_t>(open) + 1, 0);
        size_t k = 0;
        polled_units(rest.size(), 2, stop,
                     [&k, &placed, c = count.data(), r = rest.data(), levels, rowCount](size_t t) {
                         const int32_t i = r[t];
                         if (levels[i] > 0) {
                             c[static_cast<size_t>(levels[i])] += rowCount[i];
                             placed += rowCount[i];
                         } else {
                             r[k++] = i;
                         }
                     });
        rest.resize(k);
        if (placed >= needCount || cap >= needLevel || rest.empty()) break;
        // as many more levels as levels the size of the last would take, at
        // least one and at most as many as so far.  The walk left a row out
        // because a row of level cap is no greater than it: level cap is
        // not empty.
        const int64_t last = count[static_cast<size_t>(cap)];
        assert(last > 0);
        const int64_t more = std::min<int64_t>(std::max<int64_t>((needCount - placed + last - 1) / last, 1), cap);
        base = cap;
        cap = static_cast<int32_t>(std::min<int64_t>(cap + more, needLevel));
    }
    cut_levels(levels, N, count, needCount, needLevel, levelNo, stop);
}

// The levels of layertree's and layerseq's methods over distinct rows that
// may hold NaN, three objectives or more (the methods themselves, step by
// step, are the test suite's: core/testing/searchtrees.hpp, memberscan.hpp).
// Both build each level in row order, and a row joins unless an earlier
// member of the level covers it:
// x_i[k] >= x_j[k] for k = 2..M, ordered (false with NaN).  layertree's
// search skips only subtrees that cannot cover the row, NaN or not, so it
// finds a covering member exactly when layerseq's scan does.  A row with a
// NaN in objectives 2..M is covered by no row and covers none: it joins
// level 1.  Among the other rows covering is transitive, which is the rule
// of dominance_levels: a row's level is one more than the highest level
// among the earlier rows that cover it.
inline void cover_levels(const double* const* rowPtr, size_t N, int M, int needCount, int needLevel, int32_t* levels,
                         int64_t* levelNo, const int32_t* rowCount, const StopCheck& stop) {
    *levelNo = 0;
    if (needCount <= 0) return;
    if (needLevel <= 0) {
        *levelNo = 1;
        return;
    }
    const size_t m = static_cast<size_t>(M);
    std::vector<const double*> rows;  // the rows without NaN in objectives 2..M, in order
    std::vector<int32_t> counts, at;  // their multiplicities and places
    int64_t total = 0, loose = 0;  // rows of those, rows with NaN
    // a row's objectives 2..M tested for NaN
    polled_units(N, m, stop, [&](size_t i) {
        const double* x = rowPtr[i];
        size_t k = 1;
        while (k < m && !std::isnan(x[k])) ++k;
        if (k < m) {
            levels[i] = 1;
            loose += rowCount[i];
        } else {
            rows.push_back(x);
            counts.push_back(rowCount[i]);
            at.push_back(static_cast<int32_t>(i));
            total += rowCount[i];
        }
    });
    std::vector<int32_t> sub = polled_fill<int32_t>(rows.size(), 0, stop);
    int64_t subNo = 0;
    dominance_levels(rows.data(), rows.size(), M, static_cast<int>(total), needLevel, sub.data(), &subNo, counts.data(),
                     stop);
    std::vector<int64_t> count{0, loose};  // rows per level, count[0] unused
    polled_units(rows.size(), 2, stop, [&](size_t t) {
        const int32_t k = sub[t];
        levels[at[t]] = k;
        if (static_cast<size_t>(k) >= count.size()) count.resize(static_cast<size_t>(k) + 1, 0);
        count[static_cast<size_t>(k)] += counts[t];
    });
    cut_levels(levels, N, count, needCount, needLevel, levelNo, stop);
}

}  // namespace sorting
}  // namespace mvx
