// The per-gene mutation probability `Pm` of the gene-wise mutations
// (pertnormal, pertbreed, pertflat, pertpower, pertbits): None is 1/Lind for
// every gene, a Python float or int in [0, 1] is every gene's, a 1-D array
// of Lind values in [0, 1] is one per gene.  NaN passes every range test.
//
//   static const mvx::VecRule<double> kPm = MVX_PM_RULE("pertflat");
//   py::array_t<double> pm = mvx::per_gene(Pm, Lind, kPm);
//
// The rule's messages are the module's own, its name spliced into the
// texts; None with Lind 0 raises ZeroDivisionError "float division", as
// 1.0 / Lind does in Python.
#pragma once

#include "host/host.hpp"
#include "host/vecarg.hpp"
#include "mutation/kernels/fixvalue.hpp"

namespace mvx {

// 1.0 / n, as Python's true division of a float by an int.
inline double one_per_gene(Py_ssize_t n) {
    if (n == 0) raise(PyExc_ZeroDivisionError, "float division");
    return 1.0 / static_cast<double>(n);
}

}  // namespace mvx

#define MVX_PM_RULE(name)                                                                                         \
    mvx::VecRule<double> {                                                                                        \
        "error in " name ": Pm must be in [0, 1]. (变异概率Pm必须在[0, 1]之间。)",                              \
            "error in " name                                                                                      \
            ": Pm must be a vector if Pm is an Numpy ndarray. (当Pm是Numpy ndarray类型时，Pm必须是一个一维数组。)", \
            "error in " name                                                                                      \
            ": Pm must be a vector which length is equal the length of chromosome. "                              \
            "(当Pm是Numpy ndarray一维数组时，长度必须等于染色体长度。)",                                          \
            "error in " name ": Every element in Pm must be in [0, 1] if Pm is an array. (各变异概率Pm必须在[0, 1]之间。)", \
            "error in " name                                                                                      \
            ": The type of Pm must be int, float or Numpy ndarray. (变异概率Pm必须是float, int或者Numpy ndarray类型。)", \
            mvx::scalar_outside_unit, mvx::pert::_checkP, mvx::one_per_gene                                       \
    }
