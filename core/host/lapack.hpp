// numpy.linalg.det and numpy.linalg.solve of one large float64 matrix,
// answering Ctrl-C.  numpy keeps the interpreter lock through LAPACK, so its
// own call is deaf for as long as the factorisation runs (a second at a few
// thousand rows), and a factorisation cannot be cut into pieces without
// changing its bits.  From `from_order` rows on, the same LAPACK routine
// numpy calls (dgetrf for det, dgesv for solve), found in the library numpy's
// linalg module itself is linked against, runs on a thread of its own
// without the lock (host/aside.hpp) on the matrix laid out as numpy lays it
// (a Fortran-order copy), and numpy's steps around it are repeated:
//   det    sign from the pivots and the factored diagonal, log|det| summed
//          over the diagonal in order, sign * exp(log|det|); 0 when dgetrf
//          finds a zero pivot.  The floating-point flags raised on the way
//          (overflow, underflow, invalid) are reported by numpy's det itself
//          afterwards, as numpy's warning or error under the caller's
//          error state (a det of small matrices raising the same flags); a
//          division by zero, which no small matrix raises, and a NaN
//          determinant (whose sign bit numpy sets its own way) make the
//          call again as numpy's own.
//   solve  dgesv on a Fortran-order copy of b; a zero pivot raises numpy's
//          LinAlgError("Singular matrix"); numpy's solve reports no flag.
// Smaller matrices, and a numpy whose LAPACK is not found under a name of
// known integer width (MKL, Accelerate), get numpy's own call.
#pragma once

#include <cstddef>

#include "host/host.hpp"

namespace mvx {

// the order from which det and solve run aside
constexpr Py_ssize_t kLapackAsideFrom = 256;

// numpy.linalg.det(a) of a C-contiguous float64 square matrix, as a double
double linalg_det(const array_t<double>& a, Py_ssize_t from_order = kLapackAsideFrom);
// numpy.linalg.solve(a, b) of a C-contiguous float64 square matrix and a
// C-contiguous float64 matrix b of as many rows, as a C-contiguous float64
// matrix
array_t<double> linalg_solve(const array_t<double>& a, const array_t<double>& b,
                             Py_ssize_t from_order = kLapackAsideFrom);
// whether numpy's LAPACK was found (the path above is taken)
bool lapack_found();

}  // namespace mvx
