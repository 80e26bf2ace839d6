// Numbers read from Python objects: comparisons as the interpreter makes them,
// the value a number holds (never its methods), and the C ints and reals a
// kernel takes.
#pragma once

#include <pybind11/pytypes.h>

#include <optional>

#include "host/errors.hpp"

namespace mvx {

namespace py = pybind11;

// `a op b` (op Py_LT, Py_LE, Py_EQ, Py_NE, Py_GT, Py_GE) by the object
// protocol, as the interpreter compares; an exception the comparison raises
// is raised.  The right operand may be given as a C value, which becomes a
// Python int, float or str first: compare(o, 0, Py_LE) is `o <= 0`,
// compare(Encoding, "RI", Py_NE) is `Encoding != "RI"`.
bool compare(py::handle a, py::handle b, int op);
bool compare(py::handle a, long b, int op);
bool compare(py::handle a, int b, int op);
bool compare(py::handle a, double b, int op);
bool compare(py::handle a, const char* b, int op);

// int(o): an exact Python int (True becomes 1).
py::object exact_int(py::handle o);

// The number `o` holds, read once from its own data, never from its methods:
// a subclass of int or float becomes the int or float of its value, a numpy
// number scalar (bool, integer, floating, complex; a subclass too) the scalar
// of numpy's own type and that value; any other object is `o` itself.  A
// step that decides on a number's comparisons or arithmetic takes this
// value, so a subclass whose operators answer for another value gets the
// outcome, messages and order of checks of the value it holds.
py::object plain_number(py::handle o);

// The real number `o` stands for where a check and a kernel must take one
// value (a rate, a pressure, a share, a count tested before C reads it):
// plain_number's value of a number, and of any other object the number its
// own conversion gives, called once, here: float(o) through its __float__,
// or the int of its __index__ when it has no __float__.  The checks then ask `value` alone, and real() is the
// double the kernel takes, so an object gets the outcome of the plain value
// it converts to.  Text (str, bytes, a numpy string) is read as no number,
// and so is an object whose conversion raises TypeError or ValueError:
// `value` is then the object itself, whose checks refuse it as they always
// did, and real() raises the conversion's error (text: float's "must be real
// number"), never calling the conversion again.
struct PlainReal {
    py::object value;
    std::optional<py::error_already_set> unread;
    double real() const;
};
PlainReal plain_real(py::handle o);

// A Python number handed to a kernel as a signed 32-bit int.
int to_c_int(py::handle o);
int to_c_int(Py_ssize_t v);

// ------------------------------------------------- integers read in C --
// The operators test their integer arguments with Python's comparisons, which
// an int subclass may answer for another value.  What a kernel takes as an
// index, an offset, a divisor or a count is tested again in C, on the value
// itself, right before the kernel, with the operator's own message for that
// value: whatever the comparisons said, no other value reaches the kernel.

// A Python int's own value (its digits, never its comparisons), saturated to
// long long: beyond 64 bits it reads as LLONG_MIN or LLONG_MAX.
long long int_value(py::handle o);

// That value when lo <= it <= hi, else RuntimeError `msg` (mvx::fail).
long long int_within(py::handle o, long long lo, long long hi, const char* msg);

// `o == v` as the interpreter compares the value o holds (plain_number): a
// mode a subclass of a number claims by its == is not taken.
bool int_equals(py::handle o, long v);

// A number handed to a kernel as a signed 32-bit int through its integer
// conversion: a Python int as it is (bools included), any other object
// through its __int__ (floats truncate toward zero, numpy integer scalars
// pass); TypeError "an integer is required" for an object without one, and
// OverflowError "value too large to convert to int" outside the range.
int to_c_int_number(py::handle o);

}  // namespace mvx
