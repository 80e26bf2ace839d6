// The Python-facing steps the permutation operators share (cxmatch, cxorder,
// pertperm): the population's shape, its int32 form, its extremes, the
// permutation check and, for the two crossovers, the value range from the
// population itself (Half_N is the crossover frame's cx::pairing).
#pragma once

#include <string>

#include "common/permcheck.hpp"
#include "host/host.hpp"
#include "host/pairing.hpp"
#include "host/realpop.hpp"

namespace mvx {
namespace permhost {

std::string message(const char* name, const char* text);

// The population made C-contiguous and int32 (the caller's own object when it
// already is); population_view has checked its dimensions.
mvx::array_t<int32_t> as_int32(py::object chrom);

// The permutation check; raises "<name>: Chromosome error." when a row repeats
// a value, or holds one outside Lb..Ub.  `exact`: Lb..Ub come from numpy's
// min and max of a plain ndarray, so every value lies within; another object
// may misreport its extremes, and its values are checked against them first.
void check(const char* name, const mvx::array_t<int32_t>& chrom, int Nind, int Lind, int Lb, int Ub, bool parallel,
           bool exact);

// numpy.min(chrom) and numpy.max(chrom) of the population as passed.  A
// plain 2-D ndarray of bools, integers, float32 or float64 holding values is
// read in place, without a copy, in one polled pass (perm::extremes), and
// both are made scalars of its type; any other object is left to numpy, each
// extreme taken when asked for.
class Extremes {
public:
    explicit Extremes(const py::object& chrom);
    py::object min() const;
    py::object max() const;

private:
    py::object chrom_, min_, max_;
};

// The crossovers' population: shape, extremes Lb and Ub of the population as
// passed, its C-contiguous int32 form, checked to repeat no value in a row.
struct Population {
    mvx::array_t<int32_t> chrom;
    int Nind, Lind, Lb, Ub;
};
Population population(const char* name, const py::object& OldChrom, bool parallel);

// Too small to cross: fewer than two rows, or fewer than two genes when both
// children of every pair are asked for.
bool too_small(const Population& pop, const cx::Pairing& p);

// The result, `rows` x Lind int32, uninitialised.
mvx::array_t<int32_t> result(const Population& pop, const cx::Pairing& p);

}  // namespace permhost
}  // namespace mvx
