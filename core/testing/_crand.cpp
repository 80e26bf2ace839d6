// _crand: the C generator replica, reachable from Python for the test suite.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include "common/crand.hpp"
#include "host/host.hpp"

namespace py = pybind11;

// `n` draws after srand(seed); the state is handed back to the C library.
static py::list seeded(uint32_t seed, int n) {
    py::list out;
    mvx::CRand g(seed);
    for (int i = 0; i < n; ++i) out.append(g.next());
    return out;
}

// `n` draws after srand(seed) and a skip of `skip` draws.
static py::list skipped(uint32_t seed, uint64_t skip, int n) {
    py::list out;
    mvx::CRand g(seed);
    g.skip(mvx::CRand::Skip(skip));
    for (int i = 0; i < n; ++i) out.append(g.next());
    return out;
}

// `n` draws continuing the C library generator without seeding it.
static py::list resumed(int n) {
    py::list out;
    mvx::CRand g = mvx::CRand::resume();
    for (int i = 0; i < n; ++i) out.append(g.next());
    return out;
}

PYBIND11_MODULE(_crand, m) {
    m.doc() = "Internal: the C library generator replica, for tests.";
    m.def("seeded", &seeded, py::arg("seed"), py::arg("n"));
    m.def("skipped", &skipped, py::arg("seed"), py::arg("skip"), py::arg("n"));
    m.def("resumed", &resumed, py::arg("n"));
}
