// The polled loop: how a kernel whose loop legal arguments can make run for
// seconds lets its caller stop it (Ctrl-C).
//
// A kernel states the work of one unit of its loop as a cost in steps (a
// step is about a nanosecond of simple work: a comparison, a value read and
// written; a draw of the generator is a few) and hands the loop to polled(),
// which cuts it into blocks of about StopCheck::kEvery steps and polls the
// StopCheck between them, so that a poll comes every few milliseconds
// whatever the counts and sizes are.  The kernel never computes a block
// length; it writes its algorithm and one call:
//
//   polled(n, cost, stop, [&](size_t i) { ... });          unit by unit
//   polled(n, cost, stop, [&](Block b) { ... });           block by block
//   polled(n, cost, stop, carried, [&](State& s, size_t i) { ... });
//   polled(Rows{rows, L, item_cost, row_cost}, stop, [&](size_t i, size_t from, size_t to) { ... });
//   polled(Rows{...}, stop, carried, [&](State& s, size_t i, size_t from, size_t to) { ... });
//   polled(seeder, n, cost, stop, [&](CRand& g, size_t k) { ... });
//   polled(seeder, Rows{...}, stop, [&](CRand& g, size_t i, size_t from, size_t to) { ... });
//   polled(seeder, Rows{...}, stop, start, [&](CRand& g, State& st, size_t i, size_t from, size_t to) { ... });
//
// A unit body that returns bool ends the loop when it returns false (and
// polled() then returns false).
//
// Rows: the units are rows of `length` items, an item costing `item_cost`
// steps and a row `row_cost` more.  Rows that fit in a block are handed
// whole, body(i, 0, length); a row longer than that is handed in pieces
// [from, to) of about kEvery steps, in order, with a poll between them, so
// the body writes its row loop over [from, to) and keeps whatever a row
// carries from piece to piece in the state the loop carries for it.
//
// Carried state (a generator, a running sum): a poll is a call, and x86-64
// keeps no float64 in a register across a call, nor a structure whose
// address escapes; so each block runs in a function of its own, out of
// line, with a local copy of the carried state, moved back after it.  The
// body is copied into that function too: capture the loop's constants by
// value there (captured by reference they are reloaded through memory).  A
// carried CRand is taken apart on CRand::replica(), so that no draw tests
// the generator's kind.
//
// Seeded: the Seeder rule of common/seeding.hpp, unit by unit (pair, row or
// pick): the generator is seeded once, or with Parallel reseeded before each
// unit, which then costs kReseedSteps more.  The generator is carried as
// above.  start(g, i), when given, runs right after row i is seeded and
// returns the row's state (a draw made before its items, a fresh Gaussian
// pair), carried with the row to its pieces.
//
// For a loop whose count is not known ahead (the comparisons of a sort, a
// search), StopMeter::add(cost) counts the steps as they come and polls once
// about kEvery have passed.
//
// When the check asks to stop, the poll throws Stopped and the kernel
// unwinds.  A kernel therefore keeps its scratch memory in RAII owners
// (std::vector), writes only into buffers that its caller drops on an
// exception, and catches nothing.  A default StopCheck never stops.  The
// results and draws are those of the loop without polls.
//
// Plain C++, no Python.
#pragma once

#include <algorithm>
#include <cstddef>
#include <numeric>
#include <type_traits>
#include <utility>
#include <vector>

#include "common/crand.hpp"
#include "common/seeding.hpp"
#include "common/stopcheck.hpp"

namespace mvx {

// A block [lo, hi) of a polled loop's units.
struct Block {
    size_t lo, hi;
};

// Rows of `length` items: an item costs item_cost steps, a row row_cost
// steps besides its items.
struct Rows {
    size_t count, length;
    size_t item_cost = 1;
    size_t row_cost = 0;
};

namespace polling {

// Units of `cost` steps in a block: at least one.
constexpr size_t per_block(size_t cost) {
    return cost == 0 ? StopCheck::kEvery : cost >= StopCheck::kEvery ? 1 : StopCheck::kEvery / cost;
}

// The cost of a row, saturated at a block's worth.
constexpr size_t row_cost(const Rows& r) {
    if (r.item_cost != 0 && r.length > StopCheck::kEvery / r.item_cost) return StopCheck::kEvery + 1;
    const size_t items = r.length * r.item_cost;
    return items + r.row_cost < items ? StopCheck::kEvery + 1 : items + r.row_cost;
}

// Whether rows are handed whole: a row fits in a block, or has no items to
// cut it between.
constexpr bool whole_rows(const Rows& r) { return row_cost(r) <= StopCheck::kEvery || r.length == 0; }

// The one cut of a loop into blocks: run(lo, hi) for blocks of units of
// `cost` steps, a poll between two blocks; false as soon as run returns
// false.
template <typename Run>
inline bool cut(size_t n, size_t cost, const StopCheck& stop, Run&& run) {
    const size_t len = per_block(cost);
    for (size_t lo = 0; lo < n;) {
        const size_t hi = n - lo > len ? lo + len : n;
        if (!run(lo, hi)) return false;
        lo = hi;
        if (lo < n) stop.poll();
    }
    return true;
}

// f(args...) as a bool: its own result, or true for a body that returns none.
template <typename F, typename... A>
inline bool go_on(F& f, A&&... a) {
    if constexpr (std::is_same_v<std::invoke_result_t<F&, A...>, bool>) {
        return f(std::forward<A>(a)...);
    } else {
        f(std::forward<A>(a)...);
        return true;
    }
}

// No state for a row.
struct NoRowState {};

// A whole row of `length` items: body(args..., i) where the body takes whole
// rows apart, else body(args..., i, 0, length).
template <typename Body, typename... A>
inline void whole_row(Body& body, size_t i, size_t length, A&... a) {
    if constexpr (std::is_invocable_v<Body&, A&..., size_t>) body(a..., i);
    else body(a..., i, size_t{0}, length);
}

// The units [lo, hi) of a body that takes units (size_t) or blocks (Block),
// after `pre` arguments (the carried state).
template <typename Body, typename... Pre>
inline bool units(Body& body, size_t lo, size_t hi, Pre&... pre) {
    if constexpr (std::is_invocable_v<Body&, Pre&..., Block>) {
        return go_on(body, pre..., Block{lo, hi});
    } else {
        for (size_t i = lo; i < hi; ++i)
            if (!go_on(body, pre..., i)) return false;
        return true;
    }
}

// f(s) with s a local copy of `carried`, moved back after; a CRand is taken
// apart on replica() (see the header's comment).
template <typename State, typename F>
inline decltype(auto) with_local(State& carried, F&& f) {
    State s = std::move(carried);
    struct Back {
        State& to;
        State& from;
        ~Back() { to = std::move(from); }
    } back{carried, s};
    if constexpr (std::is_same_v<State, CRand>) {
        if (s.replica()) return f(s);
        return f(s);
    } else {
        return f(s);
    }
}

// A block of units with carried state, out of line.
template <typename State, typename Body>
MVX_STOP_BLOCK bool carried_units(State& carried, size_t lo, size_t hi, Body body) {
    return with_local(carried, [&](State& s) MVX_STOP_INLINE { return units(body, lo, hi, s); });
}

// A block of whole rows of L items, or a piece [from, to) of row i, with
// carried state, out of line.
template <typename State, typename Body>
MVX_STOP_BLOCK void carried_rows(State& carried, size_t lo, size_t hi, size_t L, Body body) {
    with_local(carried, [&](State& s) MVX_STOP_INLINE {
        for (size_t i = lo; i < hi; ++i) whole_row(body, i, L, s);
    });
}
template <typename State, typename Body>
MVX_STOP_BLOCK void carried_piece(State& carried, size_t i, size_t from, size_t to, Body body) {
    with_local(carried, [&](State& s) MVX_STOP_INLINE { body(s, i, from, to); });
}

// Rows longer than a block: each in pieces, piece(i, from, to), after
// start_row(i); a poll between two pieces and two rows.  Out of line, so
// that its polls leave the registers of a kernel's own loop alone.
template <typename StartRow, typename Piece>
[[gnu::noinline]] void long_rows(const Rows& r, const StopCheck& stop, StartRow&& start_row, Piece&& piece) {
    for (size_t i = 0; i < r.count; ++i) {
        if (i != 0) stop.poll();
        start_row(i);
        cut(r.length, r.item_cost, stop, [&](size_t from, size_t to) {
            piece(i, from, to);
            return true;
        });
    }
}

// The seeded rows of a block: each seeded by the Seeder rule, its state
// started, then the body over the whole row.  The generator is local to the
// block's function, the loop taken apart on replica().
template <bool Parallel, typename Seed, typename Start, typename Body>
MVX_STOP_BLOCK void seeded_rows(Seed& seeder, size_t lo, size_t hi, size_t L, Start start, Body body) {
    CRand g = std::move(seeder.at(lo));
    auto rows = [&, body](CRand& r) mutable MVX_STOP_INLINE {
        for (size_t i = lo; i < hi; ++i) {
            if (Parallel && i != lo) seeder.reseed(r, i);
            auto st = start(r, i);
            whole_row(body, i, L, r, st);
        }
    };
    if (g.replica()) rows(g);
    else rows(g);
    seeder.keep(std::move(g));
}

// A piece of a long seeded row: the generator and the row's state local.
template <typename Seed, typename State, typename Body>
MVX_STOP_BLOCK void seeded_piece(Seed& seeder, State& st, size_t i, size_t from, size_t to, Body body) {
    CRand g = std::move(seeder.current());
    State s = std::move(st);
    if (g.replica()) body(g, s, i, from, to);
    else body(g, s, i, from, to);
    st = std::move(s);
    seeder.keep(std::move(g));
}

// The seeded units of a block, as seeded_rows.
template <bool Parallel, typename Seed, typename Body>
MVX_STOP_BLOCK bool seeded_units(Seed& seeder, size_t lo, size_t hi, Body body) {
    CRand g = std::move(seeder.at(lo));
    auto run = [&](CRand& r) MVX_STOP_INLINE {
        for (size_t k = lo; k < hi; ++k) {
            if (Parallel && k != lo) seeder.reseed(r, k);
            if (!go_on(body, r, k)) return false;
        }
        return true;
    };
    const bool done = g.replica() ? run(g) : run(g);
    seeder.keep(std::move(g));
    return done;
}

// A seeded rows body without a row state, given one to ignore.
template <typename Body>
struct Stateless {
    Body body;
    template <typename... A>
    MVX_STOP_INLINE auto operator()(CRand& g, NoRowState&, A... a) -> decltype(std::declval<Body&>()(g, a...)) {
        return body(g, a...);
    }
};

}  // namespace polling

// ---------------------------------------------------------------- units --

// Units [0, n) of `cost` steps each: body(i) for each unit, or body(Block)
// for each block.
template <typename Body>
inline bool polled(size_t n, size_t cost, const StopCheck& stop, Body&& body) {
    return polling::cut(n, cost, stop, [&](size_t lo, size_t hi) { return polling::units(body, lo, hi); });
}

// The same, carrying `carried` from block to block: body(s, i) or
// body(s, Block), s the block's local copy.
template <typename State, typename Body>
inline bool polled(size_t n, size_t cost, const StopCheck& stop, State& carried, Body&& body) {
    return polling::cut(n, cost, stop,
                        [&](size_t lo, size_t hi) { return polling::carried_units(carried, lo, hi, body); });
}

// ----------------------------------------------------------------- rows --

// Rows: body(i, from, to), [from, to) the whole row or a piece of a long one.
template <typename Body>
inline void polled(const Rows& r, const StopCheck& stop, Body&& body) {
    const size_t cost = polling::row_cost(r);
    if (polling::whole_rows(r)) {
        polling::cut(r.count, cost, stop, [&](size_t lo, size_t hi) {
            for (size_t i = lo; i < hi; ++i) polling::whole_row(body, i, r.length);
            return true;
        });
        return;
    }
    polling::long_rows(r, stop, [](size_t) {}, [&](size_t i, size_t from, size_t to) { body(i, from, to); });
}

// Rows carrying `carried` from block to block and piece to piece:
// body(s, i, from, to).
template <typename State, typename Body>
inline void polled(const Rows& r, const StopCheck& stop, State& carried, Body&& body) {
    const size_t cost = polling::row_cost(r);
    if (polling::whole_rows(r)) {
        polling::cut(r.count, cost, stop, [&](size_t lo, size_t hi) {
            polling::carried_rows(carried, lo, hi, r.length, body);
            return true;
        });
        return;
    }
    polling::long_rows(
        r, stop, [](size_t) {},
        [&](size_t i, size_t from, size_t to) { polling::carried_piece(carried, i, from, to, body); });
}

// --------------------------------------------------------------- seeded --

// Units [0, n) of `cost` steps each, unit k drawing from the generator the
// Seeder hands out for it: body(g, k).
template <typename SeedOf, unsigned Discard, typename Body>
inline bool polled(Seeder<SeedOf, Discard>& seeder, size_t n, size_t cost, const StopCheck& stop, Body&& body) {
    const bool parallel = seeder.parallel();
    return polling::cut(n, cost + (parallel ? kReseedSteps : 0), stop, [&](size_t lo, size_t hi) {
        return parallel ? polling::seeded_units<true>(seeder, lo, hi, body)
                        : polling::seeded_units<false>(seeder, lo, hi, body);
    });
}

// Seeded rows with a state of their own: st = start(g, i) right after row i
// is seeded, then body(g, st, i, from, to) over the row or its pieces.
template <typename SeedOf, unsigned Discard, typename Start, typename Body>
inline void polled(Seeder<SeedOf, Discard>& seeder, Rows r, const StopCheck& stop, Start&& start, Body&& body) {
    const bool parallel = seeder.parallel();
    if (parallel) r.row_cost += kReseedSteps;
    const size_t cost = polling::row_cost(r);
    if (polling::whole_rows(r)) {
        polling::cut(r.count, cost, stop, [&](size_t lo, size_t hi) {
            if (parallel) polling::seeded_rows<true>(seeder, lo, hi, r.length, start, body);
            else polling::seeded_rows<false>(seeder, lo, hi, r.length, start, body);
            return true;
        });
        return;
    }
    std::invoke_result_t<Start&, CRand&, size_t> st{};
    polling::long_rows(
        r, stop, [&](size_t i) { st = start(seeder.at(i), i); },
        [&](size_t i, size_t from, size_t to) { polling::seeded_piece(seeder, st, i, from, to, body); });
}

// Seeded rows without a state: body(g, i, from, to).
template <typename SeedOf, unsigned Discard, typename Body>
inline void polled(Seeder<SeedOf, Discard>& seeder, const Rows& r, const StopCheck& stop, Body&& body) {
    polled(
        seeder, r, stop, [](CRand&, size_t) { return polling::NoRowState{}; },
        polling::Stateless<std::decay_t<Body>>{body});
}

// A two-part body: whole(args..., i) for a whole row, piece(args..., i, from,
// to) for a piece of a long one, where the whole row has a faster loop than
// its pieces.
template <typename Whole, typename Piece>
struct WholeOrPiece : Whole, Piece {
    using Whole::operator();
    using Piece::operator();
};
template <typename Whole, typename Piece>
WholeOrPiece(Whole, Piece) -> WholeOrPiece<Whole, Piece>;

// ---------------------------------------------------------------- fills --

// A vector of n copies of `value`, written between polls: fresh memory is
// slow to fill (page faults), so a large table is not made by one
// value-initialising constructor.
template <typename T>
inline std::vector<T> polled_fill(size_t n, const T& value, const StopCheck& check) {
    std::vector<T> v;
    v.reserve(n);
    if constexpr (std::is_trivially_copyable_v<T> && std::is_trivially_default_constructible_v<T>) {
        // Copied from a run of copies: the library copies a range of such
        // values as one memcpy, several values an instruction, where it
        // writes n copies of one value one by one.
        constexpr size_t kRun = 256;
        T run[kRun];
        const size_t made = std::min(n, kRun);
        std::fill_n(run, made, value);
        polled(n, 1, check, [&](Block b) {
            for (size_t k = b.lo; k < b.hi; k += made) v.insert(v.end(), run, run + std::min(made, b.hi - k));
        });
    } else {
        polled(n, 1, check, [&](Block b) { v.insert(v.end(), b.hi - b.lo, value); });
    }
    return v;
}

// 0, 1, ..., n - 1 as T, written between polls.
template <typename T>
inline std::vector<T> polled_iota(size_t n, const StopCheck& check) {
    std::vector<T> v = polled_fill<T>(n, T(), check);
    T* p = v.data();
    polled(n, 1, check, [p](Block b) { std::iota(p + b.lo, p + b.hi, static_cast<T>(b.lo)); });
    return v;
}

// ---------------------------------------------------------------- sorts --
//
// A sort's comparisons are not known ahead, so a sort polls through a
// StopMeter.  A meter in every comparison of a short sort, though, costs as
// much as the comparison itself: polled_sort counts a sort that stays within
// a block as a whole and meters only the longer ones comparison by
// comparison, which polls inside them.

// std::sort of [first, last) by `less`, a comparison costing `cost` steps on
// `meter`; std::sort's order either way (the same comparisons).  A sort of n
// items is taken as 2 n log2 n comparisons.
template <typename It, typename Less>
inline void polled_sort(It first, It last, size_t cost, StopMeter& meter, Less less) {
    const size_t n = static_cast<size_t>(last - first);
    if (n < 2) return;
    size_t log = 1;
    while (log < 63 && (size_t(1) << log) < n) ++log;
    if (n <= StopCheck::kEvery && cost <= StopCheck::kEvery / (2 * n * log)) {
        meter.add(2 * n * log * cost);
        std::sort(first, last, less);
        return;
    }
    std::sort(first, last, [&meter, cost, &less](const auto& a, const auto& b) {
        meter.add(cost);
        return less(a, b);
    });
}

}  // namespace mvx
