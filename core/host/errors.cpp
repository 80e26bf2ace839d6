// Out-of-line bodies of host/errors.hpp.
#include "host/errors.hpp"

namespace mvx {

// error_already_set takes up the exception the interpreter currently has set.
void raise_pending() { throw py::error_already_set(); }

void raise(PyObject* type, const char* msg) {
    PyErr_SetString(type, msg);
    raise_pending();
}

void raise(PyObject* type, const std::string& msg) { raise(type, msg.c_str()); }

void fail(const char* msg) { raise(PyExc_RuntimeError, msg); }

py::object owned(PyObject* r) {
    // The C interface returns null only with an exception set, which is raised; otherwise the new
    // reference is taken over.
    if (r == nullptr) raise_pending();
    return py::reinterpret_steal<py::object>(r);
}

}  // namespace mvx
