// The Python-facing steps the permutation operators share (cxmatch, cxorder,
// pertperm): the population's shape, its int32 form, the permutation check
// and, for the two crossovers, the value range from the population itself
// and the pairing argument Half_N.
#pragma once

#include <climits>
#include <string>

#include "common/permcheck.hpp"
#include "host/host.hpp"

namespace mvx {
namespace permhost {

inline std::string message(const char* name, const char* text) {
    return std::string("error in ") + name + ": " + text;
}

// (Nind, Lind) from the population's shape; a population that is not 2-D
// raises the unpacking ValueError.
inline std::pair<int, int> dims(const py::object& chrom) {
    Shape2 s = shape2(chrom);
    return {to_c_int(s.rows), to_c_int(s.cols)};
}

// The population made C-contiguous and int32 (the caller's own object when it
// already is).
inline py::array_t<int32_t> as_int32(py::object chrom) {
    py::object c = c_contiguous(chrom);
    auto a = py::reinterpret_borrow<py::array>(c);
    if (!a.dtype().equal(py::dtype::of<int32_t>())) return py::array_t<int32_t>(c.attr("astype")(py::dtype::of<int32_t>()));
    return py::reinterpret_borrow<py::array_t<int32_t>>(c);
}

// The permutation check; raises "<name>: Chromosome error." when a row repeats a value.
inline void check(const char* name, const py::array_t<int32_t>& chrom, int Nind, int Lind, int Lb, int Ub,
                  bool parallel) {
    if (!_check_permutation(chrom.data(), Nind, Lind, Lb, Ub, parallel))
        fail(message(name, "Chromosome error. (染色体不满足排列编码规则。)").c_str());
}

// int(numpy.min(chrom)) or int(numpy.max(chrom)) of the population as passed,
// as a 32-bit int (NaN: ValueError, infinities and values beyond int32:
// OverflowError).
inline int extreme(const py::object& chrom, const char* fn) {
    return to_c_int(exact_int(numpy().attr(fn)(chrom)));
}

// Half_N: None or a bool pairs the halves (True: first child only); a Python
// int above 0 asks for that many rows of global mode; anything else raises.
struct Pairing {
    bool global = false;
    bool first_only = false;
    long long rows = 0;  // global mode
};
inline Pairing pairing(const char* name, py::handle h) {
    Pairing p;
    if (h.is_none()) return p;
    if (is_bool(h)) {
        p.first_only = h.ptr() == Py_True;
        return p;
    }
    if (!is_int_not_bool(h) || !compare(h, 0, Py_GT))
        fail(message(name, "Half_N error. (传入参数Half_N有误，详见API文档。)").c_str());
    int overflow = 0;
    p.global = true;
    p.rows = PyLong_AsLongLongAndOverflow(h.ptr(), &overflow);
    if (overflow != 0) p.rows = LLONG_MAX;
    return p;
}

}  // namespace permhost
}  // namespace mvx
