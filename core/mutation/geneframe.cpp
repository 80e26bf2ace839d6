// Out-of-line bodies of mutation/geneframe.hpp.
#include "mutation/geneframe.hpp"

namespace mvx {
namespace gene {

// The order matters: OldChrom is converted and its shape checked before the result is allocated
// and the seed drawn, so a malformed population raises before any draw; FieldDR's rows are copied
// last.
Call call(py::handle OldChrom, py::handle FieldDR, const PopShape& shape, const char* name) {
    Call c;
    c.chrom = c_array<double>(population_argument(OldChrom, shape, name));
    c.NewChrom = empty<double>(shape.Nind, shape.Lind);
    c.randDelta = rand_delta();
    c.f = field_rows(FieldDR, static_cast<size_t>(shape.Lind), name);
    return c;
}

// a holds the bound arguments by position; pop_shape reads OldChrom only after the FixType check,
// so an invalid FixType is reported even when OldChrom is malformed.
AroundOpening around_opening(const std::vector<py::object>& a, const AroundTexts& t, const VecRule<double>& pm_rule) {
    if (compare(a[0], "RI", Py_NE)) fail(t.encoding);
    const bool Parallel = parallel_flag(a[7], t.parallel);
    const int FixType = fix_type(a[6], t.fix_type);
    if (!mvx::is_ndarray(a[2])) fail(t.field_type);
    const PopShape shape = pop_shape(a[1]);
    field_shape(a[2], shape.Lind, t.field_rows, t.field_cols);
    return AroundOpening{Parallel, FixType, shape, per_gene(a[3], shape.Lind, pm_rule)};
}

}  // namespace gene
}  // namespace mvx
