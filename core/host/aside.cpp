// Out-of-line body of host/aside.hpp.
#include "host/aside.hpp"

#include <pybind11/pybind11.h>

#include <memory>

#include "host/numpyctx.hpp"
#include "host/pycall.hpp"

namespace mvx {

py::object call_aside(py::handle f, const py::tuple& args) {
    // What the thread leaves, read under the interpreter lock once it ended.
    struct Outcome {
        py::object result, error;
    };
    auto outcome = std::make_shared<Outcome>();
    // numpy's error state as the caller has it: a context variable of numpy
    // 2 (the context's copy carries it), a thread's own before (set anew)
    py::dict errstate = mvx::call(numpy().attr("geterr"));
    errstate["call"] = mvx::call(numpy().attr("geterrcall"));
    const py::object fn = py::reinterpret_borrow<py::object>(f);
    const py::object in_state = py::cpp_function([fn, args, errstate]() {
        Entered state(call_with(numpy().attr("errstate"), py::tuple(), errstate), "call_aside");
        return call_with(fn, args, py::handle());
    });
    py::object run = mvx::call(mvx::import("contextvars").attr("copy_context")).attr("run");
    const py::object target = py::cpp_function([outcome, run, in_state]() {
        try {
            outcome->result = call_with(run, mvx::make_tuple(in_state), py::handle());
        } catch (py::error_already_set& e) {
            outcome->error = e.value();
        }
    });
    py::object thread = mvx::call(mvx::import("threading").attr("Thread"), mvx::arg("target") = target,
                                  mvx::arg("daemon") = true);
    mvx::call(thread.attr("start"));
    mvx::call(thread.attr("join"));  // Ctrl-C raises here
    if (outcome->error) {
        PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(outcome->error.ptr())), outcome->error.ptr());
        throw py::error_already_set();
    }
    return outcome->result;
}

py::object call_aside(std::function<py::object()> body) {
    return call_aside(py::cpp_function([body = std::move(body)]() { return body(); }), py::tuple());
}

}  // namespace mvx
