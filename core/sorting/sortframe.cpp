// Out-of-line bodies of sorting/sortframe.hpp.
#include "sorting/sortframe.hpp"

namespace mvx {
namespace sorting {

void wrong_dims(Py_ssize_t expected, Py_ssize_t got) {
    raisef(PyExc_ValueError, "Buffer has wrong number of dimensions (expected %zd, got %zd)", expected, got);
}

py::object call(const char* name, const py::args& args, const py::kwargs& kw, const Messages& msg, Core core,
                Order order) {
    auto a = bind(name, args, kw, {req("ObjV"), opt("needNum"), opt("needLevel"), opt("CV"), opt("maxormins")});
    py::object ObjV = a[0], needNum = a[1], needLevel = a[2], CV = a[3], maxormins = a[4];
    // ObjV.flags["C_CONTIGUOUS"] first: an object without flags (a list) raises AttributeError.
    if (!is_ndarray(ObjV)) py::object flags = ObjV.attr("flags");
    if (is_ndarray(ObjV, 2)) {  // rows and objectives are C ints: a matrix beyond them is refused before a copy
        const mvx::array given = as_array(ObjV, "ObjV");
        if (!readable_in_place(given) || !has_dtype<double>(given)) c_int_dims(given);
    }
    const mvx::array X = c_array<double>(ObjV);
    py::object minObjV;  // null until a private matrix exists
    static const char* const kMin = "the objectives in the minimisation space";

    if (!maxormins.is_none()) {
        if (!is_ndarray(maxormins, 1)) fail(msg.maxormins);
        const Py_ssize_t M = mvx::cast<Py_ssize_t>(py::tuple(X.attr("shape"))[1]);  // IndexError for a 1-D ObjV
        const mvx::array_t<int32_t> vec = maxormins_int32(maxormins, M, msg.maxormins);
        if (X.ndim() != 2) wrong_dims(2, X.ndim());
        // one entry per column the kernel reads: the array's own, whatever its shape attribute said
        if (vec.shape(0) != X.shape(1)) fail(msg.maxormins);
        mvx::array_t<double> scaled = empty<double>(X.shape(0), X.shape(1));
        m_mul_row_int(static_cast<const double*>(X.data()), vec.data(), data(scaled), to_c_int(X.shape(0)),
                      to_c_int(X.shape(1)), 0, interpreter_stop());
        minObjV = std::move(scaled);
    }

    py::object sizes = py::tuple(X.attr("shape"))[0];
    // the counts as the values they hold: no comparison or conversion asks the caller's object.
    // needNum, compared with the rows, is the number it stands for, read once (plain_real);
    // needLevel is read by its integer conversion alone.
    const PlainReal num_given = plain_real(needNum.is_none() ? sizes : needNum);
    needNum = num_given.value;
    needLevel = needLevel.is_none() ? sizes : plain_number(needLevel);
    int num = 0;
    if (order == Order::frame) {
        num = to_c_int_number(needNum);
        num = std::min(num, to_c_int(sizes));
    }

    if (!CV.is_none()) {
        check_cv(CV, sizes, msg.cv_dim, msg.cv_rows);
        if (!minObjV) {
            if (X.ndim() > 2) wrong_dims(2, X.ndim());
            minObjV = mvx::own_copy(methods_of(ObjV, X));  // ObjV.copy(): a subclass's own
        }
        const Py_ssize_t M = mvx::cast<Py_ssize_t>(py::tuple(X.attr("shape"))[1]);  // IndexError for a 1-D ObjV
        mvx::array work = as_array(minObjV, kMin);
        penalise(work, CV, X.shape(0), M);
        minObjV = work;  // the view it was checked and written through
    }
    if (!minObjV) minObjV = X;

    if (order == Order::elim) {
        if (compare(sizes, needNum, Py_LT)) needNum = sizes;
        num = to_c_int_number(needNum);
        // an object that is no number is first read here, by its __int__: that value is
        // held to the rows, whatever its comparison said
        if (num_given.unread) num = std::min(num, to_c_int(sizes));
    }
    const int level = to_c_int_number(needLevel);
    return core(as_array(minObjV, kMin), num, level);
}

mvx::array_t<double> row_levels(const int32_t* levels, const size_t* back, size_t n) {
    mvx::array_t<double> out(static_cast<Py_ssize_t>(n));
    double* d = data(out);
    const double inf = std::numeric_limits<double>::infinity();
    polled_units(n, 2, interpreter_stop(), [levels, back, d, inf](size_t r) {
        const int32_t l = levels[back ? back[r] : r];
        d[r] = l == 0 ? inf : static_cast<double>(l);
    });
    return out;
}

}  // namespace sorting
}  // namespace mvx
