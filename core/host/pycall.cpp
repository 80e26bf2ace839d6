// Out-of-line bodies of host/pycall.hpp.
#include <pybind11/pybind11.h>

#include "host/pycall.hpp"

namespace mvx {

py::object call_with(py::handle f, const py::tuple& args, py::handle kwargs) {
    PyObject* r = kwargs ? PyObject_Call(f.ptr(), args.ptr(), kwargs.ptr()) : PyObject_CallObject(f.ptr(), args.ptr());
    if (r == nullptr) throw py::error_already_set();
    return py::reinterpret_steal<py::object>(r);
}

template <>
int cast<int>(py::handle o) {
    return py::cast<int>(o);
}
template <>
long cast<long>(py::handle o) {
    return py::cast<long>(o);
}
template <>
long long cast<long long>(py::handle o) {
    return py::cast<long long>(o);
}

py::object import(const char* name) { return py::module_::import(name); }

}  // namespace mvx

// Before Python 3.12, every error_already_set made in a module file may
// format a traceback (pybind11/pytypes.h), whose file and function names are
// read by this conversion: the module files do not include its definition
// (pybind11/cast.h), so the library holds it.
template std::string pybind11::handle::cast<std::string>() const;
