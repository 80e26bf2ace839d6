// migrate: the migration plan between subpopulations (who emigrates, who
// stays, where the immigrants come from), drawn from numpy's global generator.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "host/host.hpp"
#include "host/numpyctx.hpp"
#include "host/stop.hpp"
#include "host/version.hpp"
#include "common/int32.hpp"
#include "common/polled.hpp"
#include "selection/kernels/migrate.hpp"

namespace py = pybind11;

// clang-format off
static const char* const kDoc =
    "migrate : function - 种群迁移(Migration between subpopulations)\n"
    "\n"
    "描述:\n"
    "    为多个并列的子种群规划一次迁移: 每个种群按迁移率MIGR选出迁出的个体, 确定留下的个体,\n"
    "    并按迁移结构Structure确定每个种群从哪个种群接收迁入个体。本函数不移动染色体,\n"
    "    只返回索引号, 调用者据此重组各种群。随机数来自numpy的全局随机数生成器\n"
    "    (numpy.random.randint和numpy.random.choice)。\n"
    "    每个种群的迁出个体数MigNum = int(float32(n) * float32(MIGR)), 至少为1, 至多为n。\n"
    "    注意: Replacement为1时, 留下的个体只从前n - MigNum + 1个位置中抽取, 因此一个个体可能\n"
    "    既迁出又留下, 而最后MigNum - 1个个体一定不会留下; Replacement为2而Select为0时,\n"
    "    一个个体同样可能既迁出又留下。\n"
    "    例如: PopSizes = [2, 2, 2], MIGR = 0.5, Structure = 2, Select = 0, Replacement = 0,\n"
    "    则每个种群迁出1个个体, FromPlaces = [2, 0, 1](种群0接收种群2的迁出个体, 依此类推)。\n"
    "    若各种群迁出的个体的局部索引号依次为0, 1, 0, 则Separate为True时返回\n"
    "    Aborigines = [[1], [0], [1]], Foreigners = [[0], [0], [1]], FromPlaces = [2, 0, 1];\n"
    "    Separate为False时返回[[4, 1], [0, 2], [3, 5]]。\n"
    "\n"
    "语法:\n"
    "    Aborigines, Foreigners, FromPlaces = migrate(PopSizes)\n"
    "    Aborigines, Foreigners, FromPlaces = migrate(PopSizes, MIGR)\n"
    "    Aborigines, Foreigners, FromPlaces = migrate(PopSizes, MIGR, Structure)\n"
    "    Aborigines, Foreigners, FromPlaces = migrate(PopSizes, MIGR, Structure, Select)\n"
    "    Aborigines, Foreigners, FromPlaces = migrate(PopSizes, MIGR, Structure, Select, Replacement)\n"
    "    Aborigines, Foreigners, FromPlaces = migrate(PopSizes, MIGR, Structure, Select, Replacement, FitnVs)\n"
    "    Indices = migrate(PopSizes, MIGR, Structure, Select, Replacement, FitnVs, False)\n"
    "\n"
    "输入参数:\n"
    "    PopSizes    : list - 各种群的个体数, 至少2个种群, 每个都必须大于0。\n"
    "    MIGR        : float - 迁移率, 在(0, 1]之间, 缺省为0.2。\n"
    "    Structure   : int - 迁移结构, 缺省为0: 0为完全网状结构(所有种群统一随机偏移),\n"
    "                  1为邻近结构(每个种群从相邻的前一个或后一个种群接收), 2为环状结构\n"
    "                  (种群i从种群i-1接收, 种群0从最后一个种群接收)。\n"
    "    Select      : int - 迁出个体的选择方式, 缺省为0: 0为随机选择, 1为选择适应度最大的个体。\n"
    "    Replacement : int - 留下个体的确定方式, 缺省为0: 0为迁出的个体离开, 其余的留下;\n"
    "                  1为随机留下一部分个体; 2为除适应度最大的MigNum个个体外全部留下。\n"
    "    FitnVs      : list - 各种群的适应度列向量(n_i行1列)组成的列表, 每个种群一列,\n"
    "                  长度等于该种群的个体数; Select为1或Replacement为2时必须给出, 否则不使用。\n"
    "    Separate    : bool - 缺省为True: 返回各种群的局部索引号; False: 返回全局索引号。\n"
    "\n"
    "输出参数:\n"
    "    Aborigines  : list - 每个种群留下的个体的局部索引号(int)列表。\n"
    "    Foreigners  : list - 每个种群接收的迁入个体在其来源种群中的局部索引号(numpy.int32)列表;\n"
    "                  来源相同的种群共用同一个列表对象。\n"
    "    FromPlaces  : array - 每个种群的迁入个体的来源种群编号(int32)。\n"
    "    Indices     : list - Separate为False时, 每个种群迁移后的全部个体的全局索引号(int)列表,\n"
    "                  迁入的个体在前。\n"
    "\n"
    MVX_DOC_VERSION;
// clang-format on

#define MVX_MIGRATE_ERR(TEXT) "error in migrate: " TEXT

// What the loops over populations count per population (StopMeter): its
// Python objects, vectors and calls, about a microsecond, besides what its
// members cost in each loop.
constexpr size_t kPopulationSteps = 1024;

// A numpy integer array as int64 values, copied a block at a time (read in
// C order, whatever layout astype gave).  An int64 array in C order, as
// argsort and choice give, is read where it lies: no copy of fresh memory.
static std::vector<int64_t> int64_values(const py::object& arr) {
    const bool in_place = mvx::is_ndarray(arr) && [&arr] {
        const mvx::array own = mvx::as_array(arr, "an index array");
        return mvx::has_dtype<int64_t>(own) && (own.flags() & mvx::array::c_style) != 0;
    }();
    const mvx::array_t<int64_t, mvx::array::c_style | mvx::array::forcecast> a(
        in_place ? py::reinterpret_borrow<py::object>(arr) : py::object(mvx::own_copy<int64_t>(arr)));
    std::vector<int64_t> v;
    v.reserve(static_cast<size_t>(a.size()));
    mvx::polled_blocks(static_cast<size_t>(a.size()), 1, mvx::interpreter_stop(),
                       [&v, from = a.data()](mvx::Block b) { v.insert(v.end(), from + b.lo, from + b.hi); });
    return v;
}

// What numpy.random returned for the plan (a function the host replaced
// included) as int64 values: a 1-D integer array of `count` values, each of
// which `ok` admits, since they index populations and their members; anything
// else raises ValueError "migrate: <call> must give <want>" before a value is
// used.
template <typename Ok>
static std::vector<int64_t> drawn(const py::object& result, int64_t count, Ok ok, const std::string& call,
                                  const std::string& want) {
    const auto refuse = [&] { mvx::raise(PyExc_ValueError, "migrate: " + call + " must give " + want); };
    if (!mvx::is_ndarray(result)) refuse();
    const mvx::array a = mvx::as_array(result, "numpy.random's result");
    const char kind = a.dtype().kind();
    if ((kind != 'i' && kind != 'u') || a.ndim() != 1 || a.shape(0) != count) refuse();
    std::vector<int64_t> v = int64_values(result);
    // a value tested
    if (static_cast<int64_t>(v.size()) != count ||
        !mvx::polled_while(v.size(), 1, mvx::interpreter_stop(), [p = v.data(), ok](size_t k) { return ok(p[k]); }))
        refuse();
    return v;
}

// A list of Python ints: an int made per value, about 32 steps.
static py::list int_list(const std::vector<int64_t>& v) {
    py::list out(v.size());
    mvx::polled_units(v.size(), 32, mvx::interpreter_stop(), [list = out.ptr(), from = v.data()](size_t k) {
        PyObject* x = PyLong_FromLongLong(from[k]);
        if (!x) throw py::error_already_set();
        PyList_SET_ITEM(list, static_cast<Py_ssize_t>(k), x);
    });
    return out;
}

// The list of an int32 array's elements (numpy int32 scalars), as list()
// makes it, taken in slices: a numpy scalar made per value, about 64 steps.
static py::list scalar_list(const std::vector<int64_t>& v) {
    mvx::array_t<int32_t> e(static_cast<Py_ssize_t>(v.size()));
    const mvx::StopCheck stop = mvx::interpreter_stop();
    mvx::polled_units(v.size(), 1, stop,
                      [to = e.mutable_data(), from = v.data()](size_t k) { to[k] = static_cast<int32_t>(from[k]); });
    py::list out;
    mvx::polled_blocks(v.size(), 64, stop, [&out, &e](mvx::Block b) {
        mvx::call(out.attr("extend"), e[py::slice(static_cast<Py_ssize_t>(b.lo), static_cast<Py_ssize_t>(b.hi), 1)]);
    });
    return out;
}

// The 32-bit float of the rate: a float as it is, anything else through the
// interpreter's float conversion.
static float to_float32(py::handle o) {
    const double d = PyFloat_Check(o.ptr()) ? PyFloat_AS_DOUBLE(o.ptr()) : PyFloat_AsDouble(o.ptr());
    if (d == -1.0 && PyErr_Occurred()) throw py::error_already_set();
    return static_cast<float>(d);
}

// What the checks yield.
struct Plan {
    float MIGR;
    int Structure, Select, Replacement;
    bool separate;
    std::vector<int64_t> n, start;            // sizes, truncated toward zero, and first global positions
    std::vector<std::vector<int64_t>> rank;   // local positions from the fittest down (Select 1 or Replacement 2)
};

// Checks 1 - 3: the sizes as 32-bit ints, truncated toward zero; a size is
// a few tests.
static void population_sizes(const py::object& PopSizes, const py::object& Separate, Plan& p) {
    const py::object& np = mvx::numpy();
    if (!PyList_Check(PopSizes.ptr()))
        mvx::fail(MVX_MIGRATE_ERR("The type of PopSizes must list. (输入参数PopSizes必须是list类型。)"));
    // numpy converts a copy of the list, which holds its own references:
    // numpy reads a list's entries without holding them, and Python code it
    // runs meanwhile (a signal handler) may empty the caller's list.
    const py::object entries = mvx::owned(PyList_GetSlice(PopSizes.ptr(), 0, PY_SSIZE_T_MAX));
    const mvx::array sizes = mvx::call(np.attr("array"), entries);
    PyObject* le = PyObject_RichCompare(sizes.ptr(), py::int_(0).ptr(), Py_LE);
    if (!le) throw py::error_already_set();
    static const char* const kNotPositive =
        MVX_MIGRATE_ERR("The size of every population must be bigger than 0. (种群规模必须大于0。)");
    if (py::bool_(mvx::call(np.attr("any"), py::reinterpret_steal<py::object>(le)))) mvx::fail(kNotPositive);
    // The count and the values are the array's, made once: the comparison and
    // the conversion below run the entries' own methods, which may change the
    // list (a list of one dimension has as many entries as its array).
    const int SUBPOP = mvx::to_c_int(sizes.ndim() > 0 ? sizes.shape(0) : 0);
    if (sizes.ndim() != 1)
        mvx::raisef(PyExc_ValueError, "Buffer has wrong number of dimensions (expected %d, got %d)", 1,
                    static_cast<int>(sizes.ndim()));
    const mvx::StopCheck stop = mvx::interpreter_stop();
    p.n = mvx::polled_fill<int64_t>(static_cast<size_t>(SUBPOP), 0, stop);
    p.start = mvx::polled_fill<int64_t>(p.n.size(), 0, stop);
    const auto f = mvx::own_copy<double>(sizes, mvx::Layout::c);  // of sizes' own dimensions
    int64_t total = 0;
    mvx::polled_units(p.n.size(), 4, stop, [&total, d = f.data(), n = p.n.data(), start = p.start.data()](size_t i) {
        // the test again on the value read, whatever an entry's comparison answered
        if (d[i] <= 0) mvx::fail(kNotPositive);
        const double v = std::trunc(d[i]);
        if (std::isnan(v)) mvx::raise(PyExc_ValueError, "cannot convert float NaN to integer");
        if (!mvx::truncates_to_int32(v)) mvx::raise(PyExc_OverflowError, "value too large to convert to int");
        n[i] = static_cast<int64_t>(v);
        start[i] = total;
        total += n[i];
    });
    if (Separate.ptr() == Py_False && total > mvx::kIntMax)
        mvx::raise(PyExc_OverflowError, "value too large to convert to int");
}

// Checks 4 - 8.
static void check_options(const Plan& p) {
    if (p.n.size() < 2)
        mvx::fail(MVX_MIGRATE_ERR("The number of populations must be bigger than 1. (种群数目必须大于1。)"));
    if (p.MIGR > 1.0f || p.MIGR <= 0.0f)  // a NaN rate passes
        mvx::fail(MVX_MIGRATE_ERR("Migration rate must be in (0, 1]. (子种群间的迁移概率MIGR必须在(0, 1]之间。)"));
    if (p.Structure < 0 || p.Structure > 2)
        mvx::fail(MVX_MIGRATE_ERR("Structure must be 0, 1 or 2. (迁移种群的结构Structure必须是0, 1或2。)"));
    if (p.Select != 0 && p.Select != 1)
        mvx::fail(MVX_MIGRATE_ERR("Select must be 0 or 1. (输入参数Select必须是0或1。)"));
    if (p.Replacement < 0 || p.Replacement > 2)
        mvx::fail(MVX_MIGRATE_ERR("Replacement must be 0, 1 or 2. (输入参数Replacement必须是0，1或2。)"));
}

// The ranks of a plain float64, int64 or int32 column whose values are all
// distinct, sorted here between polls: numpy's argsort of the negated column
// (of its bitwise complement for integers), NaN last, is the one order of
// distinct keys, whatever sort makes it.  False, with `rank` unset, where two
// keys tie (two NaN, 0.0 and -0.0 too): numpy's own unstable sort then orders
// them.  A key made per member, a comparison about 4 steps.
template <typename T>
static bool distinct_ranks(const mvx::array& col, std::vector<int64_t>& rank, const mvx::StopCheck& stop) {
    struct Entry {
        T key;
        int64_t at;
    };
    const size_t n = static_cast<size_t>(col.shape(0));
    const char* data = static_cast<const char*>(col.data());
    const Py_ssize_t step = col.strides(0);
    std::vector<Entry> e;
    e.reserve(n);
    mvx::polled_blocks(n, 2, stop, [&e, data, step](mvx::Block b) {
        for (size_t k = b.lo; k < b.hi; ++k) {
            T v;
            std::memcpy(&v, data + static_cast<Py_ssize_t>(k) * step, sizeof v);
            if constexpr (std::is_floating_point_v<T>) e.push_back(Entry{-v, static_cast<int64_t>(k)});
            else e.push_back(Entry{static_cast<T>(~v), static_cast<int64_t>(k)});
        }
    });
    // the key order, NaN after every number, equal keys by position
    auto less = [](const Entry& a, const Entry& b) {
        if (a.key < b.key) return true;
        if (b.key < a.key) return false;
        if constexpr (std::is_floating_point_v<T>) {
            const bool na = std::isnan(a.key), nb = std::isnan(b.key);
            if (na != nb) return nb;
        }
        return a.at < b.at;
    };
    mvx::StopMeter meter(stop);
    mvx::polled_sort(e.begin(), e.end(), 4, meter, less);
    const bool distinct = mvx::polled_while(n > 0 ? n - 1 : 0, 2, stop, [p = e.data()](size_t k) {
        const T a = p[k].key, b = p[k + 1].key;
        if constexpr (std::is_floating_point_v<T>) return a < b || (std::isnan(b) && !std::isnan(a));
        else return a < b;
    });
    if (!distinct) return false;
    rank.clear();
    rank.reserve(n);
    mvx::polled_blocks(n, 1, stop, [&rank, p = e.data()](mvx::Block b) {
        for (size_t k = b.lo; k < b.hi; ++k) rank.push_back(p[k].at);
    });
    return true;
}

// The most members whose ranks numpy's argsort makes: at most about a
// twentieth of a second of CPU between two polls on a slow, busy core
// (0.05 to 0.06 s measured for 2^19 distinct doubles with every core busy,
// 0.15 s for 2^20); a larger population is sorted here.
constexpr Py_ssize_t kNumpySortMax = Py_ssize_t(1) << 19;

// distinct_ranks for a column numpy would sort by value (a plain ndarray of
// float64, int64 or int32) of more than kNumpySortMax members.
static bool ranks_sorted_here(const py::object& column, std::vector<int64_t>& rank, const mvx::StopCheck& stop) {
    if (!mvx::is_plain_ndarray(column)) return false;
    const mvx::array col = mvx::as_array(column, "a plain ndarray");
    if (col.ndim() != 1 || col.shape(0) <= kNumpySortMax) return false;
    if (mvx::has_dtype<double>(col)) return distinct_ranks<double>(col, rank, stop);
    if (mvx::has_dtype<int64_t>(col)) return distinct_ranks<int64_t>(col, rank, stop);
    if (mvx::has_dtype<int32_t>(col)) return distinct_ranks<int32_t>(col, rank, stop);
    return false;
}

// Check 9 and the fitness ranks, local positions from the fittest down: a
// population's numpy calls, and per member its sort and its checks, about
// 64 steps.
static void fitness_ranks(const py::object& FitnVs, Plan& p) {
    if (p.Select != 1 && p.Replacement != 2) return;
    const py::object& np = mvx::numpy();
    if (FitnVs.is_none())
        mvx::fail(
            MVX_MIGRATE_ERR("FitnVs must not be None when Select=1 or Replacement=2 . "
                            "(当Select=1或Replacement=2时，必须传入FitnVs参数。)"));
    const char* bad = MVX_MIGRATE_ERR(
        "FitnVs must hold one fitness column per population, as long as that "
        "population. (FitnVs必须为每个种群提供一列适应度，其长度等于该种群的规模。)");
    if (py::len(FitnVs) < p.n.size()) mvx::fail(bad);
    p.rank.resize(p.n.size());
    const mvx::StopCheck stop = mvx::interpreter_stop();
    mvx::StopMeter meter(stop);
    for (size_t i = 0; i < p.n.size(); ++i) {
        py::object column = py::object(py::object(FitnVs[py::int_(i)]).attr("T"))[py::int_(0)];
        if (mvx::cast<int>(mvx::call(np.attr("ndim"), column)) != 1 ||
            mvx::cast<int64_t>(mvx::call(np.attr("size"), column)) != p.n[i])
            mvx::fail(bad);
        // Descending fitness: the negated column, or for integers its bitwise
        // complement (-x - 1, which neither wraps nor reorders).
        if (!ranks_sorted_here(column, p.rank[i], stop)) {
            const char kind = mvx::array(column).dtype().kind();
            py::object key = mvx::call(np.attr(kind == 'i' || kind == 'u' ? "invert" : "negative"), column);
            mvx::poll_interpreter();
            // numpy's one sort, ties in its own order (deaf to Ctrl-C until it ends)
            p.rank[i] = int64_values(mvx::call(np.attr("argsort"), key));
        }
        // The ranks index the population: an object whose size or order
        // said otherwise is refused before they are used.
        const std::vector<int64_t>& r = p.rank[i];
        const int64_t size = p.n[i];
        if (static_cast<int64_t>(r.size()) != size ||
            !mvx::polled_while(r.size(), 1, stop, [v = r.data(), size](size_t k) { return v[k] >= 0 && v[k] < size; }))
            mvx::fail(bad);
        meter.add(kPopulationSteps + 64 * r.size());
    }
}

// The source of every population, by Structure.
static mvx::array_t<int32_t> sources(const Plan& p) {
    py::object random = mvx::numpy().attr("random");
    const int SUBPOP = static_cast<int>(p.n.size());
    const mvx::StopCheck stop = mvx::interpreter_stop();
    std::vector<int64_t> step;
    if (p.Structure == 0) {
        const int64_t r = mvx::cast<int64_t>(mvx::call(random.attr("randint"), SUBPOP));
        if (r < 0 || r >= SUBPOP)
            mvx::raise(PyExc_ValueError, "migrate: numpy.random.randint(" + std::to_string(SUBPOP) +
                                             ") must give an integer within 0 .. " + std::to_string(SUBPOP - 1));
        step = mvx::polled_fill(p.n.size(), r, stop);
    } else if (p.Structure == 1) {
        py::list sides;
        sides.append(py::int_(-1));
        sides.append(py::int_(1));
        step = drawn(mvx::call(random.attr("choice"), sides, mvx::arg("size") = SUBPOP), SUBPOP,
                     [](int64_t d) { return d == -1 || d == 1; },
                     "numpy.random.choice([-1, 1], size=" + std::to_string(SUBPOP) + ")",
                     "a 1-D integer array of " + std::to_string(SUBPOP) + " steps -1 or 1");
    } else {
        step = mvx::polled_fill<int64_t>(p.n.size(), -1, stop);
    }
    mvx::array_t<int32_t> fromPlaces(SUBPOP);
    mvx::from_places(step.data(), fromPlaces.mutable_data(), SUBPOP, stop);
    return fromPlaces;
}

// numpy.random.choice(n, m, replace=False) as numpy's global generator makes
// it.  While that function is the global RandomState's own method (not
// replaced by the host), its draws are made here from the same bit
// generator, holding its lock as numpy does (let go around the polls), with
// Ctrl-C polled: numpy's legacy stream is frozen, so the values and the
// generator's state after the call are numpy's.  Otherwise, and for the
// arguments numpy refuses, numpy is called.
class Sampler {
public:
    Sampler() : choice_(mvx::numpy().attr("random").attr("choice")) {
        py::object randint = mvx::numpy().attr("random").attr("randint");
        PyObject* self = self_of(choice_.ptr());
        if (self == nullptr || self != self_of(randint.ptr())) return;
        gen_ = mvx::numpy_global_bitgen();
    }

    std::vector<int64_t> operator()(int64_t n, int64_t m) const {
        if (!gen_ || n < 1 || m < 0 || m > n)
            return drawn(mvx::call(choice_, n, m, mvx::arg("replace") = false), m,
                         [n](int64_t v) { return v >= 0 && v < n; },
                         "numpy.random.choice(" + std::to_string(n) + ", " + std::to_string(m) + ", replace=False)",
                         "a 1-D integer array of " + std::to_string(m) + " positions within 0 .. " +
                             std::to_string(n - 1));
        const mvx::StopCheck stop = mvx::interpreter_stop();
        std::vector<uint32_t> s;
        {
            mvx::LockedDraws held(gen_, "migrate");
            s = mvx::legacy_sample(static_cast<size_t>(n), static_cast<size_t>(m),
                                   mvx::Draw32{gen_.c.next_uint32, gen_.c.state}, held.stop());
        }
        std::vector<int64_t> out;
        mvx::append_shifted(out, s.data(), s.size(), 0, stop);
        return out;
    }

private:
    static PyObject* self_of(PyObject* f) {
        return PyMethod_Check(f) ? PyMethod_GET_SELF(f) : PyCFunction_Check(f) ? PyCFunction_GET_SELF(f) : nullptr;
    }
    py::object choice_;
    mvx::NumpyBitGen gen_;
};

// Per population: who emigrates and who stays (global positions in the
// joined form), drawn in population order; per member a draw or two and a
// few values written, about 64 steps.
struct Moves {
    std::vector<std::vector<int64_t>> emigrants, stay;
};
static Moves moves(const Plan& p) {
    const Sampler sample;
    const mvx::StopCheck stop = mvx::interpreter_stop();
    mvx::StopMeter meter(stop);
    Moves mv;
    mv.emigrants.reserve(p.n.size());
    mv.stay.reserve(p.n.size());
    for (size_t i = 0; i < p.n.size(); ++i) {
        const int64_t size = p.n[i], base = p.separate ? 0 : p.start[i], MigNum = mvx::mig_num(size, p.MIGR);
        static const std::vector<int64_t> unranked;
        const std::vector<int64_t>& rank = p.rank.empty() ? unranked : p.rank[i];
        const size_t fittest = static_cast<size_t>(std::min<int64_t>(MigNum, static_cast<int64_t>(rank.size())));
        std::vector<int64_t> out;
        if (p.Select == 0) out = sample(size, MigNum);
        else mvx::append_shifted(out, rank.data(), fittest, 0, stop);
        mvx::append_shifted(mv.emigrants.emplace_back(), out.data(), out.size(), base, stop);
        std::vector<int64_t>& stay = mv.stay.emplace_back();
        if (p.Replacement == 0) {
            stay = mvx::others(out.data(), out.size(), size, base, stop);
        } else if (p.Replacement == 1) {
            const std::vector<int64_t> kept = sample(size - MigNum + 1, size - MigNum);
            mvx::append_shifted(stay, kept.data(), kept.size(), base, stop);
        } else {
            mvx::append_shifted(stay, rank.data() + fittest, rank.size() - fittest, base, stop);
        }
        meter.add(kPopulationSteps + 64 * static_cast<size_t>(size));
    }
    return mv;
}

// Separate False: per population its immigrants, then its members that
// stay; per member a value copied and an int made, about 64 steps.
static py::list joined_form(const Moves& mv, const mvx::array_t<int32_t>& fromPlaces) {
    const int32_t* from = fromPlaces.data();
    const mvx::StopCheck stop = mvx::interpreter_stop();
    mvx::StopMeter meter(stop);
    py::list Indices;
    for (size_t i = 0; i < mv.stay.size(); ++i) {
        const std::vector<int64_t>& immigrants = mv.emigrants[static_cast<size_t>(from[i])];
        std::vector<int64_t> all;
        mvx::append_shifted(all, immigrants.data(), immigrants.size(), 0, stop);
        mvx::append_shifted(all, mv.stay[i].data(), mv.stay[i].size(), 0, stop);
        Indices.append(int_list(all));
        meter.add(kPopulationSteps + 64 * all.size());
    }
    return Indices;
}

// Separate True: (Aborigines, Foreigners, FromPlaces); the emigrant lists hold
// numpy int32 scalars, and populations with one source share its list.  Per
// member a numpy scalar or an int is made, about 64 steps; a population's
// list is then appended once more, about 16.
static py::tuple separate_form(const Moves& mv, const mvx::array_t<int32_t>& fromPlaces) {
    const mvx::StopCheck stop = mvx::interpreter_stop();
    mvx::StopMeter meter(stop);
    std::vector<py::object> lists;
    lists.reserve(mv.stay.size());
    py::list Aborigines, Foreigners;
    for (size_t i = 0; i < mv.stay.size(); ++i) {
        lists.push_back(scalar_list(mv.emigrants[i]));
        Aborigines.append(int_list(mv.stay[i]));
        meter.add(kPopulationSteps + 64 * (mv.emigrants[i].size() + mv.stay[i].size()));
    }
    mvx::polled_units(mv.stay.size(), 16, stop, [&Foreigners, &lists, from = fromPlaces.data()](size_t i) {
        Foreigners.append(lists[static_cast<size_t>(from[i])]);
    });
    return mvx::make_tuple(Aborigines, Foreigners, fromPlaces);
}

static py::object migrate(py::args args, py::kwargs kw) {
    auto a = mvx::bind("migrate", args, kw,
                       {mvx::req("PopSizes"), mvx::opt("MIGR", 0.2), mvx::opt("Structure", 0), mvx::opt("Select", 0),
                        mvx::opt("Replacement", 0), mvx::opt("FitnVs"), mvx::opt("Separate", true)});
    Plan p;
    p.MIGR = to_float32(a[1]);
    p.Structure = mvx::to_c_int_number(a[2]);
    p.Select = mvx::to_c_int_number(a[3]);
    p.Replacement = mvx::to_c_int_number(a[4]);
    const py::object &PopSizes = a[0], &FitnVs = a[5], &Separate = a[6];
    population_sizes(PopSizes, Separate, p);
    check_options(p);
    fitness_ranks(FitnVs, p);
    if (!mvx::is_bool(Separate))
        mvx::fail(MVX_MIGRATE_ERR("Separate must be True or False. (输入参数Separate必须是True或False。)"));
    p.separate = Separate.ptr() == Py_True;

    const mvx::array_t<int32_t> fromPlaces = sources(p);
    const Moves mv = moves(p);
    if (p.separate) return separate_form(mv, fromPlaces);
    return joined_form(mv, fromPlaces);
}

MVX_MODULE(migrate, m) {
    mvx::def(m, "migrate", &migrate, kDoc);
}
