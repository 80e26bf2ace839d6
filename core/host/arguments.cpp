// Out-of-line bodies of host/arguments.hpp.
#include <pybind11/pybind11.h>

#include "host/arguments.hpp"

namespace mvx {

// A null default marks a parameter required; bind counts the leading null defaults as the required
// ones.
Param req(const char* name) { return Param{name, py::object()}; }

Param opt(const char* name) { return Param{name, py::none()}; }

Param opt(const char* name, bool v) { return Param{name, py::bool_(v)}; }

Param opt(const char* name, double v) { return Param{name, py::float_(v)}; }

Param opt(const char* name, int v) { return Param{name, py::int_(v)}; }

// While def() reads a function's parameters, the text its bind() call leaves
// here; bind() then throws SignatureRead instead of binding.
static thread_local std::string* signature_sink = nullptr;

// "(A, B, metric='euclidean', Parallel=False)": the names, each default as
// its repr.
static std::string text_signature(std::initializer_list<Param> params) {
    std::string s = "(";
    for (const Param& p : params) {
        // s holds more than "(" once a name has been written, so the separator goes before every
        // name but the first.
        if (s.size() > 1) s += ", ";
        s += p.name;
        // Only optional parameters show a default, written as its repr, e.g. Parallel=False or
        // CV=None.
        if (p.dflt) s += "=" + std::string(py::repr(p.dflt));
    }
    return s + ")";
}

SignatureReading::SignatureReading(std::string* text) { signature_sink = text; }

SignatureReading::~SignatureReading() { signature_sink = nullptr; }

std::vector<py::object> bind(const char* fn, const py::args& args, const py::kwargs& kw,
                             std::initializer_list<Param> params) {
    // Signature reading happens before any argument is looked at, so calling with no arguments is
    // enough for def.
    if (signature_sink) {
        *signature_sink = text_signature(params);
        throw SignatureRead{};
    }
    const std::vector<Param> ps(params);
    const Py_ssize_t n = static_cast<Py_ssize_t>(ps.size());
    Py_ssize_t nreq = 0;
    while (nreq < n && !ps[nreq].dflt) ++nreq;
    const Py_ssize_t npos = static_cast<Py_ssize_t>(args.size());

    // Example: two required of five parameters, one positional given gives "takes at least 2
    // positional arguments (1 given)"; six given gives "at most 5".
    auto invalid = [&](Py_ssize_t found) {
        Py_ssize_t expected = found < nreq ? nreq : n;
        const char* how = nreq == n ? "exactly" : (found < nreq ? "at least" : "at most");
        raisef(PyExc_TypeError, "%.200s() takes %.8s %zd positional argument%.1s (%zd given)", fn, how, expected,
               expected == 1 ? "" : "s", found);
    };

    if (npos > n) invalid(npos);
    std::vector<py::object> v(ps.size());
    for (Py_ssize_t i = 0; i < npos; ++i) v[i] = args[i];

    if (kw.size() > 0) {
        Py_ssize_t left = static_cast<Py_ssize_t>(kw.size());
        for (Py_ssize_t i = npos; i < n; ++i) {
            // Once every keyword has been matched and only optional parameters remain, the rest
            // are left to their defaults.
            if (i >= nreq && left == 0) break;
            PyObject* item = PyDict_GetItemString(kw.ptr(), ps[i].name);
            if (item) {
                v[i] = py::reinterpret_borrow<py::object>(item);
                --left;
            } else if (i < nreq) {
                // A missing required parameter is reported with i as the count given, i.e. how
                // many leading parameters were filled.
                invalid(i);
            }
        }
        // Keywords left unmatched either name no parameter or repeat one already given
        // positionally. The full scan skips keys naming a parameter at or after npos and raises on
        // the first other.
        if (left > 0) {
            PyObject *key, *value;
            Py_ssize_t pos = 0;
            while (PyDict_Next(kw.ptr(), &pos, &key, &value)) {
                if (!PyUnicode_Check(key)) raisef(PyExc_TypeError, "%.200s() keywords must be strings", fn);
                const char* k = PyUnicode_AsUTF8(key);
                if (!k) raise_pending();
                Py_ssize_t j = 0;
                while (j < n && std::string(ps[j].name) != k) ++j;
                if (j >= npos && j < n) continue;
                if (j < npos) raisef(PyExc_TypeError, "%s() got multiple values for keyword argument '%U'", fn, key);
                raisef(PyExc_TypeError, "%s() got an unexpected keyword argument '%U'", fn, key);
            }
        }
    } else if (npos < nreq) {
        invalid(npos);
    }
    // Every required parameter is set by now, so only optional ones take their defaults here.
    for (Py_ssize_t i = npos; i < n; ++i)
        if (!v[i]) v[i] = ps[i].dflt;
    return v;
}

bool is_positive_int(py::handle o) { return is_int(o) && compare(o, 0, Py_GT); }

bool parallel_flag(py::handle o, const char* msg) {
    if (o.is_none()) return false;
    if (!is_bool(o)) fail(msg);
    // True is a singleton, so pointer identity decides the flag.
    return o.ptr() == Py_True;
}

void c_int_dims(const array& a) {
    // to_c_int raises OverflowError for any dimension past a C int.
    for (Py_ssize_t k = 0; k < a.ndim(); ++k) (void)to_c_int(a.shape(k));
}

void raise_need_more(Py_ssize_t have) {
    raisef(PyExc_ValueError, "need more than %zd value%.1s to unpack", have, have == 1 ? "" : "s");
}

[[noreturn]] static void raise_too_many(Py_ssize_t expected) {
    raisef(PyExc_ValueError, "too many values to unpack (expected %zd)", expected);
}

void check_unpack(Py_ssize_t have, Py_ssize_t expected) {
    if (have < expected) raise_need_more(have);
    if (have > expected) raise_too_many(expected);
}

Shape2 shape2(py::handle obj, Read how) {
    py::object shape = obj.attr("shape");
    if (how == Read::index) {
        // Reading entries before the size means a shape of fewer than two entries raises
        // IndexError from the missing entry.
        Shape2 s{owned(PySequence_GetItem(shape.ptr(), 0)), owned(PySequence_GetItem(shape.ptr(), 1))};
        s.ndim = PyObject_Size(shape.ptr());
        if (s.ndim < 0) raise_pending();
        return s;
    }
    py::tuple t = py::tuple(shape);
    check_unpack(static_cast<Py_ssize_t>(t.size()), 2);
    return Shape2{t[0], t[1]};
}

bool data_dims_are(py::handle obj, py::handle shape) {
    if (!is_ndarray(obj.ptr())) return true;
    const array a = py::reinterpret_borrow<array>(obj);
    const Py_ssize_t n = PyObject_Size(shape.ptr());
    if (n < 0) raise_pending();
    if (n != a.ndim()) return false;
    for (Py_ssize_t k = 0; k < n; ++k) {
        const py::object e = owned(PySequence_GetItem(shape.ptr(), k));
        // An entry that is not an int, or whose int overflows Py_ssize_t, makes the dimensions
        // differ; the overflow error is cleared, not raised.
        if (!PyLong_Check(e.ptr())) return false;
        const Py_ssize_t v = PyLong_AsSsize_t(e.ptr());
        if (v == -1 && PyErr_Occurred()) {
            PyErr_Clear();
            return false;
        }
        if (v != a.shape(k)) return false;
    }
    return true;
}

PopShape pop_shape(py::handle obj) {
    const Shape2 s = shape2(obj);
    const int Nind = to_c_int(s.rows);
    const int Lind = to_c_int(s.cols);
    return PopShape{Nind, Lind};
}

}  // namespace mvx
