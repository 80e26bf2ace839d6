// The rate and Half_N arguments of the operators that pair rows: the
// crossover frame (crossover/cxframe.hpp), the real-valued recombinations
// (crossover/recomb.hpp) and the permutation operators (host/permframe.hpp).
#pragma once

#include <algorithm>
#include <climits>
#include <string>

#include "host/host.hpp"

namespace mvx {
namespace cx {

// How Half_N pairs the rows.
struct Pairing {
    bool global = false;      // Half_N an int > 0
    bool first_only = false;  // Half_N True
    long long half_n = 0;     // global mode: requested result rows (LLONG_MAX beyond 64 bits)
};

// The rate as the double handed to the kernels, read once: None is `dflt`;
// any other rate is the real number it stands for (plain_real), and below 0
// or above 1 (compared as Python compares that number, so NaN passes) raises
// `msg`.  NanRate::is_default first reads a rate numpy.isnan finds NaN as
// `dflt` (cxmatch).
enum class NanRate { passes, is_default };
double checked_rate(py::handle rate, double dflt, const char* msg, NanRate nan = NanRate::passes);

// Half_N: None or False pairwise with both children, True the first child
// only, an int > 0 (not a bool) global mode; anything else raises
// "error in <name>: Half_N error. (...)".
Pairing pairing(const char* name, py::handle h);

// Result rows: Half_N clamped to Nind (before any narrowing) in global mode,
// Nind / 2 for the first child only, else Nind.
int clamp_rows(const Pairing& p, int Nind);

}  // namespace cx
}  // namespace mvx
