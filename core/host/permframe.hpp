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
// dimensions).  numpy's own copy always gives one; a subclass's copy() may
// hand back anything: ValueError "error in <name>: OldChrom must be a 2-D
// Numpy ndarray." for other dimensions.
mvx::array_t<int32_t> int32_rows(const char* name, const py::object& converted, int Nind, int Lind);

// The permutation check, on the int32 values the kernels index with, of
// rows the call holds alone; raises "<name>: Chromosome error." when a row
// repeats a value, or holds one outside Lb..Ub.
void check(const char* name, const mvx::array_t<int32_t>& chrom, int Nind, int Lind, int Lb, int Ub, bool parallel);

// numpy.min(chrom) and numpy.max(chrom) of the population as passed, an
// ndarray subclass as the plain ndarray of its buffer (plain_view: its own
// min and max are not asked, so it gives what the plain array of its values
// gives).  A 2-D ndarray of bools, integers, float32 or float64 holding
// values is read in place, without a copy, in one polled pass
// (perm::extremes), and both are made scalars of its type; any other object
// is left to numpy, each extreme taken when asked for.
class Extremes {
public:
    explicit Extremes(const py::object& chrom);
    py::object min() const;
    py::object max() const;
    // Whether the extremes bound the population's int32 values exactly: they
    // were read here, in C, from a plain array of integers, bools or floats,
    // whose conversion to int32 by numpy keeps every value between them
    // (integers within int32 unchanged, floats truncated toward zero, which
    // keeps their order), and which compare with int bounds exactly (floats
    // as Python floats).  Not so for what numpy judges in another
    // arithmetic: text ordered as text, objects whose comparisons may lie,
    // float16 (left to numpy here).
    bool exact() const { return exact_; }
    // Whether they are those of `chrom`.
    bool of(py::handle chrom) const;
    // The array they were read from: a view of the population with fields of
    // the call's own (plain_view), taken before anything polled.
    const py::object& read() const { return chrom_; }

private:
    py::object given_, chrom_, min_, max_;
    bool exact_ = false;
};

// The population made C-contiguous and int32 (the caller's own object when it
// already is); population_argument has checked its dimensions.  A plain ndarray
// of another element type, not laid out for reading in place (strided,
// unaligned), whose extremes `extremes` read in C (Extremes::exact), once
// they are shown to lie within int32, is converted here in one polled pass,
// as numpy's ascontiguousarray and astype would make it in two unpolled
// ones; any other goes through numpy (one pass: its contiguous copy or its
// astype, checked by mvx::own_copy).
// `*made` (when given) tells who can reach the result: `Made::here`, made
// here in C from the values the extremes were read from; `Made::alone`, an
// array the call holds alone (held_alone: a new array of numpy's, whose
// values numpy made); `Made::shared`, any other
// (the caller's own array, what a subclass's astype returned).
enum class Made { shared, alone, here };
mvx::array_t<int32_t> as_int32(const char* name, py::object chrom, int Nind, int Lind, const Extremes& extremes,
                               Made* made = nullptr);

// A copy of the Nind x Lind int32 rows, made between polls and checked as
// check() does, there: Python code runs at every poll (a signal handler) and
// between the check and a kernel (a lying comparison, a replaced numpy
// function, the seed draw) and could change the caller's values, with which
// the check and the kernels index.
mvx::array_t<int32_t> checked_copy(const char* name, const mvx::array_t<int32_t>& rows, int Nind, int Lind, int Lb,
                                   int Ub, bool parallel);

// The crossovers' population: shape, extremes Lb and Ub of the population as
// passed, its C-contiguous int32 form `chrom` (a view of the caller's own
// array when it is one: `converted`), and the rows the kernel indexes with: chrom itself where the call
// holds it alone (as_int32's Made::here and Made::alone), else (rows Python
// code could reach) its checked_copy; checked to hold values of Lb..Ub alone
// and to repeat none in a row.
struct Population {
    mvx::array_t<int32_t> chrom, rows;
    int Nind, Lind, Lb, Ub;
    // chrom as the caller is handed it back: the caller's own array where
    // chrom reads its buffer through a view of the call's own, else chrom
    py::object converted;
};
Population population(const char* name, const py::object& OldChrom, bool parallel);

// Too small to cross: fewer than two rows, or fewer than two genes when both
// children of every pair are asked for.
bool too_small(const Population& pop, const cx::Pairing& p);

// The result, `rows` x Lind int32, uninitialised.
mvx::array_t<int32_t> result(const Population& pop, const cx::Pairing& p);

}  // namespace permhost
}  // namespace mvx
