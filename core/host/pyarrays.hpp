// Arrays from Python: the conversions of an array argument, the checks of
// what numpy's functions returned, the copies a call owns, and the polled
// copies and row reads made in C where numpy would give the same array.
#pragma once

#include <pybind11/pytypes.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <type_traits>
#include <vector>

#include "common/int32.hpp"
#include "common/polled.hpp"
#include "host/errors.hpp"
#include "host/ndarray.hpp"
#include "host/pycall.hpp"
#include "host/stop.hpp"

namespace mvx {

namespace py = pybind11;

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

// What <fn> returned, `r`, to read or to write into: an ndarray (a subclass
// counts) with the dimensions asked for, element type `dt` when given, and
// what `use` needs of it:
//
//   Use::any          nothing more (numpy's own operations read it);
//   Use::read         readable in place by a kernel (readable_in_place);
//   Use::write        written by a kernel: readable in place, and made for
//                     this call (below);
//   Use::numpy_write  written by numpy's own operations: C- or Fortran-
//                     contiguous in any byte order, and made for this call.
//
// Made for this call: `r` its only reference (held_alone), and owning its
// buffer or a view whose bases are held by their views alone, so that no
// array of the caller's, no other view and no other object sees its memory.
// For a write, call it in a statement of its own, once the temporaries of
// the call that made `r` are gone.
//
// The dimensions: `like`'s own where `like` (the argument <fn> was handed,
// or py::handle() for none) is an ndarray (one entry for a 0-d one, as
// numpy.ascontiguousarray makes it); or `dims` (an entry -1 takes any
// length).
enum class Use { any, read, write, numpy_write };
array numpy_result(py::handle r, const char* fn, py::handle like = py::handle(), Use use = Use::any);
array numpy_result(py::handle r, const char* fn, std::initializer_list<Py_ssize_t> dims, Use use = Use::any,
                   const dtype* dt = nullptr);

// Whether `r` is an ndarray that the call alone holds: r's reference the
// only one, no weak reference, and its memory its own or its base chain's,
// each base held by its view alone.  Asked before anything else takes a
// reference to r.  The reference counts read here are the whole truth only
// under the interpreter lock, which every call holds from start to end:
// free-threaded builds are not supported (a module's import turns the lock
// back on there), and CPython's documentation points such a build to
// PyUnstable_Object_IsUniquelyReferenced instead.
bool held_alone(py::handle r);

// numpy.vstack(arrays): where `arrays` is a non-empty list of plain 2-D
// C-contiguous ndarrays of one numeric element type (native byte order) and
// one column count, the same array made here between polls.
py::object vstack(py::handle arrays);

// ---------------------------------------------------- copies it owns --

// A copy the call owns: an array that no array of the caller's, no view and
// no other object sees, so the call may write into it (and a value in it
// stays as it was read, whatever Python code runs meanwhile).
//
//   own_copy(obj)               obj.copy()
//   own_copy<T>(arr)            arr.astype(T), array_t<T> (own_copy(arr, e)
//                               for an element type known at run time)
//   own_copy<T>(arr, Layout::c) the same in C order whatever the result's
//                               own layout: what is read as a flat buffer of
//                               size() values (a row that a subclass's
//                               indexing gives may be a strided view, and
//                               its astype may return any layout)
//   own_copy(Returned{r})       r, what a Python call returned (a method of
//                               the caller's object, a function a host may
//                               replace), as it is when held_alone says the
//                               call alone holds it, else numpy's copy
//                               (element type kept); an object that is no
//                               ndarray as it is.  Handed over as a
//                               temporary (moved), so the caller's own
//                               reference is the one the test allows.
//
// obj.copy() and arr.astype(T) are the object's own methods (a subclass's
// run), except for a plain C-contiguous ndarray of numbers whose element
// type stays: numpy's copy is made here, between polls (a large copy into
// fresh memory answers Ctrl-C).  What the method returned is checked and
// held as the call's own (own_copy(Returned)); astype's is converted by
// numpy's C interface to element type T whatever its dtype attribute says,
// aligned, in the machine's byte order and C-contiguous when arr is:
// TypeError when it is no ndarray, ValueError when arr is an array whose own
// dimensions differ from it.
struct Returned {
    py::object value;
};
enum class Layout { kept, c };
py::object own_copy(py::handle obj);
py::object own_copy(Returned r);
array own_copy(py::handle arr, Elem e, Layout layout = Layout::kept);
template <typename T>
inline array_t<T> own_copy(py::handle arr, Layout layout = Layout::kept) {
    return py::reinterpret_borrow<array_t<T>>(own_copy(arr, elem_of<T>(), layout));
}

// ------------------------------------------- an argument as a C array --

// This argument as a C array that the call may read: `arr` as a C-contiguous
// array whose buffer a kernel may read in place (aligned, in the machine's
// byte order), returned as an array of the call's own that no Python code
// can reach (a plain numpy.ndarray view with its own dimensions, strides and
// element type, or a copy), so that Python code that sets arr.dtype,
// arr.shape or arr.strides in place later, or runs in arr's methods,
// changes nothing the call reads.  c_array(arr) keeps the element type;
// c_array<T>(arr) gives element type T.  Nothing the caller holds is ever
// written.
//
// The policy on an ndarray subclass's methods: numpy converts, and the
// argument's own astype runs where the element type must change.  The
// layout is numpy's: a plain view of the array itself when it is readable
// in place (made in C: no __array_finalize__ runs), else
// numpy.ascontiguousarray(arr), copied once more by numpy.array into aligned
// memory in the machine's byte order where that view still is unaligned or
// byte-swapped (no method of a subclass runs: numpy's functions make a plain
// array of its buffer).  What numpy returned is held to arr's own dimensions
// as the call was given them (numpy_result), read as C-contiguous, aligned
// and native only when its flags say so, and viewed anew where anything
// else holds it.  Then, for c_array<T>, an array of another element type is
// converted (converted<T>): by arr's own astype where the view is arr's own
// buffer (a subclass's astype runs for a subclass that was readable in
// place), by numpy's for the plain copy, its result held to the view's
// dimensions and read through a plain view; one of element type T is read
// in place.
array c_array(py::handle arr);
array c_array(py::handle arr, Elem e);

template <typename T>
inline array_t<T> c_array(py::handle arr) {
    return py::reinterpret_borrow<array_t<T>>(c_array(arr, elem_of<T>()));
}

// `view`, an array of the call's own whose dimensions the call trusts (what
// c_array made of `given`, or a plain view of it), with element type e (T):
// view itself where it has that type; else, where view is `given`'s own
// buffer and `given` an ndarray subclass, given's own astype, its result
// held to view's dimensions; else numpy's astype of view (own_copy).
// c_array<T>(arr) is converted<T>(arr, c_array(arr)).
array converted(py::handle given, const array& view, Elem e);
template <typename T>
inline array_t<T> converted(py::handle given, const array& view) {
    return py::reinterpret_borrow<array_t<T>>(converted(given, view, elem_of<T>()));
}
// The object whose methods the call asks for what `given` holds (a row by
// its indexing, say), where `c` is what c_array made of it: given itself
// where c is a view of given's own buffer and given an ndarray subclass, so
// the subclass's methods are the ones asked; else c.  What the methods
// return is input, held to the dimensions of c.
py::object methods_of(py::handle given, const py::object& c);

// `view`, the call's own view of `given` whose dimensions the call checked,
// as c_array<T>(given) gives it: C-contiguous (c_array(view)), converted by
// given's own astype where given is a subclass read in place.
template <typename T>
inline array_t<T> c_array(py::handle given, const array& view) {
    return converted<T>(given, c_array(view));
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

// ------------------------- float64 matrix rows in C++ (decoders, clampback) --
// An operator that copies rows of a float64 descriptor (astype to float64 or
// int32) can read them directly when the descriptor is a plain ndarray; an
// int32 result is made from its float64 form by one guarded conversion.

// Exactly numpy.ndarray, not a subclass (which may redefine its shape or
// its indexing).
bool is_plain_ndarray(py::handle o);

// A plain view made by the call: an ndarray (of a subclass too) as a new
// numpy.ndarray over the same buffer, with its own dimensions, strides and
// element type (numpy's C view: none of the subclass's methods runs), so
// that numpy's functions give the values what they give a plain array of
// them, and Python code that sets the argument's fields in place changes
// nothing read through it; any other object as it is.
py::object plain_view(py::handle o);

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
    const auto a = as_array(obj, "a float64 matrix");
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
