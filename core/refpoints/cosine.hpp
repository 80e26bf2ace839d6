// The Python-facing steps of the cosine functions (cos_simularity of
// anchorniche; cos_pairmetric and the self-cosine function of anchorguide;
// pairmetric's cosine metrics): the working copy of an argument, its two
// dimensions, the unit rows, the mode that carries Parallel to the native
// routines, and the one body of cos_simularity and cos_pairmetric.
#pragma once

#include "common/matnorm.hpp"
#include "host/host.hpp"

namespace mvx {
namespace cosine {

// Parallel * 1 as a 32-bit int.  Every mode other than 0 and 1 runs the serial
// loop too, giving the result of False (the routines would write nothing).
int mode_of(const py::object& Parallel);

// The working copy: converted to float64 by astype when its dtype is not
// float64, then made C-contiguous.  A matrix of more than two dimensions is
// refused (its buffer would be read only in part); an array's shape is
// checked before anything is copied.
mvx::array working(py::object X, const char* name);

// (rows, cols) = the first two entries of the shape (a 1-D array raises the
// IndexError of reading the second).
struct Dims {
    int rows, cols;
};
Dims dims(const mvx::array& a);

// A new matrix of a's unit rows (norms, when given, receives each row's norm).
mvx::array_t<double> unit_rows(const mvx::array& a, const Dims& d, int mode, mvx::array_t<double>* norms = nullptr);

// numpy.matmul(a, b.T): a large product in blocks of a's rows between polls,
// a's product with its own transpose and one of few rows of a numpy's one
// call (refpoints/matprod.hpp)
mvx::array_t<double> dot_t(const mvx::array_t<double>& a, const mvx::array_t<double>& b);

// cos_simularity (distance false) and cos_pairmetric (true), bound as `name`
// with (A, B, Parallel): numpy's product of the unit rows of the working
// copies of A and B; with distance, 1 - cosine, returned with the norms of
// A's rows as (C, A_norm).
py::object between(const char* name, const py::args& args, const py::kwargs& kw, bool distance);

}  // namespace cosine
}  // namespace mvx
