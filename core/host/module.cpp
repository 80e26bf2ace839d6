// Out-of-line bodies of host/module.hpp.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <string>

#include "common/int32.hpp"
#include "host/arguments.hpp"
#include "host/module.hpp"
#include "host/pycall.hpp"
#include "host/stop.hpp"

namespace mvx {


// The process-wide statics of this file and once.cpp (numpy's module, the
// randint call held below, the translator's registration flag and the module
// body handed over at import, g_module_body) are safe because every access holds the GIL
// and the modules declare no sub-interpreter support: PYBIND11_MODULE without
// a multiple_interpreters option makes Python 3.12 and newer refuse to import
// them into a second interpreter.  Declaring that support would break them:
// a second interpreter would call objects of the first (numpy, its randint)
// held here, and with a GIL of its own would race the first on these
// variables and on the C library generator.  (Python before 3.12 has no such
// declaration; importing morvex into a sub-interpreter there is unsupported.)
int32_t rand_delta() {
    struct Call {
        py::object random;
        py::object name;
        py::tuple args;
    };
    static Once<Call> store;
    const Call& c = store.get([] {
        PyObject* name = PyUnicode_InternFromString("randint");
        if (name == nullptr) raise_pending();
        return Call{numpy().attr("random"), py::reinterpret_steal<py::object>(name), mvx::make_tuple(2, kIntMax)};
    });
    PyObject* randint = PyObject_GetAttr(c.random.ptr(), c.name.ptr());
    if (randint == nullptr) raise_pending();
    PyObject* d = PyObject_Call(randint, c.args.ptr(), nullptr);
    Py_DECREF(randint);
    if (d == nullptr) raise_pending();
    const long v = PyLong_AsLong(d);
    Py_DECREF(d);
    if (v == -1 && PyErr_Occurred()) raise_pending();
    return static_cast<int32_t>(v);
}

py::object module_global(const py::dict& ns, const char* name) {
    PyObject* f = PyDict_GetItemString(ns.ptr(), name);
    if (f == nullptr) raisef(PyExc_NameError, "name '%s' is not defined", name);
    return py::reinterpret_borrow<py::object>(f);
}

// `fn` bound as `name` with the docstring "name(<signature>)\n--\n\n<doc>":
// the interpreter takes such a first line as the text signature and strips
// it from __doc__.  pybind11's own signature lines are off.
template <typename F>
static void def_signed(py::object& mo, const char* name, const F& fn, const char* doc) {
    auto m = py::reinterpret_borrow<py::module_>(mo);
    stop_translator();
    std::string sig;
    try {
        SignatureReading reading(&sig);
        fn(py::args(), py::kwargs());
    } catch (const SignatureRead&) {
    } catch (...) {
        sig.clear();
    }
    if (sig.empty()) raisef(PyExc_ImportError, "%s does not bind its arguments with mvx::bind", name);
    const std::string text = std::string(name) + sig + "\n--\n\n" + doc;
    py::options options;
    options.disable_function_signatures();
    m.def(name, fn, text.c_str());
}

void def(py::object& m, const char* name, Entry fn, const char* doc) { def_signed(m, name, fn, doc); }

void def(py::object& m, const char* name, NsEntry fn, const char* doc) {
    py::dict ns = m.attr("__dict__");
    def_signed(m, name, [ns, fn](py::args args, py::kwargs kw) { return fn(ns, args, kw); }, doc);
}

void stop_translator() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    py::register_local_exception_translator([](std::exception_ptr p) {
        try {
            if (p) std::rethrow_exception(p);
        } catch (const Stopped&) {
            // the handler's exception is pending; a stop without one (a
            // check of another kind) reads as an interruption
            if (!PyErr_Occurred()) PyErr_SetNone(PyExc_KeyboardInterrupt);
        }
    });
}

// The body of the module being imported: one module per shared library.
static ModuleBody g_module_body = nullptr;

// What a call would otherwise set up on its first use, set up while the
// module is imported, so that no call lets go of the interpreter lock:
// numpy's C interface for array buffers (pybind11's npy_api, made once
// through gil_safe_call_once_and_store, which releases the lock while it
// waits; every module is a shared library of its own, with its own copy),
// and numpy.random, where the seeds are drawn (numpy 2 imports it on its
// first use, reading files).  numpy is imported first.
static void import_numpy() {
    (void)numpy();
    (void)py::detail::npy_api::get();
    (void)mvx::import("numpy.random");
}

}  // namespace mvx

// pybind11's own entry point and module set-up, written once: a module's
// PyInit_<name> (MVX_MODULE) hands its body over and returns this one's
// module definition.  The import names the module after its file (the
// definition's own name is not used by the multi-phase import).
PYBIND11_MODULE(morvex_module, m) {
    pybind11::object& mo = m;
    mvx::import_numpy();
    mvx::g_module_body(mo);
}

namespace mvx {

PyObject* module_init(ModuleBody body) {
    g_module_body = body;
    return PyInit_morvex_module();
}

}  // namespace mvx
