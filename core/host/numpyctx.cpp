// Out-of-line bodies of host/numpyctx.hpp.
#include "host/numpyctx.hpp"

namespace mvx {

NumpyBitGen numpy_global_bitgen() {
    static Once<py::object> store;
    const py::object& RandomState = store.get([] { return py::object(numpy().attr("random").attr("RandomState")); });
    NumpyBitGen g;
    py::object randint = numpy().attr("random").attr("randint");
    PyObject* self = PyMethod_Check(randint.ptr())      ? PyMethod_GET_SELF(randint.ptr())
                     : PyCFunction_Check(randint.ptr()) ? PyCFunction_GET_SELF(randint.ptr())
                                                        : nullptr;
    if (self == nullptr || reinterpret_cast<PyObject*>(Py_TYPE(self)) != RandomState.ptr()) return g;
    // Any other layout of numpy's objects: numpy is called instead.
    auto get = [](PyObject* o, const char* name) {
        PyObject* v = o ? PyObject_GetAttrString(o, name) : nullptr;
        if (v == nullptr) PyErr_Clear();
        return py::reinterpret_steal<py::object>(v);
    };
    py::object owner = get(self, "_bit_generator");
    py::object capsule = get(owner.ptr(), "capsule"), lock = get(owner.ptr(), "lock");
    if (!capsule || !lock || !PyCapsule_IsValid(capsule.ptr(), "BitGenerator")) return g;
    g.c = static_cast<NumpyBitGenC*>(PyCapsule_GetPointer(capsule.ptr(), "BitGenerator"));
    g.lock = std::move(lock);
    g.owner = std::move(owner);
    return g;
}

}  // namespace mvx
