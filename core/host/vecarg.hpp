// Array and vector arguments of the operators.
//
// shaped_argument(arr, dims, type, msg): `arr` as a numpy array with nothing
// copied (the array itself, else numpy.asarray(arr), a view where its
// __array__ gives one), once its own dimensions are shown to be `dims`;
// otherwise raises `type` with `msg`.  So an argument whose shape attribute
// does not describe its data is refused before a conversion copies it.
//
// The per-gene (or per-row) vector argument: an argument that is None, one
// Python number standing for every entry, or a numpy array of a fixed shape
// (usually a 1-D array of Lind entries: mixgauss A, mixsimbin n, the
// mutations' Pm, MutShrink, DisI, Gradient; mixray's Alpha has Nind entries,
// mixmid's Alpha is Nind x Lind).  A module states its rule once, as a
// VecRule<T>:
//
//   static const mvx::VecRule<double> kA{
//       "error in foo: ...",   // scalar: the scalar test failed
//       "error in foo: ...",   // array: ndim differs from the shape's
//       "error in foo: ...",   // array: a dimension differs
//       "error in foo: ...",   // array: the element test failed
//       "error in foo: ...",   // any other type
//       mvx::scalar_below_zero,  // scalar test on the Python number, or nullptr
//       mvx::_checkA,          // element test on the converted array, or nullptr
//       [](Py_ssize_t) { return 1.4826; }};  // None: every entry (may raise), or nullptr
//
// Scalar tests at hand: scalar_below_zero (x < 0), scalar_outside_unit
// (x < 0 or x > 1, a probability), scalar_outside_factors (x < -0.25 or
// x > 1.25); element tests: common/vecchecks.hpp.  A default that depends on
// the length takes it as its argument, and may raise: one_per_gene is the
// mutations' Pm of 1/Lind (ZeroDivisionError "float division" for Lind 0).
//
// and reads the argument with
//   vec_form(arg, {Lind}, kA)   -> VecArg<T>: None, the scalar as a double, or
//                                  the converted array (the kernels that take
//                                  a scalar apart from a vector);
//   per_gene(arg, Lind, kA)     -> mvx::array_t<T> of Lind entries: None gives
//                                  the default, a scalar every entry float(x).
//
// The forms, tested in this order:
//   - None;
//   - a scalar: a Python float or int, subclasses included (bools count, as
//     0 and 1, and so does numpy's float64 scalar; the other numpy scalars do
//     not).  The scalar test runs on the Python object, as the comparisons
//     x < 0 etc. of Python do, so a huge int fails it by value before any
//     conversion; the value is then float(x);
//   - a numpy array (subclasses included): ndim, then each dimension in
//     order, then c_array<T> (host/pyarrays.hpp) held as the call's own
//     (own_values: the caller's buffer copied), then the element test over
//     all entries of that copy, which the kernel reads;
//   - anything else: the type message.
// Every message is raised as RuntimeError; numpy's own exception stands when
// an array cannot be converted.
#pragma once

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <string>
#include <vector>

#include "common/polled.hpp"
#include "host/host.hpp"
#include "host/stop.hpp"

namespace mvx {

mvx::array shaped_argument(py::handle arr, std::initializer_list<Py_ssize_t> dims, PyObject* type,
                           const std::string& msg);

// Scalar tests on a Python number, comparing as Python does.
// x < 0
bool scalar_below_zero(py::handle o);
// x < 0 or x > 1
bool scalar_outside_unit(py::handle o);
// x < -0.25 or x > 1.25: a scalar recombination factor (both bounds pass,
// unlike the elements of a factor array, where 1.25 fails: check_factors).
bool scalar_outside_factors(py::handle o);

double one_per_gene(Py_ssize_t n);

template <typename T>
struct VecRule {
    const char* scalar_msg;  // the scalar test failed
    const char* ndim_msg;    // an array of another number of dimensions
    const char* length_msg;  // an array with a dimension other than expected
    const char* element_msg; // the element test failed
    const char* type_msg;    // neither None, a scalar nor an array
    bool (*scalar_bad)(py::handle) = nullptr;          // true: scalar_msg
    int (*elements_bad)(const T*, size_t, const StopCheck&) = nullptr;  // 1: element_msg
    T (*dflt)(Py_ssize_t n) = nullptr;                 // None in per_gene: every entry
};

template <typename T>
struct VecArg {
    enum Kind { None, Scalar, Array } kind = None;
    double scalar = 0.0;     // Scalar: float(x)
    mvx::array_t<T> array;    // Array: C-contiguous T of the expected shape
};

// A Python float or int (subclasses and bools included).
bool is_py_number(py::handle o);

// `c`, a C-contiguous aligned native array that c_array made of an argument,
// as the call's own: `c` itself where the call holds it alone (a conversion's
// new array), else its copy, made between polls (the caller's buffer, which
// Python code run later in the call, the seed draw's `numpy.random.randint`
// or a signal handler at a poll, could write into).
py::object own_values(py::object c, Elem e);
template <typename T>
inline mvx::array_t<T> own_values(mvx::array_t<T> c) {
    return py::reinterpret_borrow<mvx::array_t<T>>(own_values(std::move(c), elem_of<T>()));
}

template <typename T>
inline VecArg<T> vec_form(py::handle arg, std::initializer_list<Py_ssize_t> shape, const VecRule<T>& rule) {
    VecArg<T> v;
    if (arg.is_none()) return v;
    if (is_py_number(arg)) {
        // the value it holds: a subclass's comparisons are not asked
        const py::object value = plain_number(arg);
        if (rule.scalar_bad && rule.scalar_bad(value)) fail(rule.scalar_msg);
        v.scalar = PyFloat_AsDouble(value.ptr());
        if (v.scalar == -1.0 && PyErr_Occurred()) throw py::error_already_set();
        v.kind = VecArg<T>::Scalar;
        return v;
    }
    if (!mvx::is_ndarray(arg)) fail(rule.type_msg);
    auto a = py::reinterpret_borrow<mvx::array>(arg);
    if (a.ndim() != static_cast<py::ssize_t>(shape.size())) fail(rule.ndim_msg);
    size_t d = 0;
    for (Py_ssize_t want : shape)
        if (a.shape(d++) != want) fail(rule.length_msg);
    // the values the check admits are those the kernel reads: the call's own
    v.array = own_values(c_array<T>(a));
    if (rule.elements_bad && rule.elements_bad(v.array.data(), static_cast<size_t>(v.array.size()), interpreter_stop()))
        fail(rule.element_msg);
    v.kind = VecArg<T>::Array;
    return v;
}

// The argument as a vector of n entries (None: rule.dflt(n) each, the type
// message for a rule without a default; a scalar: float(x) each).
template <typename T>
inline mvx::array_t<T> per_gene(py::handle arg, Py_ssize_t n, const VecRule<T>& rule) {
    VecArg<T> v = vec_form(arg, {n}, rule);
    if (v.kind == VecArg<T>::Array) return std::move(v.array);
    if (v.kind == VecArg<T>::None && rule.dflt == nullptr)
        fail(rule.type_msg);  // a rule without a default takes no None
    const T value = v.kind == VecArg<T>::None ? rule.dflt(n) : static_cast<T>(v.scalar);
    mvx::array_t<T> out(n);
    // an entry written into fresh memory
    polled_blocks(static_cast<size_t>(n), 1, interpreter_stop(),
                  [value, p = out.mutable_data()](Block b) { std::fill(p + b.lo, p + b.hi, value); });
    return out;
}

}  // namespace mvx
