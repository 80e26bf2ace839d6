// The rate and Half_N arguments of the operators that pair rows: the
// crossover frame (crossover/cxframe.hpp), the real-valued recombinations
// (crossover/recomb.hpp) and the permutation operators (host/permframe.hpp).
#pragma once

#include <algorithm>
#include <climits>
#include <string>

#include "host/host.hpp"

namespace mvx {
namespace cx {

// How Half_N pairs the rows.
struct Pairing {
    bool global = false;      // Half_N an int > 0
    bool first_only = false;  // Half_N True
    long long half_n = 0;     // global mode: requested result rows (LLONG_MAX beyond 64 bits)
};

// The rate: None is `dflt`; below 0 or above 1 (compared as Python does, so
// NaN passes) raises `msg`.
inline py::object checked_rate(py::object rate, double dflt, const char* msg) {
    if (rate.is_none()) rate = py::float_(dflt);
    if (compare(rate, 0, Py_LT) || compare(rate, 1, Py_GT)) fail(msg);
    return rate;
}

// A checked rate as the double handed to the kernels.
inline double rate_value(const py::object& rate) {
    const double pc = PyFloat_AsDouble(rate.ptr());
    if (pc == -1.0 && PyErr_Occurred()) throw py::error_already_set();
    return pc;
}

// Half_N: None or False pairwise with both children, True the first child
// only, an int > 0 (not a bool) global mode; anything else raises
// "error in <name>: Half_N error. (...)".
inline Pairing pairing(const char* name, py::handle h) {
    Pairing p;
    if (h.is_none()) return p;
    if (is_bool(h)) {
        p.first_only = h.ptr() == Py_True;
        return p;
    }
    if (!is_int_not_bool(h) || !compare(h, 0, Py_GT))
        fail((std::string("error in ") + name + ": Half_N error. (传入参数Half_N有误，详见API文档。)").c_str());
    int overflow = 0;
    p.global = true;
    p.half_n = PyLong_AsLongLongAndOverflow(h.ptr(), &overflow);
    if (overflow != 0) p.half_n = LLONG_MAX;
    return p;
}

// Result rows: Half_N clamped to Nind (before any narrowing) in global mode,
// Nind / 2 for the first child only, else Nind.
inline int clamp_rows(const Pairing& p, int Nind) {
    if (p.global) return static_cast<int>(std::min<long long>(p.half_n, Nind));
    return p.first_only ? Nind / 2 : Nind;
}

}  // namespace cx
}  // namespace mvx
