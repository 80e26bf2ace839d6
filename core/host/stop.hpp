// Ctrl-C in long calls: the interpreter's stop check for kernels
// (common/stopcheck.hpp) and the poll of host loops.
//
//   interpreter_stop()   a StopCheck that runs the interpreter's signal
//                        handlers; it stops the kernel when one raised (Ctrl-C:
//                        KeyboardInterrupt), which stays pending.  Kernels
//                        keep the GIL, so the handlers run right there.
//   check_signals()      the same for a loop in host code: raises the
//                        pending exception; check_signals_at(step) does so
//                        at every StopCheck::kEvery-th step.
//   stop_translator()    turns a kernel's Stopped into that pending
//                        exception; def() registers it for every module.
#pragma once

#include <pybind11/pytypes.h>

#include <cstddef>

#include "common/stopcheck.hpp"

namespace mvx {

inline bool signal_raised(void*) { return PyErr_CheckSignals() != 0; }

inline StopCheck interpreter_stop() { return StopCheck{&signal_raised, nullptr}; }

inline void check_signals() {
    if (PyErr_CheckSignals() != 0) throw pybind11::error_already_set();
}
inline void check_signals_at(size_t step) {
    if ((step & (StopCheck::kEvery - 1)) == 0 && step != 0) check_signals();
}

// Once per module (host.cpp).
void stop_translator();

}  // namespace mvx
