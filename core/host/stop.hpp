// Ctrl-C in long calls: the interpreter's stop check for the polled loops
// of kernels and host code (common/stopcheck.hpp, common/polled.hpp).
//
//   interpreter_stop()   a StopCheck that runs the interpreter's signal
//                        handlers; it stops the kernel when one raised (Ctrl-C:
//                        KeyboardInterrupt), which stays pending.  Kernels
//                        keep the GIL, so the handlers run right there.
//   poll_interpreter()   that check polled once, in host code between two
//                        steps that are no loop of ours (numpy's passes over
//                        an argument: a conversion, a copy), so that Ctrl-C
//                        is answered after each.
//   stop_translator()    turns a kernel's Stopped into that pending
//                        exception; def() registers it for every module.
#pragma once

#include <pybind11/pytypes.h>

#include "common/stopcheck.hpp"

namespace mvx {

inline bool signal_raised(void*) { return PyErr_CheckSignals() != 0; }

inline StopCheck interpreter_stop() { return StopCheck{&signal_raised, nullptr}; }

inline void poll_interpreter() { interpreter_stop().poll(); }

// Once per module (host/module.cpp).
void stop_translator();

}  // namespace mvx
