// Out-of-line bodies of host/numpyctx.hpp.
#include "host/numpyctx.hpp"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "host/stop.hpp"

namespace mvx {

void unraisable(const char* owner) {
    PyObject* where = PyUnicode_FromString(owner);
    PyErr_WriteUnraisable(where);
    Py_XDECREF(where);
}

namespace {

// The types a global bit generator is taken from: numpy's RandomState, its
// BitGenerator types and the interpreter's two lock types.
struct Types {
    py::object RandomState;
    std::vector<py::object> generators;
    py::object Lock, RLock;
};

const Types& types() {
    static Once<Types> store;
    return store.get([] {
        Types t;
        const py::object random = numpy().attr("random");
        t.RandomState = random.attr("RandomState");
        for (const char* name : {"MT19937", "PCG64", "PCG64DXSM", "Philox", "SFC64"})
            if (py::hasattr(random, name)) t.generators.push_back(random.attr(name));
        const py::object thread = mvx::import("_thread");
        t.Lock = py::type::of(mvx::call(thread.attr("allocate_lock")));
        t.RLock = thread.attr("RLock");
        return t;
    });
}

bool is_type(PyObject* o, const py::object& type) { return reinterpret_cast<PyObject*>(Py_TYPE(o)) == type.ptr(); }

// An attribute of one of numpy's own objects, null where it has none.
py::object attribute(PyObject* o, const char* name) {
    PyObject* v = PyObject_GetAttrString(o, name);
    if (v == nullptr) PyErr_Clear();
    return py::reinterpret_steal<py::object>(v);
}

}  // namespace

NumpyBitGen numpy_global_bitgen() {
    const Types& t = types();
    NumpyBitGen g;
    py::object randint = numpy().attr("random").attr("randint");
    PyObject* self = PyMethod_Check(randint.ptr())      ? PyMethod_GET_SELF(randint.ptr())
                     : PyCFunction_Check(randint.ptr()) ? PyCFunction_GET_SELF(randint.ptr())
                                                        : nullptr;
    if (self == nullptr || !is_type(self, t.RandomState)) return g;
    // The exact types only: a subclass's attributes may be anything.  Its
    // lock and capsule are then numpy's read-only members, set by numpy.
    py::object owner = attribute(self, "_bit_generator");
    if (!owner || std::none_of(t.generators.begin(), t.generators.end(),
                               [&](const py::object& type) { return is_type(owner.ptr(), type); }))
        return g;
    py::object capsule = attribute(owner.ptr(), "capsule"), lock = attribute(owner.ptr(), "lock");
    if (!capsule || !lock || !(is_type(lock.ptr(), t.Lock) || is_type(lock.ptr(), t.RLock)) ||
        !PyCapsule_IsValid(capsule.ptr(), "BitGenerator"))
        return g;
    // The generator's C interface is a field of the object held.
    const auto at = reinterpret_cast<uintptr_t>(PyCapsule_GetPointer(capsule.ptr(), "BitGenerator"));
    const auto from = reinterpret_cast<uintptr_t>(owner.ptr());
    if (at < from || at - from + sizeof(NumpyBitGenC) > static_cast<uintptr_t>(Py_TYPE(owner.ptr())->tp_basicsize))
        return g;
    g.acquire = attribute(lock.ptr(), "acquire");
    g.release = attribute(lock.ptr(), "release");
    if (!g.acquire || !g.release) return g;
    g.c = *reinterpret_cast<const NumpyBitGenC*>(at);
    g.owner = std::move(owner);
    return g;
}

LockedDraws::LockedDraws(const NumpyBitGen& g, const char* owner) : g_(g), owner_(owner) {
    if (!take()) raise_pending();
}

LockedDraws::~LockedDraws() noexcept {
    if (!held_) return;
    py::error_scope pending;  // an exception on its way out waits for the lock's release
    if (!let_go()) unraisable(owner_);
}

bool LockedDraws::take() {
    PyObject* r = PyObject_CallNoArgs(g_.acquire.ptr());
    if (r == nullptr) return false;
    Py_DECREF(r);
    held_ = true;
    return true;
}

bool LockedDraws::let_go() {
    held_ = false;
    PyObject* r = PyObject_CallNoArgs(g_.release.ptr());
    if (r == nullptr) return false;
    Py_DECREF(r);
    return true;
}

bool LockedDraws::poll(void* self) {
    LockedDraws& d = *static_cast<LockedDraws*>(self);
    if (d.held_ && !d.let_go()) return true;
    if (signal_raised(nullptr)) return true;
    return !d.take();
}

}  // namespace mvx
