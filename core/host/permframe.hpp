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

// `converted` as the kernels index it: a C-contiguous, aligned Nind x Lind
// int32 array (numpy's conversion of it when it is another array of those
// dimensions).  numpy's own astype and copy always give one; another
// object's may hand back anything: ValueError "error in <name>: OldChrom must
// be a 2-D Numpy ndarray." for other dimensions.
mvx::array_t<int32_t> int32_rows(const char* name, const py::object& converted, int Nind, int Lind);

// The population made C-contiguous and int32 (the caller's own object when it
// already is), as int32_rows; population_view has checked its dimensions.
mvx::array_t<int32_t> as_int32(const char* name, py::object chrom, int Nind, int Lind);

// The permutation check; raises "<name>: Chromosome error." when a row repeats
// a value, or holds one outside Lb..Ub.  Every value is tested against Lb..Ub
// in int32, as the position maps index with it, unless `exact`: the
// extremes the range was checked with were read from this very buffer
// (Extremes::cover).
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
    // Whether the extremes were read here from `chrom` itself, so that they
    // bound its values exactly: an int32 population used unconverted.  Any
    // other (a conversion, a float or object element type, numpy's min of
    // strings, a subclass's min) may disagree with its int32 values.
    bool cover(const mvx::array& chrom) const;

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
