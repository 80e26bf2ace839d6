// Calling Python from a module file without pybind11's casting machinery:
//
//   mvx::call(f, a, b, mvx::arg("axis") = 0)   f(a, b, axis=0)
//   mvx::make_tuple(a, b)                      (a, b)
//   mvx::cast<int64_t>(o)                      pybind11's int conversion
//   mvx::import("sys")                         the module
//
// Arguments are Python objects (handles, objects, accessors such as
// o.attr("x") or t[0]) or C values: bool, integers, double, const char*.
// The call is the interpreter's call of f with those positional and keyword
// arguments, as pybind11's f(...) makes it; a Python exception is raised as
// error_already_set.
#pragma once

#include <pybind11/pytypes.h>

#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>

namespace mvx {

namespace py = pybind11;

// A C value or Python object as a Python object.
template <typename A>
py::object to_object(A&& a) {
    using D = std::decay_t<A>;
    if constexpr (std::is_same<D, bool>::value) {
        return py::bool_(a);
    } else if constexpr (std::is_integral<D>::value) {
        return py::int_(a);
    } else if constexpr (std::is_floating_point<D>::value) {
        return py::float_(static_cast<double>(a));
    } else if constexpr (std::is_same<D, const char*>::value || std::is_same<D, char*>::value ||
                         std::is_same<D, std::string>::value) {
        return py::str(a);
    } else {
        static_assert(std::is_convertible<A, py::object>::value || std::is_base_of<py::handle, D>::value,
                      "a Python object, bool, number or string");
        if constexpr (std::is_base_of<py::handle, D>::value) return py::reinterpret_borrow<py::object>(a);
        else return py::object(std::forward<A>(a));
    }
}

// A keyword argument: mvx::arg("name") = value.
struct Kwarg {
    const char* name;
    py::object value;
};
struct arg {
    explicit arg(const char* n) : name(n) {}
    template <typename V>
    Kwarg operator=(V&& v) const {
        return Kwarg{name, to_object(std::forward<V>(v))};
    }
    const char* name;
};

// f(*args, **kwargs); kwargs may be a null handle (no keywords).
py::object call_with(py::handle f, const py::tuple& args, py::handle kwargs);

namespace detail {
template <typename A>
constexpr bool is_kwarg = std::is_same<std::decay_t<A>, Kwarg>::value;

template <typename A>
void put(py::tuple& args, py::dict* kw, size_t& i, A&& a) {
    if constexpr (is_kwarg<A>) {
        (*kw)[a.name] = a.value;
    } else {
        PyTuple_SET_ITEM(args.ptr(), static_cast<Py_ssize_t>(i++), to_object(std::forward<A>(a)).release().ptr());
    }
}
}  // namespace detail

template <typename... A>
py::object call(py::handle f, A&&... a) {
    constexpr size_t nkw = (0 + ... + (detail::is_kwarg<A> ? 1 : 0));
    py::tuple args(sizeof...(A) - nkw);
    size_t i = 0;
    if constexpr (nkw == 0) {
        (detail::put(args, nullptr, i, std::forward<A>(a)), ...);
        return call_with(f, args, py::handle());
    } else {
        py::dict kw;
        (detail::put(args, &kw, i, std::forward<A>(a)), ...);
        return call_with(f, args, kw);
    }
}

template <typename... A>
py::tuple make_tuple(A&&... a) {
    py::tuple t(sizeof...(A));
    size_t i = 0;
    (PyTuple_SET_ITEM(t.ptr(), static_cast<Py_ssize_t>(i++), to_object(std::forward<A>(a)).release().ptr()), ...);
    return t;
}

// pybind11's conversion of a Python object to a C integer (py::cast<T>).
template <typename T>
T cast(py::handle o);
template <>
int cast<int>(py::handle o);
template <>
long cast<long>(py::handle o);
template <>
long long cast<long long>(py::handle o);

// import name
py::object import(const char* name);

}  // namespace mvx
