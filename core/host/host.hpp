// The entry header of host/, the Python-facing helpers every module of
// morvex.core shares: a module file includes this one.
//
// Which one: one function per question (a call site in the last column).
// What an array helper returns is one of three: the caller's object itself
// (checked, typed), a view of the call's own (a plain numpy.ndarray over the
// same buffer, made in C, which no Python code can reach: what kernels
// read), or a copy the call owns.
//
//   question                          function                      returns          e.g.
//   --------------------------------  ----------------------------  ---------------  ---------------------------------
//   an argument as a C array (of T)   c_array(arr), c_array<T>(arr) own view or      pertdiff.cpp: c_array<double>(given)
//     the call may read: numpy                                        copy
//     converts, a subclass's astype
//     runs where the element type
//     must change
//   the same for a view the call      c_array<T>(given, view),      own view or      scaling.cpp: c_array<double>(a[0], given)
//     checked (given's own astype)    converted<T>(given, view)       copy
//   the object whose methods are      methods_of(given, c)          caller's object  uniformframe.hpp:
//     asked for what c holds                                          or c             methods_of(FieldDR, c_array(FieldDR))
//   an ndarray as a plain view, no    own_view<A>(o, type, msg),    own view         ranking.cpp: own_view(ObjV, kObjVErr)
//     method of a subclass run        plain_view(o) (any other      own view (or o)  nichegap.cpp: plain_view(given)
//                                       object as it is)
//   an object already known to be an  as_array<A>(o, what)          caller's object  cxframe.cpp: as_array(gid, "GeneID")
//     array, typed (no conversion)                                    (o itself)
//   an argument whose own dimensions  shaped_argument(arr, dims,    caller's object  vecarg.cpp
//     are dims (else `msg`)             type, msg)                    (or asarray's)
//   a population of Nind x Lind       population_argument(obj, s,   caller's object  recomb.cpp:
//     (then read by c_array<T>)         name)                                          c_array<double>(population_argument(..))
//   a per-gene vector argument        per_gene(arg, n, rule),       copy (or own     pertpower.cpp: per_gene(a[3], Lind, kPm)
//     (None, a number or an array)    vec_form(arg, shape, rule)      view held alone)
//   what a numpy function returned,   numpy_result(r, fn, dims or   r itself,        mksimplex.cpp: numpy_result(a, "numpy.empty",
//     to read or to write into          like, Use::any, read, write   checked          {rows, cols}, Use::write, &f64)
//                                       or numpy_write)
//   a copy the call owns:             own_copy(obj)                 copy             sortframe.cpp: own_copy(X)
//     obj.copy(),                     own_copy<T>(arr[, Layout::c]) copy             ranking.cpp: own_copy<double>(ObjV)
//     arr.astype(T),                  own_copy(Returned{r})         copy (r where    anchorguide.cpp:
//     what Python returned                                            held alone)      own_copy(Returned{std::move(given)})
//   whether the call alone holds r    held_alone(r)                                  permframe.cpp: held_alone(rows)
//   the arguments, bound by name      bind, req, opt                                 every module
//   a 2-D shape; a population's       shape2, pop_shape                              recomb.cpp: pop_shape(a[0])
//   an ndarray's own dimensions       data_dims_are(o, shape),                       mkperm.cpp: data_dims_are(FieldDR, shape)
//     against its shape attribute;    c_int_dims(a)                                  nichegap.cpp: c_int_dims(X)
//     each as a C int
//   an ndarray (a subclass too),      is_ndarray(o[, ndim])                          weighframe.cpp: is_ndarray(ObjV, 2)
//     of ndim dimensions
//   exactly numpy.ndarray             is_plain_ndarray(o)                            pertperm.cpp: is_plain_ndarray(owner)
//   a Python int (bools count);       is_int, is_int_not_bool,                       selframe.cpp: is_int(Nsel)
//     not a bool; a bool;             is_bool, is_positive_int                       pertflat.cpp: is_bool(Alpha)
//     an int above 0
//   Parallel: None, True or False     parallel_flag(o, msg)                          recomb.cpp: parallel_flag(a[4], msg)
//   the value a number holds          plain_number(o)                                weighframe.cpp: plain_number(given)
//   the one real a rate stands for    plain_real(o)                                  pairing.cpp: plain_real(rate)
//   int(o), an exact Python int       exact_int(o)                                   mksimplex.cpp: exact_int(Dim)
//   an int as a kernel takes it       to_c_int, int_within                           pertperm.cpp: int_within(a[4], 1, ...)
//   an int's own value, saturated     int_value(o)                                   selframe.cpp: int_value(Nsel)
//     to long long
//   a mode an int selects (==)        int_equals(o, v)                               cxmatch.cpp: int_equals(Method, 1)
//   a number's int as a kernel        to_c_int_number(o)                             anchorniche.cpp: to_c_int_number(a[2])
//     takes it through its __int__
//   the call's seed                   rand_delta()                                   every seeded module
//   a value made once                 Once<T>, numpy()                               numbers.cpp: generic.get(...)
//
// Each question has its own header; this one includes them all:
//
//   host/errors.hpp     the exceptions (raise, fail, raisef, owned)
//   host/numbers.hpp    numbers read from Python objects (compare,
//                       plain_number, plain_real, exact_int, to_c_int,
//                       int_value, int_within, int_equals, to_c_int_number)
//   host/arguments.hpp  the binder (bind, req, opt) and the checks of ints,
//                       bools and shapes (shape2, pop_shape, data_dims_are)
//   host/pyarrays.hpp   arrays from Python: c_array, converted, methods_of,
//                       numpy_result, own_copy, plain_view, the polled
//                       copies and row reads
//   host/module.hpp     a module's entry point and functions (MVX_MODULE,
//                       def), the seed
//   host/once.hpp       values made once (Once, numpy())
//   host/ndarray.hpp    numpy arrays (array, array_t<T>, dtype), the ndarray
//                       test (is_ndarray) and views (own_view, as_array)
//   host/pycall.hpp     calling Python (call, arg, make_tuple, cast, import)
//   host/stop.hpp       Ctrl-C (interpreter_stop, poll_interpreter)
//   host/version.hpp    the last line of every help text (MVX_DOC_VERSION)
//
// Per-gene vectors (host/vecarg.hpp: per_gene, vec_form, shaped_argument)
// and populations (host/realpop.hpp: population_argument) have headers a
// module includes beside this one.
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
