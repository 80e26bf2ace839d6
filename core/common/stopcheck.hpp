// The stop check of long kernel loops: a function pointer and its context,
// handed to the kernel by the host (host/stop.hpp makes the one that asks
// the interpreter for pending signals), polled by the loops of
// common/polled.hpp, and StopMeter, which polls it in a loop whose count is
// not known ahead.  When the check asks to stop, the poll throws Stopped and
// the kernel unwinds.  A default StopCheck never stops.
//
// Plain C++, no Python.
#pragma once

#include <algorithm>
#include <cstddef>

#if defined(__GNUC__)
#define MVX_STOP_COLD __attribute__((noinline, cold))
#define MVX_STOP_UNLIKELY(c) __builtin_expect(static_cast<bool>(c), 0)
// On a block of a polled loop: out of line, everything it calls inlined.
#define MVX_STOP_BLOCK [[gnu::noinline, gnu::flatten]]
// On a lambda that holds a loop's inner draws: inlined wherever it is
// called, so that the generator it draws from stays in registers.
#define MVX_STOP_INLINE __attribute__((always_inline))
#else
#define MVX_STOP_COLD
#define MVX_STOP_UNLIKELY(c) (c)
#define MVX_STOP_BLOCK
#define MVX_STOP_INLINE
#endif

namespace mvx {

// Thrown by a poll whose check asks to stop.
struct Stopped {};

struct StopCheck {
    // Steps between two polls: a few milliseconds of the cheapest loops.
    static constexpr size_t kEvery = size_t(1) << 20;

    bool (*stop)(void* context) = nullptr;
    void* context = nullptr;

    // Poll now: Stopped when the check asks to stop.  Out of line and cold:
    // the rare poll stays off the loop's hot path.  Kernels poll through
    // polled() and StopMeter, not by hand.
    MVX_STOP_COLD void poll() const {
        if (stop != nullptr && stop(context)) throw Stopped();
    }
    // Poll at every kEvery-th step (step 0 excluded): one test of the low bits.
    void at(size_t step) const {
        if (MVX_STOP_UNLIKELY((step & (kEvery - 1)) == 0 && step != 0)) poll();
    }
};

// The poll of a loop whose iterations differ in cost: add(cost) counts the
// steps an iteration took and polls once about kEvery have passed.  It keeps
// its own copy of the check (two pointers), so a temporary one does not dangle.
class StopMeter {
public:
    explicit StopMeter(const StopCheck& check) : check_(check) {}
    void add(size_t cost) {
        if (MVX_STOP_UNLIKELY((since_ += cost) >= StopCheck::kEvery)) {
            since_ = 0;
            check_.poll();
        }
    }

private:
    StopCheck check_;
    size_t since_ = 0;
};

// ------------------------------------------------------------ (going) --
// The loops below give way to polled() (common/polled.hpp).

// The blocks [lo, hi) of StopCheck::kEvery steps that cover [0, n), with a
// poll between two blocks:
//
//     for (const Block b : blocks(n, stop))
//         for (size_t i = b.lo; i < b.hi; ++i) ...
//
// The inner loop stays in the kernel's own body, as tight as without a check.
struct Block {
    size_t lo, hi;
};

class Blocks {
public:
    Blocks(size_t n, const StopCheck& check, size_t len) : n_(n), len_(len > 0 ? len : 1), check_(check) {}

    class iterator {
    public:
        iterator(size_t lo, const Blocks& of) : lo_(lo), of_(of) {}
        Block operator*() const { return Block{lo_, std::min(of_.n_, lo_ + of_.len_)}; }
        iterator& operator++() {
            lo_ += of_.len_;
            if (lo_ < of_.n_) of_.check_.poll();
            return *this;
        }
        bool operator!=(const iterator& end) const { return lo_ < end.lo_; }

    private:
        size_t lo_;
        const Blocks& of_;
    };

    iterator begin() const { return iterator(0, *this); }
    iterator end() const { return iterator(n_, *this); }

private:
    size_t n_, len_;
    StopCheck check_;
};

// Blocks of `len` steps (StopCheck::kEvery by default; for rows of L genes,
// kEvery / L rows).
inline Blocks blocks(size_t n, const StopCheck& check, size_t len = StopCheck::kEvery) { return Blocks(n, check, len); }

// The n steps of one row (the genes of a row, the entrants of a pick) as
// f(lo, hi): at once when they are no more than StopCheck::kEvery, else in
// pieces of kEvery with a poll between them, so that a row longer than a
// poll's worth is polled inside.  f is called from one place, so that the
// compiler inlines it: an out-of-line body would keep what it captures (a
// generator) in memory.
template <typename F>
inline void row_blocks(size_t n, const StopCheck& check, F&& f) {
    for (size_t lo = 0; lo < n; lo += StopCheck::kEvery) {
        if (lo != 0) check.poll();
        f(lo, n - lo <= StopCheck::kEvery ? n : lo + StopCheck::kEvery);
    }
}

}  // namespace mvx
