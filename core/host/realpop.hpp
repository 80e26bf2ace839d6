// The population argument of the operators that take a population matrix:
// the crossover frame, the recombinations (mixray, mixmid, mixgauss,
// mixsimbin), the permutation frame (cxmatch, cxorder, pertperm), the
// real-valued and bit mutations and the segment moves: its shape, its view
// and its form as the kernels read it (float64, or int32 genes).
//
// Its shape is read by pop_shape (host/host.hpp): a 1-D or 3-D array is
// refused by the unpacking before anything reads its entries.
//
// population_view(obj, s, name): obj as an array with nothing copied, once
// its own dimensions are shown to be exactly Nind x Lind (shaped_view), so
// that neither a conversion nor a kernel reads beyond it whatever the
// object's shape attribute said; ValueError "error in <name>: OldChrom must
// be a 2-D Numpy ndarray." otherwise.
// f64_population(obj, s, name): that view as a C-contiguous, aligned float64
// array (contiguous_as: in place when it already is one); population_as<T>
// is the same for another element type (int32 genes).
#pragma once

#include <string>

#include "host/host.hpp"
#include "host/vecarg.hpp"

namespace mvx {

inline mvx::array population_view(py::handle obj, const PopShape& s, const char* name) {
    return shaped_view(obj, {s.Nind, s.Lind}, PyExc_ValueError,
                       std::string("error in ") + name + ": OldChrom must be a 2-D Numpy ndarray.");
}

template <typename T>
inline mvx::array_t<T> population_as(py::handle obj, const PopShape& s, const char* name) {
    return contiguous_as<T>(population_view(obj, s, name));
}

inline mvx::array_t<double> f64_population(py::handle obj, const PopShape& s, const char* name) {
    return population_as<double>(obj, s, name);
}

}  // namespace mvx
