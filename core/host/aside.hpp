// A long Python call that Ctrl-C must not wait for, though nothing can cut
// it into pieces: numpy's factorisations (LAPACK), which run as one call
// without the interpreter lock.
//
// call_aside(f, args) runs f(*args) on a thread of its own, in a copy of the
// caller's context (numpy's errstate is a context variable), and waits for
// it, answering signals as it waits: Ctrl-C raises KeyboardInterrupt at
// once, and the thread runs on to the end of the call, whose result is then
// dropped.  Otherwise it returns f's result or raises f's exception.  f must
// touch nothing the caller keeps (its own copies only) and draw nothing: the
// C generator stays with the calling thread.  Starting a thread costs some
// tens of microseconds, so only calls of milliseconds or more go aside.
#pragma once

#include "host/host.hpp"

namespace mvx {

py::object call_aside(py::handle f, const py::tuple& args);

}  // namespace mvx
