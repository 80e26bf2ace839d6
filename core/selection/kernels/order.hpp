// The fitness order of the selection operators: the rows of a fitness column
// from the fittest to the least fit, equal fitness in ascending row order,
// rows whose fitness is NaN last (in ascending row order among themselves).
// Integer columns are ordered by their values, unsigned ones included.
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

// `items` in the order of `before`: runs of `run` items sorted between
// polls, then merged pairwise, pass after pass, polled every
// StopCheck::kEvery items merged.  Out of line: only long columns take it.
template <typename Item, typename Before>
[[gnu::noinline]] void sort_runs(std::vector<Item>& items, size_t run, const Before& before, const StopCheck& stop) {
    const size_t m = items.size();
    for (const auto [lo, hi] : blocks(m, stop, run)) {
        std::sort(items.begin() + static_cast<std::ptrdiff_t>(lo), items.begin() + static_cast<std::ptrdiff_t>(hi),
                  before);
    }
    std::vector<Item> spare = polled_fill(m, Item(), stop);
    for (size_t width = run; width < m; width *= 2) {
        size_t since = 0;
        Item* o = spare.data();
        for (size_t lo = 0; lo < m; lo += 2 * width) {
            const Item *a = items.data() + lo, *b = items.data() + std::min(m, lo + width);
            const Item *ae = b, *be = items.data() + std::min(m, lo + 2 * width);
            while (a < ae && b < be) {
                *o++ = before(*b, *a) ? *b++ : *a++;
                if (++since == StopCheck::kEvery) {
                    since = 0;
                    stop.poll();
                }
            }
            o = std::copy(a, ae, o);
            o = std::copy(b, be, o);
        }
        items.swap(spare);
    }
}

// order[0..n) of a column of n values of type T, `stride` bytes apart.
// The order compares values, then rows: a total order, which any correct
// sort gives alike.  Runs of kRun rows are sorted between polls and then
// merged pairwise, polled every StopCheck::kEvery rows merged; a column of
// up to kRun rows is one sort, as without polls.
template <typename T>
inline void descending_order(const char* base, std::ptrdiff_t stride, size_t n, int32_t* order,
                             const StopCheck& stop = StopCheck()) {
    using Item = std::pair<T, int32_t>;
    constexpr size_t kRun = size_t(1) << 19;  // a sort of about 50 ms
    const auto before = [](const Item& a, const Item& b) {
        return a.first > b.first || (a.first == b.first && a.second < b.second);
    };
    std::vector<Item> keyed;
    std::vector<int32_t> nans;
    keyed.reserve(n);
    for (const auto [lo, hi] : blocks(n, stop)) {
        for (size_t i = lo; i < hi; ++i) {
            T x;
            std::memcpy(&x, base + static_cast<std::ptrdiff_t>(i) * stride, sizeof x);
            if constexpr (std::is_floating_point<T>::value) {
                if (std::isnan(x)) {
                    nans.push_back(static_cast<int32_t>(i));
                    continue;
                }
            }
            keyed.emplace_back(x, static_cast<int32_t>(i));
        }
    }
    const size_t m = keyed.size();
    if (m <= kRun) std::sort(keyed.begin(), keyed.end(), before);
    else sort_runs(keyed, kRun, before, stop);
    int32_t* o = order;
    for (const auto [lo, hi] : blocks(m, stop)) {
        for (size_t k = lo; k < hi; ++k) *o++ = keyed[k].second;
    }
    for (int32_t i : nans) *o++ = i;
}

// out[k] = order[k mod n] for k < nsel: the order repeated and cut to nsel
// (n >= 1); a null order stands for the rows in their own order, 0 .. n - 1.
// The first pass is written from the order; then the filled part, whose
// length is a multiple of n, is copied onto the rest, doubling up to blocks
// of about StopCheck::kEvery entries, with a poll after each block.
inline void cyclic_fill(const int32_t* order, size_t n, int32_t* out, size_t nsel,
                        const StopCheck& stop = StopCheck()) {
    const size_t first = std::min(n, nsel);
    for (const auto [lo, hi] : blocks(first, stop)) {
        if (order) std::memcpy(out + lo, order + lo, (hi - lo) * sizeof(int32_t));
        else
            for (size_t k = lo; k < hi; ++k) out[k] = static_cast<int32_t>(k);
    }
    const size_t block = std::max(n, StopCheck::kEvery / n * n);
    for (size_t filled = first; filled < nsel;) {
        const size_t len = std::min({filled, block, nsel - filled});
        std::memcpy(out + filled, out, len * sizeof(int32_t));
        filled += len;
        stop.poll();
    }
}

}  // namespace mvx
