// Out-of-line bodies of mutation/geneframe.hpp.
#include "mutation/geneframe.hpp"

namespace mvx {
namespace gene {

Call call(py::handle OldChrom, py::handle FieldDR, const PopShape& shape, const char* name) {
    Call c;
    c.chrom = f64_population(OldChrom, shape, name);
    c.NewChrom = empty<double>(shape.Nind, shape.Lind);
    c.randDelta = rand_delta();
    c.f = field_rows(FieldDR, static_cast<size_t>(shape.Lind), name);
    return c;
}

}  // namespace gene
}  // namespace mvx
