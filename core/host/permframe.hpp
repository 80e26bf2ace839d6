// The Python-facing steps the permutation operators share (cxmatch, cxorder,
// pertperm): the population's shape, its int32 form, the permutation check
// and, for the two crossovers, the value range from the population itself
// (Half_N is the crossover frame's cx::pairing).
#pragma once

#include <string>

#include "common/permcheck.hpp"
#include "host/host.hpp"
#include "host/pairing.hpp"

namespace mvx {
namespace permhost {

inline std::string message(const char* name, const char* text) {
    return std::string("error in ") + name + ": " + text;
}

// The population made C-contiguous and int32 (the caller's own object when it
// already is).
inline py::array_t<int32_t> as_int32(py::object chrom) {
    py::object c = c_contiguous(chrom);
    auto a = py::reinterpret_borrow<py::array>(c);
    if (!has_dtype<int32_t>(a)) return py::array_t<int32_t>(c.attr("astype")(py::dtype::of<int32_t>()));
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

// The crossovers' population: shape, extremes Lb and Ub of the population as
// passed, its C-contiguous int32 form, checked to repeat no value in a row.
struct Population {
    py::array_t<int32_t> chrom;
    int Nind, Lind, Lb, Ub;
};
inline Population population(const char* name, const py::object& OldChrom, bool parallel) {
    const auto [Nind, Lind] = pop_shape(OldChrom);
    const int Lb = extreme(OldChrom, "min");
    const int Ub = extreme(OldChrom, "max");
    Population pop{as_int32(OldChrom), Nind, Lind, Lb, Ub};
    check(name, pop.chrom, Nind, Lind, Lb, Ub, parallel);
    return pop;
}

// Too small to cross: fewer than two rows, or fewer than two genes when both
// children of every pair are asked for.
inline bool too_small(const Population& pop, const cx::Pairing& p) {
    return pop.Nind < 2 || (pop.Lind < 2 && !p.global && !p.first_only);
}

// The result, `rows` x Lind int32, uninitialised.
inline py::array_t<int32_t> result(const Population& pop, const cx::Pairing& p) {
    return empty<int32_t>(cx::clamp_rows(p, pop.Nind), pop.Lind);
}

}  // namespace permhost
}  // namespace mvx
