// Out-of-line bodies of host/permframe.hpp.
#include "host/permframe.hpp"

namespace mvx {
namespace permhost {

std::string message(const char* name, const char* text) { return std::string("error in ") + name + ": " + text; }

mvx::array_t<int32_t> as_int32(py::object chrom) {
    py::object c = c_contiguous(chrom);
    auto a = array_view_of(c, "numpy.ascontiguousarray's result");
    if (!has_dtype<int32_t>(a)) return mvx::array_t<int32_t>(mvx::call(c.attr("astype"), mvx::dtype::of<int32_t>()));
    return py::reinterpret_borrow<mvx::array_t<int32_t>>(c);
}

void check(const char* name, const mvx::array_t<int32_t>& chrom, int Nind, int Lind, int Lb, int Ub, bool parallel,
           bool exact) {
    const size_t n = static_cast<size_t>(Nind) * static_cast<size_t>(Lind);
    if ((!exact && !perm::values_within(chrom.data(), n, Lb, Ub)) ||
        !_check_permutation(chrom.data(), Nind, Lind, Lb, Ub, parallel))
        fail(message(name, "Chromosome error. (染色体不满足排列编码规则。)").c_str());
}

int extreme(const py::object& chrom, const char* fn) { return to_c_int(exact_int(mvx::call(numpy().attr(fn), chrom))); }

Population population(const char* name, const py::object& OldChrom, bool parallel) {
    const auto [Nind, Lind] = pop_shape(OldChrom);
    const mvx::array view = population_view(OldChrom, PopShape{Nind, Lind}, name);
    const int Lb = extreme(OldChrom, "min");
    const int Ub = extreme(OldChrom, "max");
    Population pop{as_int32(view), Nind, Lind, Lb, Ub};
    check(name, pop.chrom, Nind, Lind, Lb, Ub, parallel, is_plain_ndarray(OldChrom));
    return pop;
}

bool too_small(const Population& pop, const cx::Pairing& p) {
    return pop.Nind < 2 || (pop.Lind < 2 && !p.global && !p.first_only);
}

mvx::array_t<int32_t> result(const Population& pop, const cx::Pairing& p) {
    return empty<int32_t>(cx::clamp_rows(p, pop.Nind), pop.Lind);
}

}  // namespace permhost
}  // namespace mvx
