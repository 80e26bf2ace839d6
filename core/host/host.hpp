// The entry header of host/, the Python-facing helpers every module of
// morvex.core shares: a module file includes this one.  Each question has
// its own header:
//
//   host/errors.hpp     the exceptions (raise, fail, raisef)
//   host/numbers.hpp    numbers read from Python objects (plain_number,
//                       plain_real, to_c_int, int_value, compare)
//   host/arguments.hpp  the binder (bind, req, opt) and the checks of ints,
//                       bools and shapes (shape2, pop_shape, own_dims_are)
//   host/pyarrays.hpp   arrays from Python: conversions, numpy's results,
//                       copies the call owns
//   host/module.hpp     a module's entry point and functions (MVX_MODULE,
//                       def), values made once (Once, numpy()), the seed
#pragma once

#include "host/arguments.hpp"
#include "host/errors.hpp"
#include "host/module.hpp"
#include "host/ndarray.hpp"
#include "host/numbers.hpp"
#include "host/pycall.hpp"
#include "host/pyarrays.hpp"
#include "host/stop.hpp"
#include "host/version.hpp"
