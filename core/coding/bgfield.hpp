// The Python-facing body that decmix, decfloat, decwhole and encmix share:
// binding, checks, the FieldD row copies, the code-length checks, allocation
// and kernel call.  Each module hands in its kind and its own texts.
#pragma once

#include <string>
#include <type_traits>
#include <vector>

#include "coding/kernels/decode.hpp"
#include "coding/kernels/encmix.hpp"
#include "host/host.hpp"
#include "host/riargs.hpp"
#include "host/stop.hpp"
#include "host/vecarg.hpp"

namespace mvx {
namespace bg {

// The operator a call serves: one of the three decoders, or the encoder.
enum class Op { Decmix, Decfloat, Decwhole, Encmix };

// What one module says: its name and its messages, each whole.
struct Texts {
    const char* name;
    const char* parallel;   // Parallel neither None nor a bool
    const char* rows;       // FieldD without 8 rows
    const char* cols;       // FieldD columns other than Phen's (encmix only)
    const char* sum;        // lens not summing to Chrom's columns (decoders only)
    const char* too_long;   // a lens entry above 31
    const char* negative;   // a lens entry below 0
    const char* int_range;  // a decoded value outside int32 (decwhole only)
};

// The module's private copies of the FieldD rows it reads.
template <typename Bound>
struct Rows {
    std::vector<int32_t> lens, codes, lbin, ubin, varTypes;
    std::vector<Bound> lb, ub;
    bool bounds_int32 = true;  // decwhole: every bound truncates to an int32
};

// An argument whose shape attribute does not describe its data (an object
// other than an ndarray, or a subclass that says otherwise) is refused before
// any buffer is read.
inline std::string shape_lie_text(const char* name, bool encode) {
    return std::string(name) + ": the data of " + (encode ? "Phen" : "Chrom") + " or FieldD do not match their shape";
}
[[noreturn]] inline void shape_lie(const char* name, bool encode) {
    raise(PyExc_ValueError, shape_lie_text(name, encode));
}

// The rows through numpy: FieldD made C-contiguous, each row taken by index
// and converted with astype, in the order lens, lb, ub, codes, lbin, ubin,
// varTypes (only those the operator reads).
template <Op K, typename Bound>
inline void rows_numpy(py::handle fieldD, size_t nvar, Rows<Bound>& r, const Texts& t) {
    const py::object fd = methods_of(fieldD, c_array(shaped_argument(fieldD, {8, static_cast<Py_ssize_t>(nvar)},
                                                                     PyExc_ValueError,
                                                                     shape_lie_text(t.name, K == Op::Encmix))));
    auto take = [&](int row, auto& out) {
        using T = typename std::remove_reference_t<decltype(out)>::value_type;
        const auto a = own_copy<T>(fd[py::int_(row)], mvx::Layout::c);
        if (static_cast<size_t>(a.size()) != nvar) shape_lie(t.name, K == Op::Encmix);
        // numpy's cast of the row, a poll, then its copy
        poll_interpreter();
        out.clear();
        append_polled(out, a.data(), nvar);
    };
    // decwhole's int32 bounds are truncated here, not by numpy's cast: a bound
    // beyond int32 (or NaN) is refused once the checks have passed.
    auto bound = [&](int row, std::vector<Bound>& out) {
        if constexpr (std::is_same<Bound, double>::value) {
            take(row, out);
        } else {
            std::vector<double> v;
            take(row, v);
            out.clear();
            out.reserve(nvar);
            // a bound tested and written into fresh memory
            polled_blocks(nvar, 2, interpreter_stop(), [&](Block b) {
                for (size_t k = b.lo; k < b.hi; ++k) {
                    const bool fits = truncates_to_int32(v[k]);
                    out.push_back(fits ? static_cast<int32_t>(v[k]) : 0);
                    if (!fits) r.bounds_int32 = false;
                }
            });
        }
    };
    take(0, r.lens);
    bound(1, r.lb);
    bound(2, r.ub);
    take(3, r.codes);
    if constexpr (K != Op::Decwhole) {
        take(5, r.lbin);
        take(6, r.ubin);
    }
    if constexpr (K == Op::Decmix || K == Op::Encmix) take(7, r.varTypes);
}

// The same rows read directly from a plain float64 FieldD of 8 x nvar;
// false when a value needs numpy's cast rules (then numpy makes them all).
template <Op K, typename Bound>
inline bool rows_direct(py::handle fd, Rows<Bound>& r) {
    bool ok = f64_row(fd, 0, r.lens) && f64_row(fd, 1, r.lb) && f64_row(fd, 2, r.ub) && f64_row(fd, 3, r.codes);
    if constexpr (K != Op::Decwhole) ok = ok && f64_row(fd, 5, r.lbin) && f64_row(fd, 6, r.ubin);
    if constexpr (K == Op::Decmix || K == Op::Encmix) ok = ok && f64_row(fd, 7, r.varTypes);
    return ok;
}

template <Op K>
inline py::object call(const Texts& t, const py::args& args, const py::kwargs& kw) {
    constexpr bool encode = K == Op::Encmix;
    using In = std::conditional_t<encode, double, int32_t>;        // element type of Phen / Chrom
    using Bound = std::conditional_t<K == Op::Decwhole, int32_t, double>;
    using Out = std::conditional_t<encode || K == Op::Decwhole, int32_t, double>;

    auto a = bind(t.name, args, kw, {req(encode ? "Phen" : "Chrom"), req("FieldD"), opt("Parallel", false)});
    const int parallel = parallel_flag(a[2], t.parallel) ? 1 : 0;
    // Decoders read both extents of Chrom first.  encmix reads Phen's rows
    // with FieldD's shape and its columns only after FieldD's row count.
    const py::tuple xshape(a[0].attr("shape"));
    const Py_ssize_t xdims = static_cast<Py_ssize_t>(xshape.size());
    if (!encode) check_unpack(xdims, 2);
    if (xdims < 1) raise_need_more(xdims);
    const int Nind = to_c_int(xshape[0]);
    int xcols = encode ? 0 : to_c_int(xshape[1]);  // decoders: Lind; encmix: Phen's columns
    const Shape2 fs = shape2(a[1]);
    const int eight = to_c_int(fs.rows), Nvar = to_c_int(fs.cols);
    if (eight != 8) fail(t.rows);
    if (encode) {
        check_unpack(xdims, 2);
        xcols = to_c_int(xshape[1]);
        if (Nvar != xcols) fail(t.cols);
    }

    // Its own dimensions first: nothing is copied for an object whose shape
    // attribute does not describe its data.
    mvx::array x = c_array(shaped_argument(a[0], {Nind, xcols}, PyExc_ValueError, shape_lie_text(t.name, encode)));
    // int64 genes (as mkbits makes them) are read in place by the decoders,
    // each as its int32 conversion, instead of through a converted copy.
    const bool wide = !encode && has_dtype<int64_t>(x);
    if (!wide && !has_dtype<In>(x)) x = converted<In>(a[0], x);
    const size_t nvar = static_cast<size_t>(Nvar);
    Rows<Bound> r;
    if (!is_plain_f64_matrix(a[1]) || !rows_direct<K>(a[1], r)) rows_numpy<K>(a[1], nvar, r, t);

    const StopCheck stop = interpreter_stop();
    const int32_t* lens = r.lens.data();
    // a length added, then a length tested, in blocks: the blocks' tests are
    // the whole row's
    const int64_t sum = polled_fold_blocks(nvar, 1, stop, int64_t{0}, [lens](int64_t& total, Block b) {
        for (size_t k = b.lo; k < b.hi; ++k) total += lens[k];
    });
    if (!encode && sum != xcols) fail(t.sum);
    if (!polled_blocks_while(nvar, 1, stop, [lens](Block b) { return !checkLen(lens + b.lo, b.hi - b.lo); }))
        fail(t.too_long);
    if (!polled_blocks_while(nvar, 1, stop, [lens](Block b) { return !checkNegLen(lens + b.lo, b.hi - b.lo); }))
        fail(t.negative);
    if (!r.bounds_int32) fail(t.int_range);
    const int Lind = encode ? to_c_int(static_cast<Py_ssize_t>(sum)) : xcols;

    auto res = empty<Out>(Nind, encode ? Lind : Nvar);
    const size_t nind = static_cast<size_t>(Nind), lind = static_cast<size_t>(Lind);
    auto run = [&](const auto* in) {
        if constexpr (K == Op::Decmix) {
            _decmix(in, nind, lind, r.lens.data(), r.lb.data(), r.ub.data(), r.codes.data(), r.lbin.data(),
                    r.ubin.data(), r.varTypes.data(), data(res), nvar, parallel, stop);
        } else if constexpr (K == Op::Decfloat) {
            _decfloat(in, nind, lind, r.lens.data(), r.lb.data(), r.ub.data(), r.codes.data(), r.lbin.data(),
                      r.ubin.data(), data(res), nvar, parallel, stop);
        } else if constexpr (K == Op::Decwhole) {
            if (!_decwhole(in, nind, lind, r.lens.data(), r.lb.data(), r.ub.data(), r.codes.data(), data(res), nvar,
                           parallel, stop))
                fail(t.int_range);
        } else {
            _encmix(in, nind, lind, r.lens.data(), r.lb.data(), r.ub.data(), r.codes.data(), r.lbin.data(),
                    r.ubin.data(), r.varTypes.data(), data(res), nvar, parallel, stop);
        }
    };
    if constexpr (!encode) {
        if (wide) run(static_cast<const int64_t*>(x.data()));
        else run(static_cast<const In*>(x.data()));
    } else {
        run(static_cast<const In*>(x.data()));
    }
    if constexpr (K == Op::Decmix)
        return ri_result(std::move(res), r.varTypes, t.name, PyExc_RuntimeError, "decoded value");
    return std::move(res);
}

}  // namespace bg
}  // namespace mvx
