// A module of morvex.core: its entry point and public functions and the seed
// draw (the values made once for the process, Once and numpy's module, are
// host/once.hpp's).
#pragma once

#include <pybind11/pytypes.h>

#include <cstdint>

#include "host/errors.hpp"
#include "host/once.hpp"

namespace mvx {

namespace py = pybind11;

// The call's seed: numpy.random.randint(2, 2^31 - 1), from numpy's global
// generator, as a 32-bit int.  randint is looked up on numpy.random at every
// call, so a host that replaces numpy.random.randint (a test's monkeypatch) is
// obeyed, and restoring it is obeyed too.  The module, the interned name and
// the arguments are made once: the lookup is one dictionary probe.
int32_t rand_delta();

// ------------------------------------------------------------ modules --

// The object bound to `name` in a module's namespace, looked up at the moment
// of use (a replacement the host installs is the one taken); NameError as the
// interpreter words it when the name is unbound.
py::object module_global(const py::dict& ns, const char* name);

// A public function of a module, in one of the two forms below (the second
// is handed the module's namespace, for the names it looks up at the moment
// of use); a kernel stopped by Ctrl-C raises KeyboardInterrupt
// (stop_translator).  __doc__ is exactly the help text `doc`, and
// __text_signature__ (what help() and inspect.signature show) is the
// parameter list of the function's bind() call: def() calls the function
// once, without arguments, while bind() hands that list over instead of
// binding.  So binding is a public function's first step, and a function
// that does not bind through bind() fails its module's import.
using Entry = py::object (*)(py::args, py::kwargs);
using NsEntry = py::object (*)(const py::dict& ns, const py::args&, const py::kwargs&);
void def(py::object& m, const char* name, Entry fn, const char* doc);
void def(py::object& m, const char* name, NsEntry fn, const char* doc);

// A module's entry point.  PYBIND11_MODULE makes it once, in the host
// library (the interpreter version check, the module definition and its
// slots, the exception handling of the import, numpy and what a call would
// otherwise set up on its first use); MVX_MODULE hands it the module's body:
//
//   MVX_MODULE(cxfoo, m) {
//       mvx::def(m, "cxfoo", &cxfoo, kDoc);
//   }
//
// The body runs on the module being imported, numpy's C interface set up.
using ModuleBody = void (*)(py::object&);
PyObject* module_init(ModuleBody body);
#define MVX_MODULE(name, variable) \
    static void mvx_init_##name(::pybind11::object&); \
    PYBIND11_PLUGIN_IMPL(name) { return ::mvx::module_init(&mvx_init_##name); } \
    void mvx_init_##name(::pybind11::object& variable)

}  // namespace mvx
