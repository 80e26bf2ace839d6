// The Python-facing parts that the operators on real-and-integer ("RI")
// chromosomes share: clampback, the real-valued mutations (pertdiff,
// pertnormal, pertbreed, pertflat, pertpower) and the "RI" path of the
// segment mutations.  Their kernels take the columns from FieldCopy and do
// the widening, guard, repair and rounding with mutation/kernels/fixvalue.hpp.
//
//   fix_type(FixType, msg)           None is 1; a Python int 1..4 (True is 1)
//                                    is itself; anything else (floats, numpy
//                                    integer scalars, 0, 5) raises msg.
//   field_shape(FieldDR, Lind, rows_msg, cols_msg)
//                                    `mF, nF = FieldDR.shape` (ValueError of
//                                    the unpacking when not 2-D), then mF != 3
//                                    raises rows_msg, nF != Lind cols_msg.
//   field_rows(FieldDR, Lind, name)  fresh copies of its rows: lbs and ubs as
//                                    float64, varTypes as int32 (numpy's
//                                    casts: 0.5 becomes 0, 1.7 becomes 1);
//                                    ValueError when a row does not hold Lind
//                                    values whatever the shape claimed.
//   ri_result(NewChrom, varTypes, name)
//                                    the result type rule: float64 when some
//                                    varTypes entry is 0, else int32 by the
//                                    guarded conversion int32_result (also
//                                    when there is no column), so a NaN or
//                                    infinite gene raises ValueError instead
//                                    of an undefined cast (`type` and `what`
//                                    as int32_result takes them: the
//                                    decoders' RuntimeError on a "decoded
//                                    value").
//
// The mutations' help-text passages on these arguments are in
// mutation/ridoc.hpp.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/host.hpp"

namespace mvx {

int fix_type(py::handle o, const char* msg);

void field_shape(py::handle FieldDR, int Lind, const char* rows_msg, const char* cols_msg);

struct FieldCopy {
    std::vector<double> lbs, ubs;
    std::vector<int32_t> varTypes;
};

FieldCopy field_rows(py::handle FieldDR, size_t Lind, const char* name);

py::object ri_result(mvx::array_t<double> NewChrom, const std::vector<int32_t>& varTypes, const char* name,
                     PyObject* type = PyExc_ValueError, const char* what = "result value");

}  // namespace mvx
