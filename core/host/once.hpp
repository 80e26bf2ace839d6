// Values made once for the process: Once, and numpy's module.
#pragma once

#include <pybind11/pytypes.h>

#include <utility>

namespace mvx {

namespace py = pybind11;

// A value made on its first use and kept for the process's life (never
// destroyed: the interpreter may be gone before static objects are).  `make`
// runs under the interpreter lock, which is never released here, and no lock
// of our own guards it (pybind11's gil_safe_call_once_and_store does both):
// Python code that `make` runs may let another thread in to make the value
// too, and the first value stored is kept.  A static Once is constant-
// initialised, without the compiler's guard.  The interpreter lock is what
// makes the test and the store safe: free-threaded builds are not supported
// (the modules do not declare themselves safe without the lock, so such a
// build turns it back on at their import), and a build without the lock
// would need an atomic store here (CPython's documentation points such code
// to PyUnstable_Object_IsUniquelyReferenced where it reads reference counts,
// as held_alone does).
template <typename T>
class Once {
public:
    constexpr Once() = default;
    template <typename Make>
    const T& get(Make make) {
        if (value_ == nullptr) {
            T v = make();
            if (value_ == nullptr) value_ = new T(std::move(v));
        }
        return *value_;
    }

private:
    T* value_ = nullptr;
};

// numpy's module, imported on first use (a module's import makes it first).
const py::object& numpy();

}  // namespace mvx
