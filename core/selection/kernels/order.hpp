// The fitness order of the selection operators: the rows of a fitness column
// from the fittest to the least fit, equal fitness in ascending row order,
// rows whose fitness is NaN last (in ascending row order among themselves).
// Integer columns are ordered by their values, unsigned ones included.
// The loops go through the polled loop (common/polled.hpp); the comments say what a
// unit costs in steps.
//
// Plain C++ over raw buffers, no Python.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>
#include <vector>

#include "common/polled.hpp"
#include "common/stopcheck.hpp"

namespace mvx {

// Items are sorted at once up to kSortRun of them (a sort of about 10 ms,
// 17 levels of comparisons); a longer list in runs of kSortRun sorted one
// by one, then merged.
constexpr size_t kSortRun = size_t(1) << 17;

// `items` in the order of `before`: runs of kSortRun items sorted one by
// one (a run's sort is 17 levels of kSortRun comparisons, about 2 steps
// each), then merged pairwise, pass after pass.  Two runs are merged in
// rounds of as many items as neither run can run out in, then the rest of
// the longer run is copied; an item merged is a comparison and a copy.  Out
// of line: only long columns take it.
template <typename Item, typename Before>
[[gnu::noinline]] void sort_runs(std::vector<Item>& items, const Before& before, const StopCheck& stop) {
    const size_t m = items.size();
    const auto at = [&items](size_t k) { return items.begin() + static_cast<std::ptrdiff_t>(k); };
    polled_units((m + kSortRun - 1) / kSortRun, 2 * 17 * kSortRun, stop,
                 [&](size_t r) { std::sort(at(r * kSortRun), at(std::min(m, (r + 1) * kSortRun)), before); });
    std::vector<Item> spare = polled_fill(m, Item(), stop);
    StopMeter meter(stop);  // short rounds, which their own loops do not poll
    for (size_t width = kSortRun; width < m; width *= 2) {
        Item* o = spare.data();
        const auto rest = [&o, &stop](const Item* from, const Item* end) {
            polled_blocks(static_cast<size_t>(end - from), 1, stop,
                          [from, to = o](Block b) { std::copy(from + b.lo, from + b.hi, to + b.lo); });
            o += end - from;
        };
        for (size_t lo = 0; lo < m; lo += 2 * width) {
            const Item *a = items.data() + lo, *b = items.data() + std::min(m, lo + width);
            const Item *ae = b, *be = items.data() + std::min(m, lo + 2 * width);
            while (a < ae && b < be) {
                const size_t round = static_cast<size_t>(std::min(ae - a, be - b));
                polled_units(round, 2, stop, [&](size_t) { *o++ = before(*b, *a) ? *b++ : *a++; });
                meter.add(2 * round);
            }
            rest(a, ae);
            rest(b, be);
        }
        items.swap(spare);
    }
}

// order[0..n) of a column of n values of type T, `stride` bytes apart.
// The order compares values, then rows: a total order, which any correct
// sort gives alike.  A row read and kept, or an entry of the order
// written, is a step or two.
template <typename T>
inline void descending_order(const char* base, std::ptrdiff_t stride, size_t n, int32_t* order, const StopCheck& stop) {
    using Item = std::pair<T, int32_t>;
    const auto before = [](const Item& a, const Item& b) {
        return a.first > b.first || (a.first == b.first && a.second < b.second);
    };
    std::vector<Item> keyed;
    std::vector<int32_t> nans;
    keyed.reserve(n);
    polled_units(n, 2, stop, [&](size_t i) {
        T x;
        std::memcpy(&x, base + static_cast<std::ptrdiff_t>(i) * stride, sizeof x);
        if constexpr (std::is_floating_point<T>::value) {
            if (std::isnan(x)) {
                nans.push_back(static_cast<int32_t>(i));
                return;
            }
        }
        keyed.emplace_back(x, static_cast<int32_t>(i));
    });
    const size_t m = keyed.size();
    if (m <= kSortRun) std::sort(keyed.begin(), keyed.end(), before);
    else sort_runs(keyed, before, stop);
    polled_units(m, 1, stop, [order, k = keyed.data()](size_t j) { order[j] = k[j].second; });
    polled_blocks(nans.size(), 1, stop,
                  [to = order + m, from = nans.data()](Block b) { std::copy(from + b.lo, from + b.hi, to + b.lo); });
}

// out[k] = order[k mod n] for k < nsel: the order repeated and cut to nsel
// (n >= 1); a null order stands for the rows in their own order, 0 .. n - 1.
// The first pass is written from the order; every later entry is copied
// from a whole number of periods before it, as many as are written, so that
// the copies double in length.  An entry written is a step.
template <typename T>
inline void cyclic_fill(const T* order, size_t n, T* out, size_t nsel, const StopCheck& stop) {
    const size_t first = std::min(n, nsel);
    polled_blocks(first, 1, stop, [order, out](Block b) {
        if (order) std::memcpy(out + b.lo, order + b.lo, (b.hi - b.lo) * sizeof(T));
        else
            for (size_t k = b.lo; k < b.hi; ++k) out[k] = static_cast<T>(k);
    });
    polled_blocks(nsel - first, 1, stop, [out, n, first](Block b) {
        for (size_t k = first + b.lo, end = first + b.hi; k < end;) {
            const size_t back = k / n * n, len = std::min(back, end - k);
            std::memcpy(out + k, out + k - back, len * sizeof(T));
            k += len;
        }
    });
}

}  // namespace mvx
