// What mkdesc, mkbits and migrate take from numpy beyond host.hpp: a context
// manager held entered for a scope (mkdesc's numpy.errstate, the bit
// generator's lock) and numpy's global bit generator, whose legacy draws
// mkbits and migrate make themselves.
#pragma once

#include <cstdint>
#include <utility>

#include "host/host.hpp"

namespace mvx {

// A Python context manager entered for the guard's lifetime: __enter__() on
// construction, __exit__(None, None, None) when the guard goes away.  A
// fault on leaving, a Python error or a C++ one (no memory for the call), is
// reported as unraisable under `owner`: a destructor must not throw.  A
// lock's __enter__ is its acquire(), which waits without the interpreter lock.
class Entered {
public:
    Entered(py::object ctx, const char* owner) : ctx_(std::move(ctx)), owner_(owner) {
        mvx::call(ctx_.attr("__enter__"));
    }
    ~Entered() noexcept {
        py::error_scope pending;  // an exception on its way out (Ctrl-C) waits for the exit
        try {
            mvx::call(ctx_.attr("__exit__"), py::none(), py::none(), py::none());
        } catch (py::error_already_set& e) {
            e.discard_as_unraisable(owner_);
        } catch (...) {
            PyErr_SetString(PyExc_RuntimeError, "a C++ exception while leaving the context");
            PyObject* where = PyUnicode_FromString(owner_);
            PyErr_WriteUnraisable(where);
            Py_XDECREF(where);
        }
    }
    Entered(const Entered&) = delete;
    Entered& operator=(const Entered&) = delete;

private:
    py::object ctx_;
    const char* owner_;
};

// numpy's C interface to a BitGenerator (numpy/random/bitgen.h), reached
// through the generator's "BitGenerator" capsule.
struct NumpyBitGenC {
    void* state;
    uint64_t (*next_uint64)(void* st);
    uint32_t (*next_uint32)(void* st);
    double (*next_double)(void* st);
    uint64_t (*next_raw)(void* st);
};

// The bit generator of numpy's global generator: the numpy.random.RandomState
// whose method numpy.random.randint is.  Draws through `c`, made while `lock`
// is held (Entered), are the draws numpy's own legacy routines make from
// that generator, and advance the same state.  `c` is null when
// numpy.random.randint is not such a method (patched, for instance): the
// caller then calls numpy itself.
struct NumpyBitGen {
    NumpyBitGenC* c = nullptr;
    py::object lock;
    py::object owner;  // the BitGenerator, alive while `c` is used
};

NumpyBitGen numpy_global_bitgen();

}  // namespace mvx
