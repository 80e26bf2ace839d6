// The Python-facing body that decmix, decfloat, decwhole and encmix share:
// binding, checks, the FieldD row copies, the code-length checks, allocation
// and kernel call.  Each module hands in its kind and its own texts.
#pragma once

#include <type_traits>

#include "_decode.hpp"
#include "_encmix.hpp"
#include "_host.hpp"

namespace mvx {

// The operator a call serves: one of the three decoders, or the encoder.
enum class BgOp { Decmix, Decfloat, Decwhole, Encmix };

// What one module says: its name and its messages, each whole.
struct BgFieldTexts {
    const char* name;
    const char* parallel;   // Parallel neither None nor a bool
    const char* rows;       // FieldD without 8 rows
    const char* cols;       // FieldD columns other than Phen's (encmix only)
    const char* sum;        // lens not summing to Chrom's columns (decoders only)
    const char* too_long;   // a lens entry above 31
    const char* negative;   // a lens entry below 0
    const char* int_range;  // a decoded value outside int32 (decwhole only)
};

template <BgOp K>
inline py::object bgfield_call(const BgFieldTexts& t, const py::args& args, const py::kwargs& kw) {
    constexpr bool encode = K == BgOp::Encmix;
    using In = std::conditional_t<encode, double, int32_t>;        // element type of Phen / Chrom
    using Bound = std::conditional_t<K == BgOp::Decwhole, int32_t, double>;
    using Out = std::conditional_t<encode || K == BgOp::Decwhole, int32_t, double>;

    auto a = bind(t.name, args, kw, {req(encode ? "Phen" : "Chrom"), req("FieldD"), opt("Parallel", false)});
    const int parallel = parallel_flag(a[2], t.parallel) ? 1 : 0;
    const Shape2 xs = shape2(a[0]);
    const int Nind = to_c_int(xs.rows), xcols = to_c_int(xs.cols);  // decoders: Lind; encmix: Phen's columns
    const Shape2 fs = shape2(a[1]);
    const int eight = to_c_int(fs.rows), Nvar = to_c_int(fs.cols);
    if (eight != 8) fail(t.rows);
    if (encode && Nvar != xcols) fail(t.cols);

    py::array x = c_contiguous(a[0]);
    if (!x.dtype().equal(py::dtype::of<In>())) x = astype<In>(x);
    py::object fd = c_contiguous(a[1]);
    auto lens = astype<int32_t>(fd[py::int_(0)]);
    auto lbs = astype<Bound>(fd[py::int_(1)]), ubs = astype<Bound>(fd[py::int_(2)]);
    auto codes = astype<int32_t>(fd[py::int_(3)]);
    py::array_t<int32_t> lbins, ubins, varTypes;  // rows 5 to 7, copied only where read
    if constexpr (K != BgOp::Decwhole) {
        lbins = astype<int32_t>(fd[py::int_(5)]);
        ubins = astype<int32_t>(fd[py::int_(6)]);
    }
    if constexpr (K == BgOp::Decmix || encode) varTypes = astype<int32_t>(fd[py::int_(7)]);

    const size_t nvar = static_cast<size_t>(Nvar);
    int64_t sum = 0;
    for (size_t k = 0; k < nvar; ++k) sum += lens.data()[k];
    if (!encode && sum != xcols) fail(t.sum);
    if (checkLen(lens.data(), nvar)) fail(t.too_long);
    if (checkNegLen(lens.data(), nvar)) fail(t.negative);
    const int Lind = encode ? to_c_int(static_cast<Py_ssize_t>(sum)) : xcols;

    auto res = empty<Out>(Nind, encode ? Lind : Nvar);
    const In* in = static_cast<const In*>(x.data());
    const size_t nind = static_cast<size_t>(Nind), lind = static_cast<size_t>(Lind);
    if constexpr (K == BgOp::Decmix) {
        _decmix(in, nind, lind, lens.data(), lbs.data(), ubs.data(), codes.data(), lbins.data(), ubins.data(),
                varTypes.data(), data(res), nvar, parallel);
        for (size_t k = 0; k < nvar; ++k)  // int32 when no varTypes entry is 0
            if (varTypes.data()[k] == 0) return std::move(res);
        return astype<int32_t>(res);
    } else if constexpr (K == BgOp::Decfloat) {
        _decfloat(in, nind, lind, lens.data(), lbs.data(), ubs.data(), codes.data(), lbins.data(), ubins.data(),
                  data(res), nvar, parallel);
    } else if constexpr (K == BgOp::Decwhole) {
        if (!_decwhole(in, nind, lind, lens.data(), lbs.data(), ubs.data(), codes.data(), data(res), nvar, parallel))
            fail(t.int_range);
    } else {
        _encmix(in, nind, lind, lens.data(), lbs.data(), ubs.data(), codes.data(), lbins.data(), ubins.data(),
                varTypes.data(), data(res), nvar, parallel);
    }
    return std::move(res);
}

}  // namespace mvx
