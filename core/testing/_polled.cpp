// _polled: the polled loop (common/polled.hpp), reachable from Python for the
// test suite: how it cuts rows, the draws of its seeded rows, a loop whose
// stated cost may differ from the work it does, with the gaps between its
// polls (core/testing/pollgaps.hpp), and the matrix product cut into blocks
// (refpoints/matprod.hpp) with a cut of the test's choosing.
#include <cstdint>
#include <new>
#include <vector>

#include "common/polled.hpp"
#include "host/host.hpp"
#include "host/stop.hpp"
#include "refpoints/matprod.hpp"
#include "testing/pollgaps.hpp"

namespace py = pybind11;

namespace {

// A count or a cost: ValueError below 0 (it would wrap to a huge size_t).
size_t count_arg(const py::object& o) {
    const long long v = mvx::cast<long long>(o);
    if (v < 0) mvx::raise(PyExc_ValueError, "_polled: a count or cost must not be negative");
    return static_cast<size_t>(v);
}

mvx::Rows rows_arg(const std::vector<py::object>& a, size_t first) {
    return mvx::Rows{count_arg(a[first]), count_arg(a[first + 1]), count_arg(a[first + 2]), count_arg(a[first + 3])};
}

// About `steps` nanoseconds of work the compiler cannot drop.
void work(uint64_t steps) {
    uint64_t x = steps;
    for (size_t k = 0; k < steps; ++k) {
        x = x * 6364136223846793005u + 1442695040888963407u;
        __asm__ volatile("" : "+r"(x));
    }
}

}  // namespace

// The calls polled_rows(Rows{count, length, item_cost, row_cost}) makes, as a list
// of (i, from, to).
static py::object pieces(py::args args, py::kwargs kw) {
    auto a = mvx::bind("pieces", args, kw,
                       {mvx::req("count"), mvx::req("length"), mvx::req("item_cost"), mvx::req("row_cost")});
    std::vector<size_t> calls;
    mvx::polled_rows(rows_arg(a, 0), mvx::interpreter_stop(),
                     [&](size_t i, size_t from, size_t to) { calls.insert(calls.end(), {i, from, to}); });
    py::list out;
    for (size_t k = 0; k < calls.size(); k += 3) out.append(mvx::make_tuple(calls[k], calls[k + 1], calls[k + 2]));
    return out;
}

// Rows of draws by the seeded rows loop: row i holds its row state (the
// first draw after its seeding) and then one draw per item, as a flat list.
static py::object seeded_rows(py::args args, py::kwargs kw) {
    auto a = mvx::bind("seeded_rows", args, kw,
                       {mvx::req("seed"), mvx::req("parallel"), mvx::req("count"), mvx::req("length"),
                        mvx::req("item_cost"), mvx::req("row_cost")});
    mvx::Seeder<> seeder(mvx::cast<int>(a[0]), mvx::cast<int>(a[1]) != 0);
    const mvx::Rows r = rows_arg(a, 2);
    if (r.length >= SIZE_MAX / sizeof(int32_t) || r.count > SIZE_MAX / sizeof(int32_t) / (r.length + 1))
        throw std::bad_alloc();  // a draw table beyond memory (MemoryError), not a product that wraps
    std::vector<int32_t> out(r.count * (r.length + 1));
    mvx::polled_seeded_rows_started(
        seeder, r, mvx::interpreter_stop(), [](mvx::CRand& g, size_t) { return g.next(); },
        [&out, L = r.length](mvx::CRand& g, int first, size_t i, size_t from, size_t to) {
            int32_t* row = out.data() + i * (L + 1);
            row[0] = first;
            for (size_t j = from; j < to; ++j) row[1 + j] = g.next();
        });
    py::list list;
    for (int32_t v : out) list.append(py::int_(v));
    return list;
}

// n units stated to cost `stated` steps each, each doing about `steps`
// steps of work: a loop that states its cost right, or wrong.
static py::object spin(py::args args, py::kwargs kw) {
    auto a = mvx::bind("spin", args, kw, {mvx::req("n"), mvx::req("stated"), mvx::req("steps")});
    const size_t steps = count_arg(a[2]);
    mvx::polled_units(count_arg(a[0]), count_arg(a[1]), mvx::interpreter_stop(), [steps](size_t) { work(steps); });
    return py::none();
}

// The same loop under a PollGaps: the steps of work done between two polls
// (from the start to the first, ..., from the last to the end).
static std::vector<uint64_t> spin_gaps(size_t n, size_t stated, uint64_t steps) {
    uint64_t done = 0;
    mvx::PollGaps gaps(&done);
    mvx::polled_units(n, stated, gaps.check(), [steps, &done](size_t) {
        work(steps);
        done += steps;
    });
    gaps.done();
    return gaps.gaps();
}

static py::object poll_gaps(py::args args, py::kwargs kw) {
    auto a = mvx::bind("poll_gaps", args, kw, {mvx::req("n"), mvx::req("stated"), mvx::req("steps")});
    py::list out;
    for (uint64_t g : spin_gaps(count_arg(a[0]), count_arg(a[1]), count_arg(a[2]))) out.append(py::int_(g));
    return out;
}

// matmul_t(a, b) cut as (whole_fmas, block_fmas, granule) say.
static py::object matmul_t(py::args args, py::kwargs kw) {
    auto a = mvx::bind("matmul_t", args, kw,
                       {mvx::req("a"), mvx::req("b"), mvx::req("whole_fmas"), mvx::req("block_fmas"),
                        mvx::req("granule")});
    const auto x = mvx::own_view<mvx::array_t<double>>(a[0], PyExc_TypeError, "a: a float64 array");
    // a matrix times its own transpose: one view of it for both
    const auto y = a[1].is(a[0]) ? x : mvx::own_view<mvx::array_t<double>>(a[1], PyExc_TypeError, "b: a float64 array");
    if (x.ndim() != 2 || y.ndim() != 2 || x.shape(1) != y.shape(1) || !(x.flags() & mvx::array::c_style) ||
        !(y.flags() & mvx::array::c_style))
        mvx::raise(PyExc_ValueError, "two C-contiguous matrices of as many columns");
    return mvx::matmul_t(x, y, mvx::interpreter_stop(),
                         mvx::ProductCut{count_arg(a[2]), count_arg(a[3]), count_arg(a[4])});
}

MVX_MODULE(_polled, m) {
    m.attr("__doc__") = py::str("Internal: the polled loop, for tests.");
    // the steps of a block: the first gap of units that state what they count
    uint64_t done = 0;
    mvx::PollGaps gaps(&done);
    mvx::polled_units(size_t(1) << 20, 64, gaps.check(), [&done](size_t) { done += 64; });
    m.attr("STEPS_PER_POLL") = py::int_(gaps.gaps().front());
    mvx::def(m, "pieces", &pieces, "The (i, from, to) calls of a loop over rows.");
    mvx::def(m, "seeded_rows", &seeded_rows, "The draws of a seeded loop over rows.");
    mvx::def(m, "spin", &spin, "n units of a stated cost, each doing `steps` steps of work.");
    mvx::def(m, "poll_gaps", &poll_gaps, "The steps of work between the polls of spin(n, stated, steps).");
    mvx::def(m, "matmul_t", &matmul_t, "numpy.matmul(a, b.T) cut into blocks of a's rows.");
}
