// Out-of-line body of host/aside.hpp.
#include "host/aside.hpp"

#include <pybind11/pybind11.h>

#include <memory>

#include "host/pycall.hpp"

namespace mvx {

py::object call_aside(py::handle f, const py::tuple& args) {
    // What the thread leaves, read under the interpreter lock once it ended.
    struct Outcome {
        py::object result, error;
    };
    auto outcome = std::make_shared<Outcome>();
    py::tuple call(args.size() + 1);  // context.run(f, *args)
    call[0] = f;
    for (size_t i = 0; i < args.size(); ++i) call[i + 1] = args[i];
    py::object run = mvx::call(mvx::import("contextvars").attr("copy_context")).attr("run");
    py::cpp_function target([outcome, run, call]() {
        try {
            outcome->result = call_with(run, call, py::handle());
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
