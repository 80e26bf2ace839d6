// Out-of-line bodies of host/pairing.hpp.
#include "host/pairing.hpp"

namespace mvx {
namespace cx {

py::object checked_rate(py::object rate, double dflt, const char* msg) {
    // the rate it holds: its comparisons are not asked
    rate = rate.is_none() ? py::object(py::float_(dflt)) : plain_number(rate);
    if (compare(rate, 0, Py_LT) || compare(rate, 1, Py_GT)) fail(msg);
    return rate;
}

double rate_value(const py::object& rate) {
    const double pc = PyFloat_AsDouble(rate.ptr());
    if (pc == -1.0 && PyErr_Occurred()) throw py::error_already_set();
    return pc;
}

Pairing pairing(const char* name, py::handle h) {
    Pairing p;
    if (h.is_none()) return p;
    if (is_bool(h)) {
        p.first_only = h.ptr() == Py_True;
        return p;
    }
    const auto half_n_error = [name] {
        fail((std::string("error in ") + name + ": Half_N error. (传入参数Half_N有误，详见API文档。)").c_str());
    };
    if (!is_int_not_bool(h) || !compare(h, 0, Py_GT)) half_n_error();
    p.global = true;
    p.half_n = int_value(h);  // the count of result rows as C reads it
    if (p.half_n < 1) half_n_error();
    return p;
}

int clamp_rows(const Pairing& p, int Nind) {
    if (p.global) return static_cast<int>(std::min<long long>(p.half_n, Nind));
    return p.first_only ? Nind / 2 : Nind;
}

}  // namespace cx
}  // namespace mvx
