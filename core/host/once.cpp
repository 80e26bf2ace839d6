// Out-of-line bodies of host/once.hpp.
#include <pybind11/pybind11.h>

#include "host/once.hpp"
#include "host/pycall.hpp"

namespace mvx {

// A process-wide static, safe as module.cpp's are (every access holds the GIL).
const py::object& numpy() {
    static Once<py::object> store;
    return store.get([] { return py::object(mvx::import("numpy")); });
}

}  // namespace mvx
