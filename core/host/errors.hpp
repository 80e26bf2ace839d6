// The exceptions the modules raise: the error forms every operator shares.
#pragma once

#include <pybind11/pytypes.h>

#include <string>

namespace mvx {

namespace py = pybind11;

// Raise `type` with a message; the message is the caller's, untouched.
[[noreturn]] void raise(PyObject* type, const char* msg);
[[noreturn]] void raise(PyObject* type, const std::string& msg);

// The bilingual RuntimeError of every operator ("error in <name>: ... (...)").
[[noreturn]] void fail(const char* msg);

// Raise the exception the interpreter has set (after a failed call of its C
// interface).
[[noreturn]] void raise_pending();

// Raise `type` with PyErr_Format's message.
template <typename... A>
[[noreturn]] inline void raisef(PyObject* type, const char* fmt, A... a) {
    PyErr_Format(type, fmt, a...);
    raise_pending();
}

// A new reference from the C interface, or its pending exception raised.
py::object owned(PyObject* r);

}  // namespace mvx
