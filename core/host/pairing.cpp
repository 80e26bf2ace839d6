// Out-of-line bodies of host/pairing.hpp.
#include "host/pairing.hpp"

namespace mvx {
namespace cx {

double checked_rate(py::handle rate, double dflt, const char* msg, NanRate nan) {
    if (rate.is_none()) return dflt;
    // the number it stands for: its own comparisons are not asked
    const PlainReal r = plain_real(rate);
    if (nan == NanRate::is_default && py::bool_(mvx::call(numpy().attr("isnan"), r.value))) return dflt;
    if (compare(r.value, 0, Py_LT) || compare(r.value, 1, Py_GT)) fail(msg);
    return r.real();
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
