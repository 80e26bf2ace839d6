// Python-facing helpers shared by every module of morvex.core: the argument
// binder, the error forms, the argument checks, the seed draw, and the array
// conversions and allocations the operators make before calling a kernel.
#pragma once

#include <pybind11/pytypes.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "common/int32.hpp"
#include "common/polled.hpp"
#include "host/ndarray.hpp"
#include "host/pycall.hpp"
#include "host/stop.hpp"
#include "host/version.hpp"

namespace mvx {

namespace py = pybind11;

// ---------------------------------------------------------------- errors --

// Raise `type` with a message; the message is the caller's, untouched.
[[noreturn]] void raise(PyObject* type, const char* msg);
[[noreturn]] void raise(PyObject* type, const std::string& msg);

// The bilingual RuntimeError of every operator ("error in <name>: ... (...)").
[[noreturn]] void fail(const char* msg);

// Raise the exception the interpreter has set (after a failed call of its C
// interface).
[[noreturn]] void raise_pending();

// Raise `type` with PyErr_Format's message.
template <typename... A>
[[noreturn]] inline void raisef(PyObject* type, const char* fmt, A... a) {
    PyErr_Format(type, fmt, a...);
    raise_pending();
}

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

// ------------------------------------------------------------- checks --

// A Python int (bools included, numpy integer scalars not).
inline bool is_int(py::handle o) { return PyLong_Check(o.ptr()); }
// A Python int that is not a bool.
inline bool is_int_not_bool(py::handle o) { return PyLong_Check(o.ptr()) && !PyBool_Check(o.ptr()); }
// Exactly True or False.
inline bool is_bool(py::handle o) { return PyBool_Check(o.ptr()); }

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
// A Python int greater than 0 (bools count: True is 1).
bool is_positive_int(py::handle o);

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
// own conversion gives, called once, here: float(o) through its __float__, or the int of its __index__ when it
// has no __float__.  The checks then ask `value` alone, and real() is the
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

// A new reference from the C interface, or its pending exception raised.
py::object owned(PyObject* r);

// `Parallel`: None is False, a bool is itself, anything else raises `msg`.
bool parallel_flag(py::handle o, const char* msg);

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

// Every dimension of `a` as a C int, read from its shape alone (before
// anything copies it): OverflowError "value too large to convert to int" for
// one beyond.
void c_int_dims(const array& a);

// Unpacking a sequence into N names, as `a, b = seq` does.
[[noreturn]] void raise_need_more(Py_ssize_t have);
[[noreturn]] void raise_too_many(Py_ssize_t expected);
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
bool own_dims_are(py::handle obj, py::handle shape);

// `Nind, Lind = obj.shape` as 32-bit ints (shape2, then OverflowError "value
// too large to convert to int" for a dimension beyond them).
struct PopShape {
    int Nind;
    int Lind;
};
PopShape pop_shape(py::handle obj);

// A value made on its first use and kept for the process's life (never
// destroyed: the interpreter may be gone before static objects are).  `make`
// runs under the interpreter lock, which is never released here, and no lock
// of our own guards it (pybind11's gil_safe_call_once_and_store does both):
// Python code that `make` runs may let another thread in to make the value
// too, and the first value stored is kept.  A static Once is constant-
// initialised, without the compiler's guard.
template <typename T>
class Once {
public:
    constexpr Once() = default;
    template <typename Make>
    const T& get(Make make) {
        if (value_ == nullptr) {
            T v = make();
            if (value_ == nullptr) value_ = new T(std::move(v));
        }
        return *value_;
    }

private:
    T* value_ = nullptr;
};

// ------------------------------------------------------------ numpy --

const py::object& numpy();

// The call's seed: numpy.random.randint(2, 2^31 - 1), from numpy's global
// generator, as a 32-bit int.  randint is looked up on numpy.random at every
// call, so a host that replaces numpy.random.randint (a test's monkeypatch) is
// obeyed, and restoring it is obeyed too.  The module, the interned name and
// the arguments are made once: the lookup is one dictionary probe.
int32_t rand_delta();

// Whether `a`'s element type is T's (numpy's equivalence of dtypes: the byte
// order counts).
template <typename T>
inline bool has_dtype(const array& a) {
    return a.dtype().equal(dtype::of<T>());
}

// Whether `a`'s elements are stored in the other byte order than the machine's.
bool byte_swapped(const array& a);

// Whether a kernel may read `a`'s buffer in place: C-contiguous, aligned and
// in the machine's byte order.
bool readable_in_place(const array& a);

// ------------------------------------------------ numpy's results --
// The modules look numpy's functions up when they call them, so a function a
// host has replaced is what runs, and what it returns is input: its type, its
// own dimensions (read from the array, never from its attributes), its layout
// (read from its flags) and, where the call writes into it, that the call
// alone holds it.  A result that fails raises TypeError "<fn> returned ..."
// naming the fault ("numpy.empty returned an array of other dimensions than
// the call asked for"); nothing reads or writes it before.  `fn` names the
// function as the message shows it: "numpy.empty", "ObjV.copy".

// What <fn> returned, `r`, as an ndarray (a subclass counts); where
// `like` (the argument it was handed) is an ndarray, with like's own
// dimensions (one entry for a 0-d one, as numpy.ascontiguousarray makes it).
array numpy_result(py::handle r, const char* fn, py::handle like = py::handle());

// The same with the dimensions `dims` (an entry -1 takes any length).
array numpy_result(py::handle r, const char* fn, std::initializer_list<Py_ssize_t> dims);

// The same, readable in place by a kernel (readable_in_place).
array readable_result(py::handle r, const char* fn, py::handle like = py::handle());
array readable_result(py::handle r, const char* fn, std::initializer_list<Py_ssize_t> dims);

// A result the call writes into (numpy.empty, zeros, ones, array, a copy):
// `dims` exactly (an entry -1 takes any length), element type `dt` when
// given, `r` its only reference, and owning its buffer or a view whose bases
// are held by their views alone, so that no array of the caller's, no other
// view and no other object sees its memory; readable in
// place as well where a kernel writes it (Writer::kernel), C- or
// Fortran-contiguous in any byte order where numpy's own operations do
// (Writer::numpy).  Call it in a statement of its
// own, once the temporaries of the call that made `r` are gone.
enum class Writer { kernel, numpy };
array made_for_call(const py::object& r, const char* fn, std::initializer_list<Py_ssize_t> dims,
                    const dtype* dt = nullptr, Writer w = Writer::kernel);
// The same for numpy's own operations, with the dimensions of `like` (the
// argument <fn> copied) where it is an ndarray.
array made_for_call(const py::object& r, const char* fn, py::handle like);

// `arr` as a C-contiguous array whose buffer a kernel may read in place: the
// array itself when it is one, else numpy.ascontiguousarray(arr), copied once
// more into aligned memory in the machine's byte order where that view still
// is unaligned or byte-swapped.  Values and element kind stay as they are.
// What numpy returned is held to arr's own dimensions (numpy_result) and
// read as C-contiguous, aligned and native only when its flags say so.
py::object c_contiguous(py::handle arr);

// `r`, what a method of the caller's object returned for a copy (its copy()
// or astype()), as an array that this call alone holds: r itself where
// held_alone says so, else numpy's copy of it (element type kept), so that
// writing into it never writes into an array the caller can reach (an
// astype that returns a view of its own buffer, a copy() that returns the
// object itself).  An object that is no
// ndarray is returned as it is.  Handed over as a temporary (moved), the
// caller's own reference is the one the test allows.
py::object private_array(py::object r);

// Whether `r` is an ndarray that the call alone holds: r's reference the
// only one, no weak reference, and its memory its own or its base chain's,
// each base held by its view alone.  Asked before anything else takes a
// reference to r.
bool held_alone(py::handle r);

// What `arr.astype(T)` returned, `result`, as kernels read it: numpy's C
// conversion of the array itself to element type `e` (whatever its dtype
// attribute says), aligned, in the machine's byte order, and C-contiguous
// when arr is; TypeError when the result is no ndarray, ValueError when arr
// is an array whose own dimensions differ from the result's.  Nothing is
// copied for a result that already is such an array of its own
// (private_array): the array returned is the call's alone.
array checked_astype(py::handle arr, py::object result, Elem e);

// What numpy's astype makes of a plain C-contiguous ndarray already of
// element type `like`'s, a numeric one: the same new C-contiguous array, its bytes copied
// between polls (a large copy into fresh memory answers Ctrl-C).  None for
// any other object, whose astype numpy makes.
py::object polled_copy(py::handle arr, const dtype& like);

// numpy.vstack(arrays): where `arrays` is a non-empty list of plain 2-D
// C-contiguous ndarrays of one numeric element type (native byte order) and
// one column count, the same array made here between polls.
py::object vstack(py::handle arrays);

// obj.copy(): of a plain C-contiguous ndarray of numbers, made between
// polls (polled_copy); another object's copy() held as the call's own
// (private_array).
py::object copy_of(py::handle obj);

// numpy's astype: always a new array, of element type T and arr's dimensions
// (checked_astype).
template <typename T>
inline array_t<T> astype(py::handle arr) {
    py::object copy = polled_copy(arr, dtype::of<T>());
    if (!copy.is_none()) return py::reinterpret_borrow<array_t<T>>(copy);
    return py::reinterpret_borrow<array_t<T>>(checked_astype(arr, call(arr.attr("astype"), dtype::of<T>()),
                                                             elem_of<T>()));
}

// astype<T>, in C order whatever arr's own layout: what is read as a flat
// buffer of size() values (a row that a subclass's indexing gives may be a
// strided view, and its astype may return any layout).  The result's flags
// decide: one that is not C-contiguous is copied into one by numpy.
template <typename T>
inline array_t<T, array::c_style | array::forcecast> c_astype(py::handle arr) {
    return array_t<T, array::c_style | array::forcecast>(py::object(astype<T>(arr)));
}

// numpy.empty((rows, cols), T): C-contiguous, uninitialised.
template <typename T>
inline array_t<T> empty(Py_ssize_t rows, Py_ssize_t cols) {
    return array_t<T>({rows, cols});
}

template <typename T>
inline T* data(array_t<T>& a) {
    return static_cast<T*>(a.mutable_data());
}

// ------------------------------------------------------------ modules --

// The object bound to `name` in a module's namespace, looked up at the moment
// of use (a replacement the host installs is the one taken); NameError as the
// interpreter words it when the name is unbound.
py::object module_global(const py::dict& ns, const char* name);

// A public function of a module, in one of the two forms below (the second
// is handed the module's namespace, for the names it looks up at the moment
// of use); a kernel stopped by Ctrl-C raises KeyboardInterrupt
// (stop_translator).  __doc__ is exactly the help text `doc`, and
// __text_signature__ (what help() and inspect.signature show) is the
// parameter list of the function's bind() call: def() calls the function
// once, without arguments, while bind() hands that list over instead of
// binding.  So binding is a public function's first step, and a function
// that does not bind through bind() fails its module's import.
using Entry = py::object (*)(py::args, py::kwargs);
using NsEntry = py::object (*)(const py::dict& ns, const py::args&, const py::kwargs&);
void def(py::object& m, const char* name, Entry fn, const char* doc);
void def(py::object& m, const char* name, NsEntry fn, const char* doc);

// A module's entry point.  PYBIND11_MODULE makes it once, in the host
// library (the interpreter version check, the module definition and its
// slots, the exception handling of the import, numpy and what a call would
// otherwise set up on its first use); MVX_MODULE hands it the module's body:
//
//   MVX_MODULE(cxfoo, m) {
//       mvx::def(m, "cxfoo", &cxfoo, kDoc);
//   }
//
// The body runs on the module being imported, numpy's C interface set up.
using ModuleBody = void (*)(py::object&);
PyObject* module_init(ModuleBody body);
#define MVX_MODULE(name, variable) \
    static void mvx_init_##name(::pybind11::object&); \
    PYBIND11_PLUGIN_IMPL(name) { return ::mvx::module_init(&mvx_init_##name); } \
    void mvx_init_##name(::pybind11::object& variable)

// ------------------------------------------------------ to_c_int_number --

// A number handed to a kernel as a signed 32-bit int through its integer
// conversion: a Python int as it is (bools included), any other object
// through its __int__ (floats truncate toward zero, numpy integer scalars
// pass); TypeError "an integer is required" for an object without one, and
// OverflowError "value too large to convert to int" outside the range.
int to_c_int_number(py::handle o);

// ------------------------- float64 matrix rows in C++ (decoders, clampback) --
// An operator that copies rows of a float64 descriptor (astype to float64 or
// int32) can read them directly when the descriptor is a plain ndarray; an
// int32 result is made from its float64 form by one guarded conversion.

// Exactly numpy.ndarray, not a subclass (which may redefine its shape or
// its indexing).
bool is_plain_ndarray(py::handle o);

// An ndarray of a subclass as a numpy.ndarray over the same buffer, with its
// own dimensions, strides and element type (numpy's C view: none of the
// subclass's methods runs), so that numpy's functions give the values what
// they give a plain array of them; a plain ndarray or any other object as it
// is.
py::object base_array(py::handle o);

// True when `obj` is a numpy.ndarray itself (no subclass) of two dimensions
// holding native float64; its rows can then be read with f64_row.
bool is_plain_f64_matrix(py::handle obj);

// Row r of such a matrix into `out`, as numpy's row.astype(T) gives it:
// float64 as it is, int32 truncated toward zero.  Returns false when `obj`
// is no such matrix, has no row r, or an entry is NaN or truncates to no
// int32: numpy (its indexing, its cast's values and warning) must decide then.
template <typename T>
inline bool f64_row(py::handle obj, Py_ssize_t r, std::vector<T>& out) {
    static_assert(std::is_same<T, double>::value || std::is_same<T, int32_t>::value, "float64 or int32 rows");
    if (!is_plain_f64_matrix(obj)) return false;
    const auto a = array_view_of(obj, "a float64 matrix");
    if (r < 0 || r >= a.shape(0)) return false;
    const Py_ssize_t step = a.strides(1);
    const char* p = static_cast<const char*>(a.data()) + r * a.strides(0);
    out.clear();
    out.reserve(static_cast<size_t>(a.shape(1)));
    // a value read, tested and written into fresh memory, a block at a time
    return polled_blocks_while(static_cast<size_t>(a.shape(1)), 2, interpreter_stop(), [&](Block b) {
        out.resize(b.hi);
        const char* q = p + static_cast<Py_ssize_t>(b.lo) * step;
        for (size_t k = b.lo; k < b.hi; ++k, q += step) {
            double v;
            std::memcpy(&v, q, sizeof v);
            if constexpr (std::is_same<T, double>::value) {
                out[k] = v;
            } else {
                if (!truncates_to_int32(v)) return false;
                out[k] = static_cast<int32_t>(v);
            }
        }
        return true;
    });
}
extern template bool f64_row<double>(py::handle, Py_ssize_t, std::vector<double>&);
extern template bool f64_row<int32_t>(py::handle, Py_ssize_t, std::vector<int32_t>&);

// The n values at `from` appended to `out` as T, a block at a time between
// polls of the interpreter: a copy into fresh memory is slow (page faults).
template <typename T, typename S>
inline void append_polled(std::vector<T>& out, const S* from, size_t n) {
    out.reserve(out.size() + n);
    polled_blocks(n, 1, interpreter_stop(), [&](Block b) { out.insert(out.end(), from + b.lo, from + b.hi); });
}

// The int32 form of a float64 result (the result type rule: every variable
// discrete).  Each value is truncated toward zero exactly as numpy's cast
// does; a NaN, infinite or out-of-int32 value raises `type` (ValueError, or
// the decoders' RuntimeError) "error in <name>: the <what> ... cannot be
// returned as int32 ..." naming the value, instead of an undefined cast.
array_t<int32_t> int32_result(const array_t<double>& a, const char* name, PyObject* type = PyExc_ValueError,
                              const char* what = "result value");

}  // namespace mvx
