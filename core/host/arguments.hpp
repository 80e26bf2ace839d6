// A public function's arguments: the binder, and the checks of ints, bools
// and shapes made before anything reads an argument's values.
#pragma once

#include <pybind11/pytypes.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "host/errors.hpp"
#include "host/ndarray.hpp"
#include "host/numbers.hpp"

namespace mvx {

namespace py = pybind11;

// ------------------------------------------------------- argument binder --

// One parameter of a public function: its name and, for an optional one, its
// default value.
struct Param {
    const char* name;
    py::object dflt;  // null handle: required
};
Param req(const char* name);
Param opt(const char* name);
Param opt(const char* name, bool v);
Param opt(const char* name, double v);
Param opt(const char* name, int v);

// Binds positional and keyword arguments to the parameters by name and fills
// the defaults; required parameters come first.  Faults raise TypeError with
// the interpreter's texts.  Nothing else is checked or converted.  The same
// list is the function's signature (see def).
std::vector<py::object> bind(const char* fn, const py::args& args, const py::kwargs& kw,
                             std::initializer_list<Param> params);

// While a SignatureReading exists, bind() binds nothing: it leaves the
// function's parameter list, as text, in the string given and throws
// SignatureRead.  def() (host/module.cpp) reads a signature so.
struct SignatureRead {};
class SignatureReading {
public:
    explicit SignatureReading(std::string* text);
    ~SignatureReading();
    SignatureReading(const SignatureReading&) = delete;
    SignatureReading& operator=(const SignatureReading&) = delete;
};

// ------------------------------------------------------------- checks --

// A Python int (bools included, numpy integer scalars not).
inline bool is_int(py::handle o) { return PyLong_Check(o.ptr()); }
// A Python int that is not a bool.
inline bool is_int_not_bool(py::handle o) { return PyLong_Check(o.ptr()) && !PyBool_Check(o.ptr()); }
// Exactly True or False.
inline bool is_bool(py::handle o) { return PyBool_Check(o.ptr()); }
// A Python int greater than 0 (bools count: True is 1).
bool is_positive_int(py::handle o);

// `Parallel`: None is False, a bool is itself, anything else raises `msg`.
bool parallel_flag(py::handle o, const char* msg);

// Every dimension of `a` as a C int, read from its shape alone (before
// anything copies it): OverflowError "value too large to convert to int" for
// one beyond.
void c_int_dims(const array& a);

// Unpacking a sequence into N names, as `a, b = seq` does: check_unpack
// raises the ValueError of too few or too many values, raise_need_more that
// of too few (`have`).
[[noreturn]] void raise_need_more(Py_ssize_t have);
void check_unpack(Py_ssize_t have, Py_ssize_t expected);

// The one reading of a 2-D shape.  `rows, cols = obj.shape`: AttributeError
// without a shape, the unpacking ValueError when the shape does not have two
// entries.  Read::index takes `obj.shape[0], obj.shape[1]` instead: the
// IndexError of the missing entry for fewer than two, and `ndim` tells the
// caller how many there are.
struct Shape2 {
    py::object rows, cols;
    Py_ssize_t ndim = 2;
};
enum class Read { unpack, index };
Shape2 shape2(py::handle obj, Read how = Read::unpack);

// Whether `obj`'s own dimensions are `shape` (a sequence of ints, as a shape
// attribute gives them); true for an object that is no ndarray.  A step that
// hands an argument back as it is on what its shape attribute says refuses an
// ndarray for which this is false.
bool data_dims_are(py::handle obj, py::handle shape);

// `Nind, Lind = obj.shape` as 32-bit ints (shape2, then OverflowError "value
// too large to convert to int" for a dimension beyond them).
struct PopShape {
    int Nind;
    int Lind;
};
PopShape pop_shape(py::handle obj);

}  // namespace mvx
