// The polled loop: how a kernel whose loop legal arguments can make run for
// seconds lets its caller stop it (Ctrl-C).
//
// A kernel states the work of one unit of its loop as a cost in steps (a
// step is about a nanosecond of simple work: a comparison, a value read and
// written; a draw of the generator is a few) and hands the loop to one of
// the forms below, which cuts it into blocks of about a quarter of a
// millisecond and polls the StopCheck between them, whatever the counts and
// sizes are.  Only the loop and StopMeter know how long a block is
// (StopCheck's private constant): the kernel writes its algorithm and one
// call.
//
// The form is chosen by its name, and a body of another shape than its form
// takes does not compile (a static_assert names the form):
//
//   polled_units(n, cost, stop, [&](size_t i) { ... });
//   polled_blocks(n, cost, stop, [&](Block b) { ... });
//   bool all = polled_while(n, cost, stop, [&](size_t i) { return ...; });
//   bool all = polled_blocks_while(n, cost, stop, [&](Block b) { return ...; });
//   s = polled_fold(n, cost, stop, s, [=](State& s, size_t i) { ... });
//   s = polled_fold_blocks(n, cost, stop, s, [=](State& s, Block b) { ... });
//   polled_rows(Rows{rows, L, item_cost, row_cost}, stop, [&](size_t i, size_t from, size_t to) { ... });
//   polled_rows_split(Rows{...}, stop, whole(i), piece(i, from, to));
//   s = polled_rows_fold(Rows{...}, stop, s, [=](State& s, size_t i, size_t from, size_t to) { ... });
//   s = polled_rows_fold_split(Rows{...}, stop, s, whole(s, i), piece(s, i, from, to));
//   polled_seeded(seeder, n, cost, stop, [=](CRand& g, size_t k) { ... });
//   polled_seeded_rows(seeder, Rows{...}, stop, [=](CRand& g, size_t i, size_t from, size_t to) { ... });
//   polled_seeded_rows_started(seeder, Rows{...}, stop, start(g, i), body(g, st, i, from, to));
//   polled_seeded_rows_started_split(seeder, Rows{...}, stop, start(g, i), whole(g, st, i),
//                                     piece(g, st, i, from, to));
//
// Only the _while forms end early: their body returns bool, false ends the
// loop and the form returns false.  Every other body returns nothing.
//
// Rows: the units are rows of `length` items, an item costing `item_cost`
// steps and a row `row_cost` more.  Rows that fit in a block are handed
// whole, body(i, 0, length); a row longer than that is handed in pieces
// [from, to) of about a block, in order, with a poll between them, so the
// body writes its row loop over [from, to) and keeps whatever a row carries
// from piece to piece in the folded state or the row's state.  The _split
// forms take two bodies, where a whole row has a faster loop than its
// pieces: whole(..., i) for a whole row, piece(..., i, from, to) for a
// piece of a long one.
//
// Folds: carried state (a generator, a running sum) goes in and comes back
// as a value, s = polled_fold(..., s, body), and the body works on the
// loop's copy, body(s, ...); it is no variable the body could also update
// through a capture.  A poll is a call, and x86-64 keeps no float64 in a
// register across a call, nor a structure whose address escapes; so each
// block runs in a function of its own, out of line, with a local copy of
// the state, moved back after it.  The body is copied into that function
// too: capture the loop's constants by value there (captured by reference
// they are reloaded through memory).  A CRand state goes through
// with_kind() (below).
//
// Seeded: the Seeder rule of common/seeding.hpp, unit by unit (pair, row or
// pick): the generator is seeded once, or with Parallel reseeded before each
// unit, which then costs kReseedSteps more.  The generator is carried as a
// folded state.  start(g, i) runs right after row i is seeded and returns
// the row's state (a draw made before its items, a fresh Gaussian pair),
// carried with the row to its pieces.
//
// For a loop whose count is not known ahead (the comparisons of a sort, a
// search), StopMeter::add(cost) counts the steps as they come and polls once
// a block's worth has passed.
//
// When the check asks to stop, the poll throws Stopped and the kernel
// unwinds.  A kernel therefore keeps its scratch memory in RAII owners
// (std::vector), writes only into buffers that its caller drops on an
// exception, and catches nothing.  A kernel takes its StopCheck without a
// default: a module hands in interpreter_stop(), a test or a plain C++
// caller StopCheck() (which never stops).  The results and draws are those
// of the loop without polls.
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

// The cut of a loop into blocks, the one place besides StopMeter that knows
// a block's length.
class Loop {
public:
    // run(lo, hi) for the blocks of n units of `cost` steps, a poll between
    // two blocks; false as soon as run returns false.
    template <typename Run>
    static bool cut(size_t n, size_t cost, const StopCheck& stop, Run&& run) {
        const size_t len = per_block(cost);
        for (size_t lo = 0; lo < n;) {
            const size_t hi = n - lo > len ? lo + len : n;
            if (!run(lo, hi)) return false;
            lo = hi;
            if (lo < n) stop.poll();
        }
        return true;
    }

    // run(lo, hi) for the blocks of rows that are handed whole.
    template <typename Run>
    static void cut_rows(const Rows& r, const StopCheck& stop, Run&& run) {
        cut(r.count, row_cost(r), stop, [&](size_t lo, size_t hi) {
            run(lo, hi);
            return true;
        });
    }

    // Whether rows are handed whole: a row fits in a block, or has no items
    // to cut it between.
    static constexpr bool whole_rows(const Rows& r) { return row_cost(r) <= StopCheck::kEvery || r.length == 0; }

    // Rows longer than a block: each in pieces, piece(i, from, to), after
    // start_row(i); a poll between two pieces and two rows.  Out of line, so
    // that its polls leave the registers of a kernel's own loop alone.
    template <typename StartRow, typename Piece>
    [[gnu::noinline]] static void long_rows(const Rows& r, const StopCheck& stop, StartRow&& start_row, Piece&& piece) {
        for (size_t i = 0; i < r.count; ++i) {
            if (i != 0) stop.poll();
            start_row(i);
            cut(r.length, r.item_cost, stop, [&](size_t from, size_t to) {
                piece(i, from, to);
                return true;
            });
        }
    }

    // Whether a sort of n items, `comparisons` comparisons of `cost` steps,
    // fits in one block (and is counted as a whole).
    static constexpr bool sort_fits(size_t n, size_t comparisons, size_t cost) {
        return n <= StopCheck::kEvery && cost <= StopCheck::kEvery / comparisons;
    }

private:
    // Units of `cost` steps in a block: at least one.
    static constexpr size_t per_block(size_t cost) {
        return cost == 0 ? StopCheck::kEvery : cost >= StopCheck::kEvery ? 1 : StopCheck::kEvery / cost;
    }

    // The cost of a row, saturated at a block's worth.
    static constexpr size_t row_cost(const Rows& r) {
        if (r.item_cost != 0 && r.length > StopCheck::kEvery / r.item_cost) return StopCheck::kEvery + 1;
        const size_t items = r.length * r.item_cost;
        return items + r.row_cost < items ? StopCheck::kEvery + 1 : items + r.row_cost;
    }
};

// Whether body(args...) compiles and returns R: the shape a form takes.
template <typename R, typename Body, typename... A>
constexpr bool shaped() {
    if constexpr (std::is_invocable_v<Body&, A...>) return std::is_same_v<std::invoke_result_t<Body&, A...>, R>;
    else return false;
}

// f(g) with the generator's kind known to the compiler: the same call on
// both sides of a test of g.replica(), so that each side is compiled for one
// kind (the glibc replica, or rand()) and no draw in f tests it again.  g
// must be a local copy (a block's), and f inlined here.  The one place that
// splits: every folded CRand and seeded block goes through it.  Measured
// with callgrind (instructions of the module): without the split mkperm
// (200,000 x 10) runs 12% more, clampback drawing its repairs (rule 4) 7%,
// pertbits (10,000 x 1,000) 7%; kernels whose draws are few per row
// (cxtwo, cxorder) gain or lose less than 4%.
template <typename F>
MVX_STOP_INLINE inline decltype(auto) with_kind(CRand& g, F&& f) {
    if (g.replica()) return f(g);
    return f(g);
}

// f(s) with s a local copy of `carried`, moved back after (also when f
// throws); a CRand through with_kind().
template <typename State, typename F>
MVX_STOP_INLINE inline decltype(auto) with_local(State& carried, F&& f) {
    State s = std::move(carried);
    struct Back {
        State& to;
        State& from;
        ~Back() { to = std::move(from); }
    } back{carried, s};
    if constexpr (std::is_same_v<State, CRand>) return with_kind(s, f);
    else return f(s);
}

// A block of a fold, out of line: body(s, i) for each of its units, or
// body(s, Block) once.
template <bool Blocks, typename State, typename Body>
MVX_STOP_BLOCK void folded(State& carried, size_t lo, size_t hi, Body body) {
    with_local(carried, [&](State& s) MVX_STOP_INLINE {
        if constexpr (Blocks) {
            body(s, Block{lo, hi});
        } else {
            for (size_t i = lo; i < hi; ++i) body(s, i);
        }
    });
}
template <bool Blocks, typename State, typename Body>
inline State fold(size_t n, size_t cost, const StopCheck& stop, State s, Body& body) {
    Loop::cut(n, cost, stop, [&](size_t lo, size_t hi) {
        folded<Blocks>(s, lo, hi, body);
        return true;
    });
    return s;
}

// A block of whole rows, or a piece [from, to) of row i, with a folded
// state, out of line.
template <typename State, typename Whole>
MVX_STOP_BLOCK void folded_rows(State& carried, size_t lo, size_t hi, Whole whole) {
    with_local(carried, [&](State& s) MVX_STOP_INLINE {
        for (size_t i = lo; i < hi; ++i) whole(s, i);
    });
}
template <typename State, typename Piece>
MVX_STOP_BLOCK void folded_piece(State& carried, size_t i, size_t from, size_t to, Piece piece) {
    with_local(carried, [&](State& s) MVX_STOP_INLINE { piece(s, i, from, to); });
}

// A piece body over a whole row: piece(args..., i, 0, length).
template <typename Piece>
struct WholeOfPiece {
    Piece piece;
    size_t length;
    template <typename... A>
    MVX_STOP_INLINE void operator()(A&&... a) {
        piece(std::forward<A>(a)..., size_t{0}, length);
    }
};

// The seeded rows of a block: each seeded by the Seeder rule, its state
// started, then whole(g, st, i).  The generator is local to the block's
// function.
template <bool Parallel, typename Seed, typename Start, typename Whole>
MVX_STOP_BLOCK void seeded_rows(Seed& seeder, size_t lo, size_t hi, Start start, Whole whole) {
    CRand g = std::move(seeder.at(lo));
    with_kind(g, [&](CRand& r) MVX_STOP_INLINE {
        for (size_t i = lo; i < hi; ++i) {
            if (Parallel && i != lo) seeder.reseed(r, i);
            auto st = start(r, i);
            whole(r, st, i);
        }
    });
    seeder.keep(std::move(g));
}

// A piece of a long seeded row: the generator and the row's state local.
template <typename Seed, typename State, typename Piece>
MVX_STOP_BLOCK void seeded_piece(Seed& seeder, State& st, size_t i, size_t from, size_t to, Piece piece) {
    CRand g = std::move(seeder.current());
    State s = std::move(st);
    with_kind(g, [&](CRand& r) MVX_STOP_INLINE { piece(r, s, i, from, to); });
    st = std::move(s);
    seeder.keep(std::move(g));
}

// The seeded units of a block, as seeded_rows.
template <bool Parallel, typename Seed, typename Body>
MVX_STOP_BLOCK void seeded_units(Seed& seeder, size_t lo, size_t hi, Body body) {
    CRand g = std::move(seeder.at(lo));
    with_kind(g, [&](CRand& r) MVX_STOP_INLINE {
        for (size_t k = lo; k < hi; ++k) {
            if (Parallel && k != lo) seeder.reseed(r, k);
            body(r, k);
        }
    });
    seeder.keep(std::move(g));
}

// No state for a seeded row.
struct NoRowState {};

// A seeded rows body without a row state, given one to ignore.
template <typename Body>
struct Stateless {
    Body body;
    template <typename... A>
    MVX_STOP_INLINE void operator()(CRand& g, NoRowState&, A... a) {
        body(g, a...);
    }
};

// Rows with a folded state: whole(s, i), piece(s, i, from, to).
template <typename State, typename Whole, typename Piece>
inline State rows_fold(const Rows& r, const StopCheck& stop, State s, Whole& whole, Piece& piece) {
    if (Loop::whole_rows(r)) {
        Loop::cut_rows(r, stop, [&](size_t lo, size_t hi) { folded_rows(s, lo, hi, whole); });
    } else {
        Loop::long_rows(
            r, stop, [](size_t) {}, [&](size_t i, size_t from, size_t to) { folded_piece(s, i, from, to, piece); });
    }
    return s;
}

// Seeded rows with a row state: st = start(g, i), then whole(g, st, i) or
// piece(g, st, i, from, to).
template <typename SeedOf, unsigned Discard, typename Start, typename Whole, typename Piece>
inline void seeded_rows_started(Seeder<SeedOf, Discard>& seeder, Rows r, const StopCheck& stop, Start& start,
                                Whole& whole, Piece& piece) {
    const bool parallel = seeder.parallel();
    if (parallel) r.row_cost += kReseedSteps;
    if (Loop::whole_rows(r)) {
        Loop::cut_rows(r, stop, [&](size_t lo, size_t hi) {
            if (parallel) seeded_rows<true>(seeder, lo, hi, start, whole);
            else seeded_rows<false>(seeder, lo, hi, start, whole);
        });
        return;
    }
    std::invoke_result_t<Start&, CRand&, size_t> st{};
    Loop::long_rows(
        r, stop, [&](size_t i) { st = start(seeder.at(i), i); },
        [&](size_t i, size_t from, size_t to) { seeded_piece(seeder, st, i, from, to, piece); });
}

}  // namespace polling

// ---------------------------------------------------------------- units --

// Units [0, n) of `cost` steps each, a block at a time: body(Block{lo, hi}).
template <typename Body>
inline void polled_blocks(size_t n, size_t cost, const StopCheck& stop, Body&& body) {
    static_assert(polling::shaped<void, Body, Block>(),
                  "polled_blocks: the body is body(Block b) and returns nothing (a loop that ends early is "
                  "polled_blocks_while; one that carries a state, polled_fold_blocks)");
    polling::Loop::cut(n, cost, stop, [&](size_t lo, size_t hi) {
        body(Block{lo, hi});
        return true;
    });
}

// The same, unit by unit: body(i) for each unit.
template <typename Body>
inline void polled_units(size_t n, size_t cost, const StopCheck& stop, Body&& body) {
    static_assert(polling::shaped<void, Body, size_t>(),
                  "polled_units: the body is body(size_t i) and returns nothing (a loop that ends early is "
                  "polled_while; one that carries a state, polled_fold)");
    polled_blocks(n, cost, stop, [&](Block b) {
        for (size_t i = b.lo; i < b.hi; ++i) body(i);
    });
}

// Units that may end the loop: body(i) returns false to end it; false when
// a body did.
template <typename Body>
inline bool polled_while(size_t n, size_t cost, const StopCheck& stop, Body&& body) {
    static_assert(polling::shaped<bool, Body, size_t>(),
                  "polled_while: the body is body(size_t i) and returns bool (false ends the loop)");
    return polling::Loop::cut(n, cost, stop, [&](size_t lo, size_t hi) {
        for (size_t i = lo; i < hi; ++i)
            if (!body(i)) return false;
        return true;
    });
}

// Blocks that may end the loop: body(Block) returns false to end it.
template <typename Body>
inline bool polled_blocks_while(size_t n, size_t cost, const StopCheck& stop, Body&& body) {
    static_assert(polling::shaped<bool, Body, Block>(),
                  "polled_blocks_while: the body is body(Block b) and returns bool (false ends the loop)");
    return polling::Loop::cut(n, cost, stop, [&](size_t lo, size_t hi) { return body(Block{lo, hi}); });
}

// Units folding a state: body(s, i) for each unit, s the block's local copy;
// the state after the last unit.
template <typename State, typename Body>
inline State polled_fold(size_t n, size_t cost, const StopCheck& stop, State s, Body&& body) {
    static_assert(polling::shaped<void, Body, State&, size_t>(),
                  "polled_fold: the body is body(State& s, size_t i) and returns nothing; the fold returns the "
                  "state");
    return polling::fold<false>(n, cost, stop, std::move(s), body);
}

// Blocks folding a state: body(s, Block).
template <typename State, typename Body>
inline State polled_fold_blocks(size_t n, size_t cost, const StopCheck& stop, State s, Body&& body) {
    static_assert(polling::shaped<void, Body, State&, Block>(),
                  "polled_fold_blocks: the body is body(State& s, Block b) and returns nothing; the fold returns "
                  "the state");
    return polling::fold<true>(n, cost, stop, std::move(s), body);
}

// ----------------------------------------------------------------- rows --

// Rows: body(i, from, to), [from, to) the whole row or a piece of a long one.
template <typename Body>
inline void polled_rows(const Rows& r, const StopCheck& stop, Body&& body) {
    static_assert(polling::shaped<void, Body, size_t, size_t, size_t>(),
                  "polled_rows: the body is body(size_t i, size_t from, size_t to) and returns nothing");
    if (polling::Loop::whole_rows(r)) {
        polling::Loop::cut_rows(r, stop, [&](size_t lo, size_t hi) {
            for (size_t i = lo; i < hi; ++i) body(i, size_t{0}, r.length);
        });
        return;
    }
    polling::Loop::long_rows(r, stop, [](size_t) {}, [&](size_t i, size_t from, size_t to) { body(i, from, to); });
}

// Rows with two bodies: whole(i) for a whole row, piece(i, from, to) for a
// piece of a long one.
template <typename Whole, typename Piece>
inline void polled_rows_split(const Rows& r, const StopCheck& stop, Whole&& whole, Piece&& piece) {
    static_assert(polling::shaped<void, Whole, size_t>() && polling::shaped<void, Piece, size_t, size_t, size_t>(),
                  "polled_rows_split: the bodies are whole(size_t i) and piece(size_t i, size_t from, size_t to), "
                  "returning nothing");
    if (polling::Loop::whole_rows(r)) {
        polling::Loop::cut_rows(r, stop, [&](size_t lo, size_t hi) {
            for (size_t i = lo; i < hi; ++i) whole(i);
        });
        return;
    }
    polling::Loop::long_rows(r, stop, [](size_t) {}, [&](size_t i, size_t from, size_t to) { piece(i, from, to); });
}

// Rows folding a state through rows and pieces: body(s, i, from, to).
template <typename State, typename Body>
inline State polled_rows_fold(const Rows& r, const StopCheck& stop, State s, Body&& body) {
    static_assert(polling::shaped<void, Body, State&, size_t, size_t, size_t>(),
                  "polled_rows_fold: the body is body(State& s, size_t i, size_t from, size_t to) and returns "
                  "nothing; the fold returns the state");
    polling::WholeOfPiece<std::decay_t<Body>> whole{body, r.length};
    return polling::rows_fold(r, stop, std::move(s), whole, body);
}

// Rows folding a state, with two bodies: whole(s, i), piece(s, i, from, to).
template <typename State, typename Whole, typename Piece>
inline State polled_rows_fold_split(const Rows& r, const StopCheck& stop, State s, Whole&& whole, Piece&& piece) {
    static_assert(polling::shaped<void, Whole, State&, size_t>() &&
                      polling::shaped<void, Piece, State&, size_t, size_t, size_t>(),
                  "polled_rows_fold_split: the bodies are whole(State& s, size_t i) and piece(State& s, size_t i, "
                  "size_t from, size_t to), returning nothing; the fold returns the state");
    return polling::rows_fold(r, stop, std::move(s), whole, piece);
}

// --------------------------------------------------------------- seeded --

// Units [0, n) of `cost` steps each, unit k drawing from the generator the
// Seeder hands out for it: body(g, k).
template <typename SeedOf, unsigned Discard, typename Body>
inline void polled_seeded(Seeder<SeedOf, Discard>& seeder, size_t n, size_t cost, const StopCheck& stop, Body&& body) {
    static_assert(polling::shaped<void, Body, CRand&, size_t>(),
                  "polled_seeded: the body is body(CRand& g, size_t k) and returns nothing");
    const bool parallel = seeder.parallel();
    polling::Loop::cut(n, cost + (parallel ? kReseedSteps : 0), stop, [&](size_t lo, size_t hi) {
        if (parallel) polling::seeded_units<true>(seeder, lo, hi, body);
        else polling::seeded_units<false>(seeder, lo, hi, body);
        return true;
    });
}

// Seeded rows: body(g, i, from, to).
template <typename SeedOf, unsigned Discard, typename Body>
inline void polled_seeded_rows(Seeder<SeedOf, Discard>& seeder, const Rows& r, const StopCheck& stop, Body&& body) {
    static_assert(polling::shaped<void, Body, CRand&, size_t, size_t, size_t>(),
                  "polled_seeded_rows: the body is body(CRand& g, size_t i, size_t from, size_t to) and returns "
                  "nothing (a row with a state of its own is polled_seeded_rows_started)");
    auto start = [](CRand&, size_t) { return polling::NoRowState{}; };
    polling::Stateless<std::decay_t<Body>> piece{body};
    polling::WholeOfPiece<polling::Stateless<std::decay_t<Body>>> whole{piece, r.length};
    polling::seeded_rows_started(seeder, r, stop, start, whole, piece);
}

// Seeded rows with a state of their own: st = start(g, i) right after row i
// is seeded, then body(g, st, i, from, to) over the row or its pieces.
template <typename SeedOf, unsigned Discard, typename Start, typename Body>
inline void polled_seeded_rows_started(Seeder<SeedOf, Discard>& seeder, const Rows& r, const StopCheck& stop,
                                       Start&& start, Body&& body) {
    using State = std::invoke_result_t<Start&, CRand&, size_t>;
    static_assert(polling::shaped<void, Body, CRand&, State&, size_t, size_t, size_t>(),
                  "polled_seeded_rows_started: start(CRand& g, size_t i) returns the row's state, the body is "
                  "body(CRand& g, State& st, size_t i, size_t from, size_t to) and returns nothing");
    polling::WholeOfPiece<std::decay_t<Body>> whole{body, r.length};
    polling::seeded_rows_started(seeder, r, stop, start, whole, body);
}

// The same with two bodies: whole(g, st, i) for a whole row, piece(g, st, i,
// from, to) for a piece of a long one.
template <typename SeedOf, unsigned Discard, typename Start, typename Whole, typename Piece>
inline void polled_seeded_rows_started_split(Seeder<SeedOf, Discard>& seeder, const Rows& r, const StopCheck& stop,
                                             Start&& start, Whole&& whole, Piece&& piece) {
    using State = std::invoke_result_t<Start&, CRand&, size_t>;
    static_assert(polling::shaped<void, Whole, CRand&, State&, size_t>() &&
                      polling::shaped<void, Piece, CRand&, State&, size_t, size_t, size_t>(),
                  "polled_seeded_rows_started_split: start(CRand& g, size_t i) returns the row's state, the "
                  "bodies are whole(CRand& g, State& st, size_t i) and piece(CRand& g, State& st, size_t i, "
                  "size_t from, size_t to), returning nothing");
    polling::seeded_rows_started(seeder, r, stop, start, whole, piece);
}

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
        polled_blocks(n, 1, check, [&](Block b) {
            for (size_t k = b.lo; k < b.hi; k += made) v.insert(v.end(), run, run + std::min(made, b.hi - k));
        });
    } else {
        polled_blocks(n, 1, check, [&](Block b) { v.insert(v.end(), b.hi - b.lo, value); });
    }
    return v;
}

// 0, 1, ..., n - 1 as T, written between polls.
template <typename T>
inline std::vector<T> polled_iota(size_t n, const StopCheck& check) {
    std::vector<T> v = polled_fill<T>(n, T(), check);
    T* p = v.data();
    polled_blocks(n, 1, check, [p](Block b) { std::iota(p + b.lo, p + b.hi, static_cast<T>(b.lo)); });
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
    if (polling::Loop::sort_fits(n, 2 * n * log, cost)) {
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
