// The entry header of host/, the Python-facing helpers every module of
// morvex.core shares: a module file includes this one.
//
// Which one: one function per question (a call site in the last column).
//
//   question                          function                      e.g.
//   --------------------------------  ----------------------------  ------------------------------------------
//   an argument as a C array (of T)   c_array(arr), c_array<T>(arr) pertdiff.cpp: c_array<double>(given)
//     the call may read: numpy
//     converts, a subclass's astype
//     runs where the element type
//     must change
//   an argument as the plain ndarray  base_array(o)                 anchorguide.cpp: base_array(given)
//     of its buffer, no method run
//   what a numpy function returned,   numpy_result(r, fn, dims or   mksimplex.cpp: numpy_result(a, "numpy.empty",
//     to read or to write into          like, Use::any, read, write   {rows, cols}, Use::write, &f64)
//                                       or numpy_write)
//   a copy the call owns:             own_copy(obj)                 sortframe.cpp: own_copy(X)
//     obj.copy(),                     own_copy<T>(arr[, Layout::c]) ranking.cpp: own_copy<double>(obj)
//     arr.astype(T),                  own_copy(Returned{r})         anchorguide.cpp:
//     what Python returned                                            own_copy(Returned{std::move(given)})
//   whether the call alone holds r    held_alone(r)                 permframe.cpp: held_alone(rows)
//   the arguments, bound by name      bind, req, opt                every module
//   a 2-D shape; a population's       shape2, pop_shape             recomb.cpp: pop_shape(a[0])
//   an ndarray's own dimensions       own_dims_are(o, shape),       mkperm.cpp: own_dims_are(FieldDR, shape)
//     against its shape attribute;    c_int_dims(a)                 nichegap.cpp: c_int_dims(X)
//     each as a C int
//   an ndarray (a subclass too),      is_ndarray(o[, ndim])         weighframe.cpp: is_ndarray(ObjV, 2)
//     of ndim dimensions
//   exactly numpy.ndarray             is_plain_ndarray(o)           pertperm.cpp: is_plain_ndarray(chrom)
//   an object viewed as an array      array_view<A>(o, msg),        cxframe.cpp: array_view_of(gid, "GeneID")
//     (no conversion)                 array_view_of<A>(o, what)
//   a Python int (bools count);       is_int, is_int_not_bool,      selframe.cpp: is_int(Nsel)
//     not a bool; a bool;             is_bool, is_positive_int      pertflat.cpp: is_bool(Alpha)
//     an int above 0
//   Parallel: None, True or False     parallel_flag(o, msg)         recomb.cpp: parallel_flag(a[4], msg)
//   the value a number holds          plain_number(o)               weighframe.cpp: plain_number(given)
//   the one real a rate stands for    plain_real(o)                 pairing.cpp: plain_real(rate)
//   int(o), an exact Python int       exact_int(o)                  mksimplex.cpp: exact_int(Dim)
//   an int as a kernel takes it       to_c_int, int_within          pertperm.cpp: int_within(a[4], 1, ...)
//   an int's own value, saturated     int_value(o)                  selframe.cpp: int_value(Nsel)
//     to long long
//   a mode an int selects (==)        int_equals(o, v)              cxmatch.cpp: int_equals(Method, 1)
//   a number's int as a kernel        to_c_int_number(o)            anchorniche.cpp: to_c_int_number(a[2])
//     takes it through its __int__
//   the call's seed                   rand_delta()                  every seeded module
//   a value made once                 Once<T>, numpy()              numbers.cpp: generic.get(...)
//
// Each question has its own header:
//
//   host/errors.hpp     the exceptions (raise, fail, raisef, owned)
//   host/numbers.hpp    numbers read from Python objects (compare,
//                       plain_number, plain_real, exact_int, to_c_int,
//                       int_value, int_within, int_equals, to_c_int_number)
//   host/arguments.hpp  the binder (bind, req, opt) and the checks of ints,
//                       bools and shapes (shape2, pop_shape, own_dims_are)
//   host/pyarrays.hpp   arrays from Python: c_array, numpy_result, own_copy,
//                       base_array, the polled copies and row reads
//   host/module.hpp     a module's entry point and functions (MVX_MODULE,
//                       def), the seed
//   host/once.hpp       values made once (Once, numpy())
//   host/ndarray.hpp    numpy arrays (array, array_t<T>, dtype), the ndarray
//                       test (is_ndarray) and views (array_view_of)
#pragma once

#include "host/arguments.hpp"
#include "host/errors.hpp"
#include "host/module.hpp"
#include "host/ndarray.hpp"
#include "host/numbers.hpp"
#include "host/once.hpp"
#include "host/pycall.hpp"
#include "host/pyarrays.hpp"
#include "host/stop.hpp"
#include "host/version.hpp"
