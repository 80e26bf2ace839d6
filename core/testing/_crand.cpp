// _crand: the C generator replica, reachable from Python for the test suite.
#include "common/crand.hpp"
#include "host/host.hpp"

namespace py = pybind11;

static py::list draws(mvx::CRand& g, const py::object& n) {
    py::list out;
    const int count = mvx::cast<int>(n);
    for (int i = 0; i < count; ++i) out.append(py::int_(g.next()));
    return out;
}

// `n` draws after srand(seed); the state is handed back to the C library.
static py::object seeded(py::args args, py::kwargs kw) {
    auto a = mvx::bind("seeded", args, kw, {mvx::req("seed"), mvx::req("n")});
    mvx::CRand g(static_cast<uint32_t>(mvx::cast<long long>(a[0])));
    return draws(g, a[1]);
}

// `n` draws after srand(seed) and a skip of `skip` draws.
static py::object skipped(py::args args, py::kwargs kw) {
    auto a = mvx::bind("skipped", args, kw, {mvx::req("seed"), mvx::req("skip"), mvx::req("n")});
    mvx::CRand g(static_cast<uint32_t>(mvx::cast<long long>(a[0])));
    g.skip(mvx::CRand::Skip(static_cast<uint64_t>(mvx::cast<long long>(a[1]))));
    return draws(g, a[2]);
}

// `n` draws continuing the C library generator without seeding it.
static py::object resumed(py::args args, py::kwargs kw) {
    auto a = mvx::bind("resumed", args, kw, {mvx::req("n")});
    mvx::CRand g = mvx::CRand::resume();
    return draws(g, a[0]);
}

MVX_MODULE(_crand, m) {
    m.attr("__doc__") = py::str("Internal: the C library generator replica, for tests.");
    mvx::def(m, "seeded", &seeded, "`n` draws after srand(seed).");
    mvx::def(m, "skipped", &skipped, "`n` draws after srand(seed) and a skip of `skip` draws.");
    mvx::def(m, "resumed", &resumed, "`n` draws continuing the C library generator.");
}
