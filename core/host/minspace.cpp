// Out-of-line bodies of host/minspace.hpp.
#include "host/minspace.hpp"

namespace mvx {

// An int32 array is returned as it is. A float array is first checked entry by entry, between
// polls, for truncating to an int32, so a NaN, infinite or out-of-range entry fails with msg
// before the cast. Arrays of any other kind go straight to the conversion.
mvx::array_t<int32_t> maxormins_int32(py::handle maxormins, Py_ssize_t M, const char* msg) {
    if (!is_ndarray(maxormins, 1)) fail(msg);
    auto given = py::reinterpret_borrow<mvx::array>(maxormins);
    if (given.shape(0) != M) fail(msg);
    mvx::array a = c_array(given);
    if (has_dtype<int32_t>(a)) return mvx::array_t<int32_t>(a);
    if (a.dtype().kind() == 'f') {
        const mvx::array_t<double> v = converted<double>(maxormins, a);
        const double* p = v.data();
        // A false result from the polled check fails with msg.
        if (!polled_while(static_cast<size_t>(v.size()), 1, interpreter_stop(),
                          [p](size_t j) { return truncates_to_int32(p[j]); }))
            fail(msg);
    }
    return converted<int32_t>(maxormins, a);
}

mvx::array one_entry_maxormins(py::handle maxormins, const char* msg) {
    if (!is_ndarray(maxormins, 1)) fail(msg);
    auto m = py::reinterpret_borrow<mvx::array>(maxormins);
    // Only the length is checked here; the entry's element type is left to the view and its
    // caller.
    if (m.shape(0) != 1) fail(msg);
    return own_view(m, PyExc_TypeError, "maxormins");
}

void check_cv(py::handle CV, py::handle rows, const char* dim_msg, const char* rows_msg) {
    // Python's own != does the comparison, so any object whose ndim and shape[0] compare equal
    // passes.
    if (compare(CV.attr("ndim"), 2, Py_NE)) fail(dim_msg);
    if (compare(CV.attr("shape")[py::int_(0)], rows, Py_NE)) fail(rows_msg);
}

void check_cv(py::handle CV, py::handle rows, const char* msg) { check_cv(CV, rows, msg, msg); }

// Rows and columns are turned into C ints before CV is touched, so an order too large for an int
// raises before any copy. A 2-D ndarray CV has its column count checked the same way.
void penalise(mvx::array& work, py::handle CV, Py_ssize_t rows, Py_ssize_t cols) {
    const int n = to_c_int(rows), m = to_c_int(cols);
    if (is_ndarray(CV, 2)) (void)to_c_int(as_array(CV, "CV").shape(1));  // refused before a copy
    const mvx::array_t<double> cv = c_array<double>(CV);
    // CV's conversion may have run Python code, which may hold the working
    // copy (a subclass's copy kept by its __array_finalize__): it is read and
    // written through a view of the call's own, its fields checked there
    work = own_view(work, PyExc_TypeError, "the working copy of ObjV is not an array");
    if (!has_dtype<double>(work) || !readable_in_place(work))
        raise(PyExc_TypeError,
              "the working copy of ObjV is not float64, C-contiguous, aligned and in native byte order");
    if (work.ndim() != 2 || work.shape(0) != rows || work.shape(1) != cols || cv.ndim() != 2 || cv.shape(0) != rows)
        raise(PyExc_ValueError, "the data of ObjV or CV do not match their shape");
    modifyObjV(static_cast<double*>(work.mutable_data()), static_cast<const double*>(cv.data()), n, m,
               to_c_int(cv.shape(1)), interpreter_stop());
}

mvx::array minimisation_space(py::handle given, const mvx::array& ObjV, py::handle maxormins, py::handle CV,
                              const char* mm_msg, const char* cv_msg, int mode) {
    // N and M come from ObjV's shape, so ObjV must already be two-dimensional here.
    const Py_ssize_t N = ObjV.shape(0), M = ObjV.shape(1);
    // Nothing is written through work until it is replaced by a private matrix: the scaled one, or
    // ObjV's copy when only CV is given. With neither, ObjV comes back unwritten.
    mvx::array work = ObjV;  // ObjV itself until a private matrix exists
    bool own = false;
    if (!maxormins.is_none()) {
        const mvx::array_t<int32_t> mm = maxormins_int32(maxormins, M, mm_msg);
        mvx::array_t<double> scaled = empty<double>(N, M);
        m_mul_row_int(static_cast<const double*>(ObjV.data()), mm.data(), data(scaled), to_c_int(N), to_c_int(M), mode,
                      interpreter_stop());
        work = std::move(scaled);
        own = true;
    }
    if (!CV.is_none()) {
        // CV is checked before ObjV is copied, so a wrong CV raises without making a copy.
        check_cv(CV, py::int_(N), cv_msg);
        if (!own) work = as_array(own_copy(methods_of(given, ObjV)), "ObjV.copy()'s result");
        penalise(work, CV, N, M);
    }
    return work;
}

mvx::array scaled_objv(py::handle given, py::handle maxormins, const char* msg, int mode) {
    (void)py::object(given.attr("flags"));
    const mvx::array ObjV = c_array<double>(given);
    mvx::array out = ObjV;
    if (!maxormins.is_none()) {
        if (!is_ndarray(maxormins) || py::reinterpret_borrow<mvx::array>(maxormins).ndim() != 1) fail(msg);
        // A 1-D ObjV has no shape[1], so it raises IndexError as a tuple index would.
        if (ObjV.ndim() < 2) raise(PyExc_IndexError, "tuple index out of range");
        if (ObjV.ndim() == 2) out = minimisation_space(given, ObjV, maxormins, py::none(), msg, msg, mode);
        else (void)maxormins_int32(maxormins, ObjV.shape(1), msg);
    }
    if (out.ndim() != 2)
        raisef(PyExc_ValueError, "Buffer has wrong number of dimensions (expected 2, got %d)",
               static_cast<int>(out.ndim()));
    return out;
}

}  // namespace mvx
