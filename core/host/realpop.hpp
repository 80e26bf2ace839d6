// The population argument of the operators that take a population matrix:
// the crossover frame, the recombinations (mixray, mixmid, mixgauss,
// mixsimbin), the permutation frame (cxmatch, cxorder, pertperm), the
// real-valued and bit mutations and the segment moves: its shape, its view
// and its form as the kernels read it (float64, or int32 genes).
//
// Its shape is read by pop_shape (host/host.hpp): a 1-D or 3-D array is
// refused by the unpacking before anything reads its entries.
//
// population_argument(obj, s, name): obj as an array with nothing copied, once
// its own dimensions are shown to be exactly Nind x Lind (shaped_argument), so
// that neither a conversion nor a kernel reads beyond it whatever the
// object's shape attribute said; ValueError "error in <name>: OldChrom must
// be a 2-D Numpy ndarray." otherwise.
// as_it_is(obj, shape, name): obj, once an ndarray's own dimensions are shown
// to be the shape its attribute gave (the operators that hand a population of
// one row or one gene back as it is, or its copy).
// The kernels read that view as c_array<T> gives it (host/pyarrays.hpp):
// c_array<double>(population_argument(obj, s, name)), or int32 genes.
#pragma once

#include <string>

#include "host/host.hpp"
#include "host/vecarg.hpp"

namespace mvx {

inline std::string population_msg(const char* name) {
    return std::string("error in ") + name + ": OldChrom must be a 2-D Numpy ndarray.";
}

inline mvx::array population_argument(py::handle obj, const PopShape& s, const char* name) {
    return shaped_argument(obj, {s.Nind, s.Lind}, PyExc_ValueError, population_msg(name));
}

// The population handed back as it is (a row or a gene too few for the
// operator), as its shape attribute decides: an ndarray whose own dimensions
// are not that shape is refused first, with population_argument's ValueError.
inline py::object as_it_is(py::object obj, py::handle shape, const char* name) {
    if (!data_dims_are(obj, shape)) raise(PyExc_ValueError, population_msg(name));
    return obj;
}
inline py::object as_it_is(py::object obj, const PopShape& s, const char* name) {
    return as_it_is(std::move(obj), mvx::make_tuple(s.Nind, s.Lind), name);
}

}  // namespace mvx
