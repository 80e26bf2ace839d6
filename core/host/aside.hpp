// A long Python call that Ctrl-C must not wait for, though it cannot be cut
// into pieces without changing its bits: numpy's element-wise passes and
// reductions over a whole matrix (the loop numpy picks for an array, and
// with it which NaN comes out where two meet, depends on the array's
// length).  numpy runs them without the interpreter lock, so the waiting
// thread runs the signal handlers meanwhile.  Not numpy's factorisations:
// numpy.linalg.det and solve of one matrix keep the lock through LAPACK, and
// the waiting thread could not answer.
//
// call_aside(f, args) runs f(*args) (call_aside(body): body()) on a thread
// of its own, in a copy of the caller's context and under the caller's
// numpy error state (numpy's errstate is a context variable from numpy 2 on,
// a thread's own before), and waits for it, answering signals as it waits:
// Ctrl-C raises KeyboardInterrupt at once, and the thread runs on to the end
// of the call, whose result is then dropped.  Otherwise it returns f's
// result or raises f's exception.  f must change nothing the caller keeps
// (it reads the caller's arrays, writes only its own) and draw nothing: the
// C generator stays with the calling thread.  Starting a thread costs some
// tens of microseconds, so only calls of milliseconds or more go aside.
#pragma once

#include <functional>

#include "host/host.hpp"

namespace mvx {

py::object call_aside(py::handle f, const py::tuple& args);
py::object call_aside(std::function<py::object()> body);

}  // namespace mvx
