// mkbits: a random binary population, drawn from numpy's global generator.

#include <climits>

#include "common/polled.hpp"
#include "host/host.hpp"
#include "host/numpyctx.hpp"

namespace py = pybind11;

// clang-format off
static const char* const kDoc =
    "mkbits : function - (Create Binary Points)创建一个二进制种群染色体矩阵\n"
    "\n"
    "描述: 创建一个元素全为0或1的二进制种群染色体矩阵。\n"
    "\n"
    "语法:\n"
    "    Chrom = mkbits(Nind, Lind)\n"
    "    Chrom = mkbits(Nind, Lind, params2)\n"
    "\n"
    "输入参数:\n"
    "    Nind    - int, 种群个体数 (number of individuals)。\n"
    "    Lind    - int, 染色体长度 (chromosome length)。\n"
    "    params2 - 无用参数, 仅为了与同类函数(如mkmixed, mkperm)的调用方式保持兼容。\n"
    "\n"
    "输出参数:\n"
    "    Chrom   - 种群染色体矩阵, 每一行对应一个个体, 每一列对应一个基因,\n"
    "              元素全为0或1。\n"
    "\n"
    MVX_DOC_VERSION;
// clang-format on

// numpy.random.randint(2, size=(rows, cols)) of the legacy global generator
// in numpy's default 64-bit integer type, drawn here: that routine takes one
// 32-bit draw per element, in C order, and keeps its lowest bit (its masked
// bounded draw with the range 1 and the mask 1 never rejects).  The legacy
// stream is frozen by numpy, so the matrix and the generator's state after
// the call are exactly numpy's.  A value costs a draw through the bit
// generator's function pointer, about 8 steps.  The generator's lock is
// held around the blocks of draws, not across the polls between them.
static py::object draw_bits(const mvx::NumpyBitGen& g, Py_ssize_t rows, Py_ssize_t cols) {
    auto Chrom = mvx::empty<int64_t>(rows, cols);
    int64_t* out = mvx::data(Chrom);
    const size_t n = static_cast<size_t>(rows) * static_cast<size_t>(cols);
    uint32_t (*const next)(void*) = g.c.next_uint32;
    void* const state = g.c.state;
    mvx::LockedDraws held(g, "mkbits");
    mvx::polled_units(n, 8, held.stop(),
                      [out, next, state](size_t i) { out[i] = static_cast<int64_t>(next(state) & 1u); });
    return std::move(Chrom);
}

// Whether numpy's default integer type, numpy.dtype(int), is int64.
static bool default_int_is_int64() {
    static mvx::Once<bool> store;
    return store.get([] {
        const py::object d = mvx::call(mvx::numpy().attr("dtype"), py::type::of(py::int_()));
        return mvx::nd::is_descr(d.ptr()) && py::reinterpret_borrow<mvx::dtype>(d).equal(mvx::dtype::of<int64_t>());
    });
}

// A dimension of the matrix: an int above 0 (True counts as 1), read once as
// the value it holds, never through a subclass's comparisons or __int__.
// `whole` is that value as an exact int, kept whole beyond 64 bits so that
// numpy refuses a size as it would; `value` is it as C reads it, saturated.
struct Dimension {
    py::object whole;
    long long value;
};

static Dimension dimension(py::handle o, const char* msg) {
    if (!mvx::is_int(o)) mvx::fail(msg);
    py::object whole = mvx::exact_int(mvx::plain_number(o));
    const long long value = mvx::int_within(whole, 1, LLONG_MAX, msg);
    return {std::move(whole), value};
}

static py::object mkbits(py::args args, py::kwargs kw) {
    auto a = mvx::bind("mkbits", args, kw, {mvx::req("Nind"), mvx::req("Lind"), mvx::opt("params2")});
    static const char* const kNind =
        "error in mkbits: Nind must be a int number > 0. (种群个体数Nind必须是大于0的int类型数。)";
    static const char* const kLind =
        "error in mkbits: Lind must be a int number > 0. (染色体长度Lind必须是大于0的int类型数。)";
    const Dimension rows = dimension(a[0], kNind);
    const Dimension cols = dimension(a[1], kLind);
    if (default_int_is_int64() && rows.value <= mvx::kIntMax && cols.value <= mvx::kIntMax) {
        const mvx::NumpyBitGen g = mvx::numpy_global_bitgen();
        if (g) return draw_bits(g, static_cast<Py_ssize_t>(rows.value), static_cast<Py_ssize_t>(cols.value));
    }
    return mvx::call(mvx::numpy().attr("random").attr("randint"), 2,
                     mvx::arg("size") = mvx::make_tuple(rows.whole, cols.whole));
}

MVX_MODULE(mkbits, m) {
    mvx::def(m, "mkbits", &mkbits, kDoc);
}
