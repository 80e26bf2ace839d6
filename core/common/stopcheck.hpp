// The stop check of long kernel loops: a function pointer and its context,
// handed to the kernel by the host (host/stop.hpp makes the one that asks
// the interpreter for pending signals), polled by the loops of
// common/polled.hpp, and StopMeter, which polls it in a loop whose count is
// not known ahead.  When the check asks to stop, the poll throws Stopped and
// the kernel unwinds.  StopCheck() never stops: a test or a plain C++
// caller hands it in explicitly, a module interpreter_stop().
//
// Plain C++, no Python.
#pragma once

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

namespace polling {
class Loop;
}

// Thrown by a poll whose check asks to stop.
struct Stopped {};

struct StopCheck {
    bool (*stop)(void* context) = nullptr;
    void* context = nullptr;

    // Poll now: Stopped when the check asks to stop.  Out of line and cold:
    // the rare poll stays off the loop's hot path.  Kernels poll through
    // the loops of common/polled.hpp and StopMeter, not by hand.
    MVX_STOP_COLD void poll() const {
        if (stop != nullptr && stop(context)) throw Stopped();
    }

private:
    // Steps between two polls: about a quarter of a millisecond (0.15 to
    // 0.3 ms measured where costs are stated right), and still a few
    // hundredths of a second where each step writes memory fresh to a
    // virtual machine whose host backs it only when first touched (some
    // tens of nanoseconds a word).  Known to the loop and the meter
    // alone: a kernel states costs, never a block length.
    static constexpr size_t kEvery = size_t(1) << 18;
    friend class polling::Loop;
    friend class StopMeter;
};

// The poll of a loop whose iterations differ in cost: add(cost) counts the
// steps an iteration took and polls once a block's worth has passed.  It keeps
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

}  // namespace mvx
