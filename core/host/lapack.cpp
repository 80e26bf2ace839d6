// Out-of-line body of host/lapack.hpp.
#include "host/lapack.hpp"

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "host/aside.hpp"
#include "host/pycall.hpp"

#if defined(__unix__) || defined(__APPLE__)
#include <dlfcn.h>
#define MVX_HAVE_DLOPEN 1
#endif

namespace mvx {

namespace {

// dgetrf and dgesv of numpy's LAPACK, with their integer width (0: not found)
struct Lapack {
    void* getrf = nullptr;
    void* gesv = nullptr;
    int int_bits = 0;
};

// whether LAPACK's plain names take 32-bit integers in numpy's build: an
// OpenBLAS not built with USE64BITINT (another LAPACK, or a numpy that does
// not say, may take 64-bit ones under those names)
bool plain_names_are_32bit() {
    try {
        py::object config = mvx::import("numpy.__config__").attr("CONFIG");
        py::object lapack = py::reinterpret_borrow<py::dict>(config)["Build Dependencies"]["lapack"];
        const std::string name = py::str(lapack["name"]);
        const py::dict d = py::reinterpret_borrow<py::dict>(lapack);
        const std::string conf = d.contains("openblas configuration")
                                     ? std::string(py::str(d["openblas configuration"]))
                                     : "";
        return name.find("openblas") != std::string::npos && conf.find("USE64BITINT") == std::string::npos;
    } catch (py::error_already_set&) {
        return false;
    }
}

Lapack find_lapack() {
    Lapack l;
#ifdef MVX_HAVE_DLOPEN
    std::string path;
    try {
        path = py::str(mvx::import("numpy.linalg._umath_linalg").attr("__file__"));
    } catch (py::error_already_set&) {
        return l;
    }
    // numpy's linalg module is loaded: its handle searches it and the
    // libraries it needs, in their load order
    void* h = dlopen(path.c_str(), RTLD_NOLOAD | RTLD_LAZY);
    if (!h) return l;
    struct Names {
        const char *getrf, *gesv;
        int bits;
    };
    static const Names known[] = {{"scipy_dgetrf_64_", "scipy_dgesv_64_", 64},
                                  {"dgetrf_64_", "dgesv_64_", 64},
                                  {"scipy_dgetrf_", "scipy_dgesv_", 32},
                                  {"dgetrf_", "dgesv_", 32}};
    for (const Names& n : known) {
        void* f = dlsym(h, n.getrf);
        void* g = dlsym(h, n.gesv);
        if (!f || !g) continue;
        if (n.bits == 32 && !plain_names_are_32bit()) break;
        l.getrf = f;
        l.gesv = g;
        l.int_bits = n.bits;
        break;
    }
    // the handle stays open: numpy's module holds the library anyway
#endif
    return l;
}

const Lapack& lapack() {
    static const Lapack l = find_lapack();
    return l;
}

// a's C-order elements laid out in Fortran order, as numpy hands them to LAPACK
void fortran_order(const double* c, double* f, size_t rows, size_t cols) {
    for (size_t i = 0; i < rows; ++i)
        for (size_t j = 0; j < cols; ++j) f[j * rows + i] = c[i * cols + j];
}

// What the thread computes, kept alive by it if the caller stops waiting.
struct Work {
    std::vector<double> a, b;  // C-order copies, then Fortran-order results
    size_t n = 0, nrhs = 0;
    long long info = 0;
    double det = 0.0;
    int flags = 0;  // the floating-point flags the step raised
};

template <typename Int>
void run_getrf(const Lapack& l, Work& w) {
    using getrf_t = void (*)(const Int*, const Int*, double*, const Int*, Int*, Int*);
    const Int n = static_cast<Int>(w.n);
    std::vector<Int> ipiv(w.n);
    Int info = 0;
    reinterpret_cast<getrf_t>(l.getrf)(&n, &n, w.a.data(), &n, ipiv.data(), &info);
    w.info = info;
    if (info != 0) {
        w.det = 0.0 * std::exp(-INFINITY);
        return;
    }
    int change_sign = 0;
    for (size_t i = 0; i < w.n; ++i) change_sign += (ipiv[i] != static_cast<Int>(i + 1));
    double sign = (change_sign % 2) ? -1.0 : 1.0;
    double logdet = 0.0;
    const double* d = w.a.data();
    for (size_t i = 0; i < w.n; ++i, d += w.n + 1) {
        double e = *d;
        if (e < 0.0) {
            sign = -sign;
            e = -e;
        }
        logdet += std::log(e);
    }
    w.det = sign * std::exp(logdet);
}

template <typename Int>
void run_gesv(const Lapack& l, Work& w) {
    using gesv_t = void (*)(const Int*, const Int*, double*, const Int*, Int*, double*, const Int*, Int*);
    const Int n = static_cast<Int>(w.n), nrhs = static_cast<Int>(w.nrhs);
    std::vector<Int> ipiv(w.n);
    Int info = 0;
    reinterpret_cast<gesv_t>(l.gesv)(&n, &nrhs, w.a.data(), &n, ipiv.data(), w.b.data(), &n, &info);
    w.info = info;
}

// Runs `step` on w aside, without the interpreter lock, from Fortran-order
// copies of its C-order inputs; the floating-point flags it raises are w.flags.
void run_aside(const std::shared_ptr<Work>& w, void (*step)(const Lapack&, Work&)) {
    const Lapack& l = lapack();
    call_aside([w, step, &l]() {
        {
            py::gil_scoped_release unlocked;
            std::vector<double> f(w->a.size());
            fortran_order(w->a.data(), f.data(), w->n, w->n);
            w->a.swap(f);
            if (w->nrhs) {
                f.assign(w->b.size(), 0.0);
                fortran_order(w->b.data(), f.data(), w->n, w->nrhs);
                w->b.swap(f);
            }
            std::feclearexcept(FE_ALL_EXCEPT);
            step(l, *w);
            w->flags = std::fetestexcept(FE_OVERFLOW | FE_UNDERFLOW | FE_DIVBYZERO | FE_INVALID);
            std::feclearexcept(FE_ALL_EXCEPT);
        }
        return py::object(py::none());
    });
}

void getrf_step(const Lapack& l, Work& w) {
    if (l.int_bits == 64) run_getrf<int64_t>(l, w);
    else run_getrf<int32_t>(l, w);
}

void gesv_step(const Lapack& l, Work& w) {
    if (l.int_bits == 64) run_gesv<int64_t>(l, w);
    else run_gesv<int32_t>(l, w);
}

// whether a (and b) go aside: large enough, LAPACK found, orders that fit
// its integers
bool goes_aside(const array_t<double>& a, Py_ssize_t from_order) {
    if (a.ndim() != 2 || a.shape(0) != a.shape(1) || a.shape(0) < from_order || a.shape(0) < 1 ||
        !(a.flags() & array::c_style) || !lapack_found())
        return false;
    return lapack().int_bits == 64 || a.shape(0) <= INT32_MAX;
}

// a's values, copied between polls (a large matrix is fresh memory).
std::vector<double> values_of(const array_t<double>& a) {
    std::vector<double> v;
    append_polled(v, a.data(), static_cast<size_t>(a.size()));
    return v;
}

// The flags numpy's det would have reported after its call, reported by
// numpy's det itself under the caller's error state (a warning, an error, a
// call or nothing, as numpy.errstate says): numpy's det of a stack of 2 x 2
// matrices, each raising one of them (its infinite, zero or NaN results
// dropped).  A division by zero has no such matrix: the caller makes the
// whole call again as numpy's own, as for a NaN determinant (numpy's sign of
// a NaN is its own: its log gives NaN of either sign as +NaN).
void report_flags(int flags) {
    static const struct {
        int flag;
        double a[4];
    } raising[] = {{FE_OVERFLOW, {1e300, 0.0, 0.0, 1e300}},
                   {FE_UNDERFLOW, {1e-300, 0.0, 0.0, 1e-300}},
                   {FE_INVALID, {NAN, 0.0, 0.0, 1.0}}};
    std::vector<double> stack;
    for (const auto& r : raising)
        if (flags & r.flag) stack.insert(stack.end(), r.a, r.a + 4);
    if (stack.empty()) return;
    const Py_ssize_t k = static_cast<Py_ssize_t>(stack.size() / 4);
    array_t<double> mats({k, Py_ssize_t(2), Py_ssize_t(2)});
    std::memcpy(mats.mutable_data(), stack.data(), stack.size() * sizeof(double));
    mvx::call(numpy().attr("linalg").attr("det"), mats);
}

}  // namespace

bool lapack_found() { return lapack().int_bits != 0; }

double linalg_det(const array_t<double>& a, Py_ssize_t from_order) {
    const py::object& np = numpy();
    if (goes_aside(a, from_order)) {
        auto w = std::make_shared<Work>();
        w->n = static_cast<size_t>(a.shape(0));
        w->a = values_of(a);
        run_aside(w, &getrf_step);
        if (!(w->flags & FE_DIVBYZERO) && !std::isnan(w->det)) {
            report_flags(w->flags);
            return w->det;
        }
    }
    return static_cast<double>(py::float_(mvx::call(np.attr("linalg").attr("det"), a)));
}

array_t<double> linalg_solve(const array_t<double>& a, const array_t<double>& b, Py_ssize_t from_order) {
    const py::object& np = numpy();
    if (goes_aside(a, from_order) && b.ndim() == 2 && b.shape(0) == a.shape(0) && b.shape(1) >= 1 &&
        (b.flags() & array::c_style) && (lapack().int_bits == 64 || b.shape(1) <= INT32_MAX)) {
        auto w = std::make_shared<Work>();
        w->n = static_cast<size_t>(a.shape(0));
        w->nrhs = static_cast<size_t>(b.shape(1));
        w->a = values_of(a);
        w->b = values_of(b);
        run_aside(w, &gesv_step);
        if (w->info > 0) {
            PyErr_SetString(np.attr("linalg").attr("LinAlgError").ptr(), "Singular matrix");
            throw py::error_already_set();
        }
        array_t<double> x({b.shape(0), b.shape(1)});
        double* out = x.mutable_data();
        const size_t n = w->n, nrhs = w->nrhs;
        polled_units(n, nrhs, interpreter_stop(), [out, n, nrhs, from = w->b.data()](size_t i) {
            for (size_t j = 0; j < nrhs; ++j) out[i * nrhs + j] = from[j * n + i];
        });
        return x;
    }
    return array_t<double>(mvx::call(np.attr("ascontiguousarray"), mvx::call(np.attr("linalg").attr("solve"), a, b)));
}

}  // namespace mvx
