// Out-of-line bodies of host/riargs.hpp.
#include "host/riargs.hpp"

#include "common/polled.hpp"
#include "host/stop.hpp"
#include "host/vecarg.hpp"

namespace mvx {

int fix_type(py::handle o, const char* msg) {
    if (o.is_none()) return 1;
    if (!is_int(o) || compare(o, 1, Py_LT) || compare(o, 4, Py_GT)) fail(msg);
    return static_cast<int>(int_within(o, 1, 4, msg));  // the kernels' switch takes 1 to 4 alone
}

void field_shape(py::handle FieldDR, int Lind, const char* rows_msg, const char* cols_msg) {
    const Shape2 fs = shape2(FieldDR);
    if (compare(fs.rows, 3, Py_NE)) fail(rows_msg);
    if (compare(fs.cols, Lind, Py_NE)) fail(cols_msg);
}

FieldCopy field_rows(py::handle FieldDR, size_t Lind, const char* name) {
    FieldCopy c;
    // A plain float64 matrix is read directly; anything else goes through
    // numpy, made C-contiguous first.
    const bool plain = is_plain_f64_matrix(FieldDR);
    const std::string lie = std::string(name) + ": the data of FieldDR do not match their shape";
    py::object fdr = plain
                         ? py::reinterpret_borrow<py::object>(FieldDR)
                         : c_array(shaped_argument(FieldDR, {3, static_cast<Py_ssize_t>(Lind)}, PyExc_ValueError, lie));
    if (!plain || !f64_row(fdr, 0, c.lbs) || !f64_row(fdr, 1, c.ubs) || !f64_row(fdr, 2, c.varTypes)) {
        if (!plain) fdr = methods_of(FieldDR, fdr);
        // numpy's contiguous copy and its cast of each row, a poll after
        // each, then the rows' copies
        poll_interpreter();
        auto lb = own_copy<double>(fdr[py::int_(0)], mvx::Layout::c);
        poll_interpreter();
        auto ub = own_copy<double>(fdr[py::int_(1)], mvx::Layout::c);
        poll_interpreter();
        auto vt = own_copy<int32_t>(fdr[py::int_(2)], mvx::Layout::c);
        poll_interpreter();
        c.lbs.clear();
        c.ubs.clear();
        c.varTypes.clear();
        append_polled(c.lbs, lb.data(), static_cast<size_t>(lb.size()));
        append_polled(c.ubs, ub.data(), static_cast<size_t>(ub.size()));
        append_polled(c.varTypes, vt.data(), static_cast<size_t>(vt.size()));
    }
    if (c.lbs.size() != Lind || c.ubs.size() != Lind || c.varTypes.size() != Lind) raise(PyExc_ValueError, lie);
    return c;
}

py::object ri_result(mvx::array_t<double> NewChrom, const std::vector<int32_t>& varTypes, const char* name,
                     PyObject* type, const char* what) {
    // a type tested, until the first continuous one
    const bool continuous = !polled_while(varTypes.size(), 1, interpreter_stop(),
                                          [t = varTypes.data()](size_t j) { return t[j] != 0; });
    if (continuous) return std::move(NewChrom);
    return int32_result(NewChrom, name, type, what);
}

}  // namespace mvx
