// Out-of-line bodies of crossover/recomb.hpp.
#include "crossover/recomb.hpp"

namespace mvx {
namespace recomb {

Run start(const char* name, py::handle chrom, const PopShape& s, const cx::Pairing& p, double pc) {
    Run r{s, p, pc, 0, {}, 0, {}};
    // The seed comes before the population conversion, so a conversion that throws has still drawn
    // it.
    r.randDelta = rand_delta();
    r.pop = c_array<double>(population_argument(chrom, s, name));
    // The row count follows the pairing. For example, with Nind of 20, Half_N of 50 gives 20 rows
    // and Half_N True gives 10, per the help texts.
    r.rows = cx::clamp_rows(p, s.Nind);
    // Left uninitialised: the chosen kernel must write every one of the rows x Lind cells.
    r.out = empty<double>(r.rows, s.Lind);
    return r;
}

void run_per_gene(Run& r, const mvx::array_t<double>& v, bool Parallel, GenePairKernel full, GenePairKernel half,
                  GeneGlobalKernel global) {
    const int N = r.shape.Nind, L = r.shape.Lind;
    // The stop check is handed to the kernel, which polls it while it runs.
    const StopCheck stop = interpreter_stop();
    // The global kernel takes the row count but no rate, which is why the rate has no effect in
    // global mode. The pairwise kernels take pc and no row count.
    if (r.pairing.global) global(r.src(), N, L, r.dst(), r.rows, v.data(), r.randDelta, Parallel, stop);
    else (r.pairing.first_only ? half : full)(r.src(), N, L, r.dst(), v.data(), r.randDelta, r.pc, Parallel, stop);
}

void run_line(Run& r, const VecArg<double>& alpha, bool Parallel, const LineKernels& k) {
    const int N = r.shape.Nind, L = r.shape.Lind;
    const StopCheck stop = interpreter_stop();
    const double* src = r.src();
    double* dst = r.dst();
    // The first_only flag picks the kernel that keeps only the first child of each pair.
    const bool first = r.pairing.first_only;
    using A = VecArg<double>;
    if (r.pairing.global) {
        // A None Alpha selects the kernels that draw their own random factors. A scalar passes
        // alpha.scalar, and an array passes its data pointer.
        if (alpha.kind == A::None) k.global(src, N, L, dst, r.rows, r.randDelta, Parallel, stop);
        else if (alpha.kind == A::Scalar)
            k.global_scalar(src, N, L, dst, r.rows, r.randDelta, Parallel, alpha.scalar, stop);
        else k.global_array(src, N, L, dst, r.rows, alpha.array.data(), r.randDelta, Parallel, stop);
    } else if (alpha.kind == A::None) {
        (first ? k.half : k.full)(src, N, L, dst, r.randDelta, Parallel, r.pc, stop);
    } else if (alpha.kind == A::Scalar) {
        (first ? k.half_scalar : k.full_scalar)(src, N, L, dst, r.randDelta, Parallel, r.pc, alpha.scalar, stop);
    } else {
        (first ? k.half_array : k.full_array)(src, N, L, dst, alpha.array.data(), r.randDelta, Parallel, r.pc, stop);
    }
}

py::object call(const LineOperator& op, const py::args& args, const py::kwargs& kw) {
    auto a = bind(op.name, args, kw,
                  {req("OldChrom"), opt("RecOpt", 0.7), opt("Half_N", false), opt("Alpha"), opt("Parallel", false)});
    const bool Parallel = parallel_flag(a[4], op.parallel_msg);
    const PopShape s = pop_shape(a[0]);
    // One individual has no partner, so the population is returned before RecOpt, Half_N and Alpha
    // are checked.
    if (s.Nind == 1) {
        py::object self = as_it_is(a[0], s, op.name);
        return op.one_row_self ? self : mvx::call(self.attr("copy"));
    }
    const double pc = cx::checked_rate(a[1], 0.7, op.rate_msg);
    const cx::Pairing p = cx::pairing(op.name, a[2]);
    // The expected Alpha shape is {Nind, Lind} for a per-gene operator and {Nind} otherwise.
    // Scalar and None forms are accepted either way.
    const VecArg<double> alpha = op.alpha_matrix ? vec_form(a[3], {s.Nind, s.Lind}, op.alpha)
                                                 : vec_form(a[3], {s.Nind}, op.alpha);
    Run r = start(op.name, a[0], s, p, pc);
    // run_line dispatches on both the pairing and the form of Alpha, choosing one of the nine
    // kernels.
    run_line(r, alpha, Parallel, op.kernels);
    return std::move(r.out);
}

}  // namespace recomb
}  // namespace mvx
