// The population argument of the real-valued operators (the recombination
// operators mixray, mixmid, mixgauss, mixsimbin): its shape and its float64
// form.
//
// Its shape is read by pop_shape (host/host.hpp): a 1-D or 3-D array is
// refused by the unpacking before anything reads its entries.
//
// f64_population(obj, Nind, Lind, name): obj as a C-contiguous, aligned
// float64 array (contiguous_as: in place when it already is one), checked
// once more to hold exactly Nind x Lind elements, so that a kernel never
// reads beyond it whatever the object's shape attribute said; ValueError
// "error in <name>: OldChrom must be a 2-D Numpy ndarray." otherwise.
// population_as<T> is the same for another element type (int32 genes).
#pragma once

#include <string>

#include "host/host.hpp"
#include "host/vecarg.hpp"

namespace mvx {

template <typename T>
inline mvx::array_t<T> population_as(py::handle obj, const PopShape& s, const char* name) {
    mvx::array_t<T> a = contiguous_as<T>(obj);
    if (a.ndim() != 2 || a.shape(0) != s.Nind || a.shape(1) != s.Lind)
        raise(PyExc_ValueError, std::string("error in ") + name + ": OldChrom must be a 2-D Numpy ndarray.");
    return a;
}

inline mvx::array_t<double> f64_population(py::handle obj, const PopShape& s, const char* name) {
    return population_as<double>(obj, s, name);
}

}  // namespace mvx
