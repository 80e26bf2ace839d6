// What mkdesc, mkbits and migrate take from numpy beyond host.hpp: a context
// manager held entered for a scope (mkdesc's numpy.errstate) and numpy's
// global bit generator, whose legacy draws mkbits and migrate make
// themselves, holding its lock around their blocks of draws (LockedDraws).
#pragma once

#include <cstdint>
#include <utility>

#include "common/stopcheck.hpp"
#include "host/host.hpp"

namespace mvx {

// The pending exception reported as unraisable under `owner` (where a
// destructor must not throw), and cleared.
void unraisable(const char* owner);

// A Python context manager entered for the guard's lifetime: __enter__() on
// construction, __exit__(None, None, None) when the guard goes away.  A
// fault on leaving, a Python error or a C++ one (no memory for the call), is
// reported as unraisable under `owner`: a destructor must not throw.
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
            unraisable(owner_);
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
// whose method numpy.random.randint is (numpy.random.mtrand._rand), of
// exactly that type, and its `_bit_generator`, of exactly one of numpy's own
// BitGenerator types, with its own lock (the interpreter's Lock or RLock, as
// numpy makes it) and its own capsule, pointing into that object.  Draws
// through `c`, made while the lock is held (LockedDraws), are the draws
// numpy's own legacy routines make from that generator, and advance the same
// state.  `owner` holds the generator while the copy `c` is used; it is null
// when numpy.random.randint is anything else (patched, a stand-in generator,
// a subclass): the caller then calls numpy itself.
struct NumpyBitGen {
    NumpyBitGenC c{};
    py::object owner;             // the BitGenerator that `c` points into
    py::object acquire, release;  // its lock's methods
    explicit operator bool() const { return static_cast<bool>(owner); }
};

NumpyBitGen numpy_global_bitgen();

// The lock of numpy's bit generator `g` (not null) held for blocks of draws
// and let go around every poll, as numpy's own routines hold it around their
// draws and never while Python code runs: a handler that draws from
// numpy.random at a poll takes it itself (a Lock in numpy 1.x, which the
// same thread cannot take twice).  Taken on construction (acquire() waits
// without the interpreter lock while another thread holds it), let go when
// the guard goes away.  stop() is the stop check of the loops that draw:
// the lock let go, the interpreter polled (interpreter_stop()), the lock
// taken again; it stops the loop, with the exception pending, when a signal
// handler raised or taking the lock again did.  `g` outlives the guard.
class LockedDraws {
public:
    LockedDraws(const NumpyBitGen& g, const char* owner);
    ~LockedDraws() noexcept;
    StopCheck stop() { return StopCheck{&poll, this}; }
    LockedDraws(const LockedDraws&) = delete;
    LockedDraws& operator=(const LockedDraws&) = delete;

private:
    static bool poll(void* self);
    bool take();
    bool let_go();
    const NumpyBitGen& g_;
    const char* owner_;
    bool held_ = false;
};

}  // namespace mvx
