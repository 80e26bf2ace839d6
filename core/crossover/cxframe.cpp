// Out-of-line bodies of crossover/cxframe.hpp.
#include "crossover/cxframe.hpp"

#include "common/polled.hpp"
#include "crossover/kernels/genegroups.hpp"
#include "host/stop.hpp"

namespace mvx {
namespace cx {
namespace detail {

std::string message(const Frame& f, const char* text) { return std::string("error in ") + f.name + ": " + text; }

void value_error(const Frame& f, const char* text) { raise(PyExc_ValueError, message(f, text)); }

double checked_rate(const Frame& f, py::handle rate) {
    return cx::checked_rate(rate, f.rate_default, f.rate_msg);
}

Pairing pairing(const Frame& f, py::handle h) { return cx::pairing(f.name, h); }

int dimension(const Frame& f, Py_ssize_t v) {
    if (v < 0 || v > kIntMax) value_error(f, kTooLarge);
    return static_cast<int>(v);
}

int dimension(const Frame& f, py::handle d) {
    const Py_ssize_t v = PyNumber_AsSsize_t(d.ptr(), PyExc_OverflowError);
    if (v == -1 && PyErr_Occurred()) {
        if (!PyErr_ExceptionMatches(PyExc_OverflowError)) throw py::error_already_set();
        PyErr_Clear();
        value_error(f, kTooLarge);
    }
    return dimension(f, v);
}

mvx::array_t<int32_t> int64_to_int32(const Frame& f, const mvx::array& pop, int Nind, int Lind) {
    mvx::array_t<int32_t> out = empty<int32_t>(Nind, Lind);
    const size_t n = static_cast<size_t>(Nind) * static_cast<size_t>(Lind);
    const char* s = static_cast<const char*>(pop.data());
    int32_t* d = data(out);
    bool bad = false;
    polled_blocks(n, 2, interpreter_stop(), [&](Block b) {
        for (size_t i = b.lo; i < b.hi; ++i) {
            int64_t v;
            std::memcpy(&v, s + i * sizeof(int64_t), sizeof(int64_t));
            d[i] = static_cast<int32_t>(v);
            bad |= static_cast<int64_t>(d[i]) != v;
        }
    });
    if (bad) value_error(f, "OldChrom holds integer genes outside the int32 range.");
    return out;
}

// The caller's GeneID array, its size read before anything copies it: more
// than 2^31 - 1 IDs are refused.  IDs whose conversion to int32 can neither
// fail nor warn (bool and integer elements) are refused at once when not
// 1-D, as the conversion would have them refused, and cut to the first Lind,
// the only ones the kernels read.
static py::object ids_in_reach(const Frame& f, py::object gid, int Lind) {
    const mvx::array a = as_array(gid, "GeneID");
    if (a.ndim() == 1 && a.shape(0) > kIntMax) value_error(f, "GeneID must hold at most 2147483647 IDs.");
    if (a.ndim() != 1 && a.size() > kIntMax) value_error(f, kGeneIdNot1D);
    const char kind = a.dtype().kind();
    if (kind != 'b' && kind != 'i' && kind != 'u') return gid;
    if (a.ndim() != 1) value_error(f, kGeneIdNot1D);
    if (a.shape(0) <= Lind) return gid;
    return mvx::call(numpy().attr("asarray"), gid)[py::slice(0, Lind, 1)];
}

// An int32 or int64 vector is read where it lies, whatever its stride (a
// reversed arange of IDs costs no copy); anything else is made a contiguous
// int32 array by numpy first.
static bool read_in_place(const mvx::array& a) {
    return a.ndim() == 1 && (has_dtype<int64_t>(a) || has_dtype<int32_t>(a));
}

std::vector<int32_t> gene_ids(const Frame& f, py::object gid, int Lind) {
    bool contiguous;
    if (mvx::is_ndarray(gid)) {
        gid = ids_in_reach(f, std::move(gid), Lind);
        const mvx::array v = as_array(gid, "GeneID");
        contiguous = (v.flags() & mvx::array::c_style) != 0 || read_in_place(v);
    } else {
        py::object flags = gid.attr("flags");  // AttributeError for an object that is not an array
        contiguous = py::bool_(flags[py::str("C_CONTIGUOUS")]);
    }
    if (!contiguous) gid = mvx::call(numpy().attr("ascontiguousarray"), gid);
    // A numpy scalar has flags and a dtype but no dimension: a 0-d array.
    if (!mvx::is_ndarray(gid)) gid = mvx::call(numpy().attr("asarray"), gid);
    mvx::array a = as_array(gid, "GeneID");
    const bool wide = has_dtype<int64_t>(a);
    if (!wide && !has_dtype<int32_t>(a)) a = own_copy<int32_t>(a);
    // read as int32 or int64 below, whatever asarray or astype gave
    if (!(a.flags() & mvx::array::c_style) && !read_in_place(a))
        a = numpy_result(mvx::call(numpy().attr("ascontiguousarray"), a), "numpy.ascontiguousarray", a,
                         mvx::Use::read);
    // checked and read through fields of the call's own: a poll below runs Python code
    a = own_view(a, PyExc_TypeError, "GeneID");
    if (a.ndim() != 1) value_error(f, kGeneIdNot1D);
    if (a.shape(0) < Lind) value_error(f, "GeneID must hold at least one ID per gene (Lind entries).");
    const StopCheck stop = interpreter_stop();
    std::vector<int32_t> ids = polled_fill<int32_t>(static_cast<size_t>(Lind), 0, stop);
    if (Lind == 0) return ids;
    const char* s = static_cast<const char*>(a.data());
    const ptrdiff_t step = a.strides(0);
    int32_t* d = ids.data();
    if (!wide && step == ptrdiff_t(sizeof(int32_t))) {
        copy_rows(static_cast<const int32_t*>(a.data()), d, 1, ids.size(), stop);
        return ids;
    }
    // int64 IDs are cut to int32 as numpy's cast does (modulo 2^32)
    auto read = [&](auto word) {
        using W = decltype(word);
        polled_blocks(ids.size(), 2, stop, [s, d, step](Block b) {
            for (size_t i = b.lo; i < b.hi; ++i) {
                W v;
                std::memcpy(&v, s + static_cast<ptrdiff_t>(i) * step, sizeof(W));
                d[i] = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v)));
            }
        });
    };
    if (wide) read(int64_t());
    else read(int32_t());
    return ids;
}

py::object matrix_path(const Frame& f, const py::object& chrom, const Pairing& p, const py::object& gid, bool Parallel,
                       double pc, int randDelta) {
    int Nind, Lind;
    if (is_plain_ndarray(chrom)) {  // a plain ndarray: its shape without a tuple
        const mvx::array a = as_array(chrom, "OldChrom");
        if (a.ndim() != 2) value_error(f, "OldChrom must be a 2-D Numpy ndarray.");
        Nind = dimension(f, a.shape(0));
        Lind = dimension(f, a.shape(1));
    } else {
        py::tuple shape(chrom.attr("shape"));
        if (shape.size() != 2) value_error(f, "OldChrom must be a 2-D Numpy ndarray.");
        Nind = dimension(f, shape[0]);
        Lind = dimension(f, shape[1]);
    }
    if (Nind == 1) return mvx::call(as_it_is(chrom, PopShape{Nind, Lind}, f.name).attr("copy"));

    // Its own dimensions, before anything copies it.
    mvx::array pop = c_array(population_argument(chrom, PopShape{Nind, Lind}, f.name));

    // float64 and int32 are read in place; int64 becomes int32.
    if (has_dtype<double>(pop)) return run_matrix<double>(f, f.f64, pop, Nind, Lind, p, gid, Parallel, pc, randDelta);
    if (has_dtype<int64_t>(pop)) pop = int64_to_int32(f, pop, Nind, Lind);
    else if (!has_dtype<int32_t>(pop)) return py::none();
    return run_matrix<int32_t>(f, f.i32, pop, Nind, Lind, p, gid, Parallel, pc, randDelta);
}

py::object list_path(const Frame& f, const py::list& chroms, const Pairing& p, bool Parallel, double pc,
                     int randDelta) {
    // The matrices as the call found them: a shape attribute or an indexing
    // below runs Python code that may change the caller's list.
    const py::list held(owned(PyList_GetSlice(chroms.ptr(), 0, PY_SSIZE_T_MAX)));
    const Py_ssize_t n_chroms = PyList_GET_SIZE(held.ptr());
    if (n_chroms == 0)
        fail(message(f,
                     "There must be one or more Chroms in OldChroms list. (OldChroms所包含的染色体矩阵个数不能为0。)")
                 .c_str());
    py::tuple shape(held[0].attr("shape"));
    if (shape.size() == 0) value_error(f, "the matrices of OldChroms must have at least one dimension.");
    const int Nind = dimension(f, shape[0]);
    if (Nind == 1) return mvx::call(chroms.attr("copy"));
    if (n_chroms > kIntMax) value_error(f, "OldChroms holds too many matrices.");
    const int ChromNum = static_cast<int>(n_chroms);
    const size_t cn = static_cast<size_t>(ChromNum);

    const StopCheck stop = interpreter_stop();
    mvx::array_t<int32_t> indices = empty<int32_t>(Nind, ChromNum);
    int32_t* idx = data(indices);
    polled_rows(Rows{static_cast<size_t>(Nind), cn}, stop, [idx, cn](size_t r, size_t from, size_t to) {
        std::fill(idx + r * cn + from, idx + r * cn + to, static_cast<int32_t>(r));
    });

    const int rows = clamp_rows(p, Nind);
    mvx::array_t<int32_t> picked = empty<int32_t>(rows, ChromNum);
    if (p.global) f.i32.global_mode(idx, Nind, ChromNum, data(picked), rows, randDelta, Parallel, pc, nullptr, stop);
    else f.i32.pairwise(p.first_only, idx, Nind, ChromNum, data(picked), randDelta, Parallel, pc, nullptr, stop);

    // Chromosome j: the column of its picked rows, then numpy's indexing of
    // its matrix by it (a call of about a microsecond).
    const int32_t* sel = data(picked);
    py::list result;
    mvx::array_t<int32_t> column;
    polled_rows(Rows{cn, static_cast<size_t>(rows), 1, 1000}, stop, [&](size_t j, size_t from, size_t to) {
        if (from == 0) column = mvx::array_t<int32_t>(static_cast<Py_ssize_t>(rows));
        int32_t* col = data(column);
        for (size_t r = from; r < to; ++r) col[r] = sel[r * cn + j];
        if (to != static_cast<size_t>(rows)) return;
        py::object matrix = held[j];
        result.append(matrix[column]);
    });
    return std::move(result);
}

}  // namespace detail
}  // namespace cx
}  // namespace mvx

namespace mvx {
namespace cx {

py::object call(const Frame& f, const py::args& args, const py::kwargs& kw) {
    auto a = bind(f.name, args, kw,
                  {req("OldChrom"), opt(f.rate_name, f.rate_default), opt("Half_N", false), opt("GeneID"),
                   opt("Parallel", false)});
    const py::object& chrom = a[0];
    bool Parallel;
    double pc;
    if (f.checks == Checks::ParallelFirst) {
        Parallel = parallel_flag(a[4], f.parallel_msg);
        pc = detail::checked_rate(f, a[1]);
    } else {
        pc = detail::checked_rate(f, a[1]);
        Parallel = parallel_flag(a[4], f.parallel_msg);
    }
    const detail::Pairing p = detail::pairing(f, a[2]);
    const int randDelta = rand_delta();
    if (PyList_Check(chrom.ptr()))
        return detail::list_path(f, py::reinterpret_borrow<py::list>(chrom), p, Parallel, pc, randDelta);
    return detail::matrix_path(f, chrom, p, a[3], Parallel, pc, randDelta);
}

}  // namespace cx
}  // namespace mvx
