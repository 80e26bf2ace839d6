// pickgroups: selection over several populations at once through one of the
// ten selection functions, named by SEL_F and looked up at every call.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "host/host.hpp"
#include "host/stop.hpp"
#include "host/version.hpp"
#include "common/polled.hpp"

namespace py = pybind11;

// clang-format off
static const char* const kDoc =
    "pickgroups : function - 多种群选择(Multi-population selection)\n"
    "\n"
    "描述:\n"
    "    pickgroups是用于多种群个体选择的高级选择函数。它把各种群的适应度列向量上下拼接,\n"
    "    用低级选择函数SEL_F在所有种群的全部个体中进行筛选, 每个种群分得落在其范围内的\n"
    "    被选个体(保持被选中的顺序, 重复的也保留); 同时保证每个种群至少有一定数目的个体\n"
    "    被选中: 没有分得任何个体的种群, 按种群顺序用SEL_F在该种群内单独选择MSel对应的\n"
    "    最少个体数。\n"
    "\n"
    "语法:\n"
    "    ChooseIdxs = pickgroups(SEL_F, FitnV)\n"
    "    ChooseIdxs = pickgroups(SEL_F, FitnV, NSel)\n"
    "    ChooseIdxs = pickgroups(SEL_F, FitnV, NSel, MSel)\n"
    "    ChooseIdxs = pickgroups(SEL_F, FitnV, NSel, MSel, Separate)\n"
    "\n"
    "输入参数:\n"
    "    SEL_F    : str - 低级选择函数的名称, 可以是'pickclone', 'pickbest', 'pickarena',\n"
    "               'pickpair', 'pickamber', 'pickbirch', 'pickcedar', 'pickdune', 'pickelm'\n"
    "               或'pickfern'。它以(适应度列向量, 选择个数)两个参数被调用。\n"
    "    FitnVs   : list - 由各种群的适应度列向量(n_i行1列的Numpy ndarray)组成的列表。\n"
    "               注意: 本函数不检查其中的元素, 但每个种群都必须至少有1个个体。\n"
    "    NSel     : int | float - 要选择的总个体数, 缺省或为None时为所有种群的个体总数;\n"
    "               不小于1时取不小于它的最小整数, 在0和1之间时表示占个体总数的比例(向上取整),\n"
    "               必须大于0; 小于各种群最少选择个数之和时取该和。\n"
    "    MSel     : int | float - 每个种群最少要选择的个体数, 缺省或为None时为0.1;\n"
    "               不小于1时表示个数(向上取整, 且不超过该种群的个体数),\n"
    "               在0和1之间时表示占该种群个体数的比例(向上取整), 必须大于0。\n"
    "    Separate : bool - 缺省为True。True时返回各种群内的局部索引号, False时返回在拼接后的\n"
    "               全部个体中的全局索引号。例如两个种群各有3个个体, 被选中的全局索引号为\n"
    "               [5, 0, 5, 2], 则Separate为True时结果为[[0, 2], [2, 2]],\n"
    "               为False时结果为[[0, 2], [5, 5]]。\n"
    "\n"
    "输出参数:\n"
    "    ChooseIdxs : list - 二层列表, 每个种群对应一个由被选中个体的索引号(int)组成的列表。\n"
    "\n"
    MVX_DOC_VERSION;
// clang-format on

// The selection functions, in the order the module binds them.
static const char* const kSelectors[] = {"pickclone", "pickbest",  "pickarena", "pickpair", "pickamber",
                                         "pickbirch", "pickcedar", "pickdune",  "pickelm",  "pickfern"};

static const char* const kFitnVsMsg = "error in pickgroups: FitnVs must be a list. (输入参数FitnVs的类型必须为list。)";
static const char* const kNSelMsg =
    "error in pickgroups: NSel must be bigger than 0. (待选择的个体数NSel必须不小于0。)";
static const char* const kMSelMsg = "error in pickgroups: MSel must be bigger than 0. (输入参数MSel必须不小于0。)";
static const char* const kSeparateMsg =
    "error in pickgroups: Separate must be True or False. (输入参数Separate必须是True或False。)";
static const char* const kEmptyMsg =
    "error in pickgroups: Every population must hold at least one individual. (每个种群必须至少包含一个个体。)";

// A call into numpy, in the steps of the polled loops: about a microsecond.
constexpr size_t kCallSteps = 1024;

static py::object ceil_int(py::handle x) { return mvx::exact_int(mvx::call(mvx::numpy().attr("ceil"), x)); }

static py::object times(py::handle a, py::handle b) {
    PyObject* r = PyNumber_Multiply(a.ptr(), b.ptr());
    if (!r) throw py::error_already_set();
    return py::reinterpret_steal<py::object>(r);
}

// The picks of a 1-D integer array NewChrIx bucketed by population: each
// pick read once, in one pass, into the call's own memory with its
// population (by binary search over the starts), then each population's
// picks in their order in NewChrIx as Python ints, local when `separate`;
// picks outside every population are dropped.  A population without picks
// gets a null list.  A pick costs a read, the levels of its search (a read
// of the starts and a choice each) and its two entries kept, then an int
// made; a population a list made.
template <typename T>
static void bucket_as(const mvx::array& a, const std::vector<int64_t>& starts, int64_t total, bool separate,
                      std::vector<py::object>& lists) {
    const char* base = static_cast<const char*>(a.data());
    const Py_ssize_t step = a.strides(0);
    const size_t n = static_cast<size_t>(a.shape(0)), pops = starts.size();
    const mvx::StopCheck stop = mvx::interpreter_stop();
    size_t levels = 0;
    for (size_t len = pops; len > 1; len -= len / 2) ++levels;
    // filled as the loop goes: fresh memory is slow to fill
    std::vector<int32_t> owner;  // the population of pick k, -1 for none
    std::vector<int64_t> pick;   // pick k as the list takes it
    owner.reserve(n);
    pick.reserve(n);
    std::vector<Py_ssize_t> count = mvx::polled_fill<Py_ssize_t>(pops, 0, stop);
    mvx::polled_units(n, 6 + 4 * levels, stop, [&](size_t k) {
        T v;
        std::memcpy(&v, base + static_cast<Py_ssize_t>(k) * step, sizeof v);
        const int64_t x = static_cast<int64_t>(v);
        owner.push_back(-1);
        pick.push_back(0);
        if (x < 0 || x >= total) return;
        // the last population starting at or before x (a branch-free binary search)
        const int64_t* st = starts.data();
        size_t i = 0, len = pops;
        while (len > 1) {
            const size_t half = len / 2;
            i = st[i + half] <= x ? i + half : i;
            len -= half;
        }
        owner.back() = static_cast<int32_t>(i);
        pick.back() = x - (separate ? st[i] : 0);
        ++count[i];
    });
    mvx::polled_units(pops, 64, stop, [&](size_t i) {
        if (count[i] == 0) return;
        PyObject* list = PyList_New(count[i]);
        if (!list) throw py::error_already_set();
        lists[i] = py::reinterpret_steal<py::object>(list);
        count[i] = 0;
    });
    mvx::polled_units(n, 32, stop, [&](size_t k) {
        const int32_t i = owner[k];
        if (i < 0) return;
        PyObject* x = PyLong_FromLongLong(pick[k]);
        if (!x) throw py::error_already_set();
        PyList_SET_ITEM(lists[static_cast<size_t>(i)].ptr(), count[static_cast<size_t>(i)]++, x);
    });
}

// bucket_as for any 1-D integer array; false when NewChrIx is no such array.
static bool bucket(const py::object& NewChrIx, const std::vector<int64_t>& starts, int64_t total, bool separate,
                   std::vector<py::object>& lists) {
    if (!mvx::is_ndarray(NewChrIx)) return false;
    mvx::array a = mvx::as_array(NewChrIx, "the selection's result");
    const char kind = a.dtype().kind();
    if (a.ndim() != 1 || (kind != 'i' && kind != 'u')) return false;
    if (mvx::has_dtype<int32_t>(a)) {
        bucket_as<int32_t>(a, starts, total, separate, lists);
    } else {
        if (!mvx::has_dtype<int64_t>(a)) a = mvx::own_copy<int64_t>(a);
        bucket_as<int64_t>(a, starts, total, separate, lists);
    }
    return true;
}

// The entries of NewChrIx from `low` to `high`, in their order, minus
// `shift`, taken with numpy's own operations.
static py::object numpy_picks(const py::object& NewChrIx, const py::object& low, const py::object& high,
                              Py_ssize_t shift) {
    const py::object& np = mvx::numpy();
    auto cmp = [](const py::object& x, const py::object& y, int op) {
        PyObject* r = PyObject_RichCompare(x.ptr(), y.ptr(), op);
        if (!r) throw py::error_already_set();
        return py::reinterpret_steal<py::object>(r);
    };
    py::object mask = mvx::call(np.attr("logical_and"), cmp(NewChrIx, low, Py_GE), cmp(NewChrIx, high, Py_LE));
    py::object chosen = NewChrIx[py::object(mvx::call(np.attr("where"), mask))[py::int_(0)]];
    if (shift == 0) return chosen;
    PyObject* r = PyNumber_Subtract(chosen.ptr(), py::int_(shift).ptr());
    if (!r) throw py::error_already_set();
    return py::reinterpret_steal<py::object>(r);
}

static std::string g_module_name;

// Steps 1 - 5: the stacked column and the counts; a population is its shape
// read and its minimum made through numpy.
struct Counts {
    py::object FitnV_All, Nind_All, NSel;
    py::list MSels;
    std::vector<py::object> sizes;  // n_i
};
static Counts counts(const py::object& FitnVs, py::object NSel, py::object MSel) {
    const py::object& np = mvx::numpy();
    Counts c;
    if (!PyList_Check(FitnVs.ptr())) mvx::fail(kFitnVsMsg);
    const Py_ssize_t SUBPOP = PyList_GET_SIZE(FitnVs.ptr());
    c.FitnV_All = mvx::vstack(FitnVs);
    c.Nind_All = py::object(c.FitnV_All.attr("shape"))[py::int_(0)];

    // the counts as the numbers they stand for, read once (an object's __float__ or __index__
    // included): the checks and the products take that value, no comparison or product asks
    // the caller's object
    if (NSel.is_none()) NSel = c.Nind_All;
    NSel = mvx::plain_real(NSel).value;
    if (mvx::compare(NSel, 0, Py_LE)) mvx::fail(kNSelMsg);
    NSel = mvx::compare(NSel, 1, Py_GE) ? ceil_int(NSel) : ceil_int(times(c.Nind_All, NSel));

    if (MSel.is_none()) MSel = py::float_(0.1);
    MSel = mvx::plain_real(MSel).value;
    if (mvx::compare(MSel, 0, Py_LE)) mvx::fail(kMSelMsg);
    const bool count = mvx::compare(MSel, 1, Py_GE);
    c.sizes.reserve(static_cast<size_t>(SUBPOP));
    mvx::polled_units(static_cast<size_t>(SUBPOP), 2 * kCallSteps, mvx::interpreter_stop(), [&](size_t i) {
        py::object n = py::object(py::object(FitnVs[py::int_(i)]).attr("shape"))[py::int_(0)];
        if (count) {
            py::object m = ceil_int(MSel);
            c.MSels.append(mvx::compare(m, n, Py_LT) ? m : n);  // min(n, m)
        } else {
            c.MSels.append(ceil_int(times(n, MSel)));
        }
        c.sizes.push_back(n);
    });
    const py::object t = mvx::exact_int(mvx::call(np.attr("sum"), c.MSels));
    c.NSel = mvx::compare(NSel, t, Py_LT) ? t : NSel;
    return c;
}

// The first global index of every population; a population without rows is
// refused.  A population is a conversion and a sum, about 32 steps.
static std::vector<int64_t> starts_of(const std::vector<py::object>& sizes, int64_t& total) {
    std::vector<int64_t> starts;
    starts.reserve(sizes.size());
    total = 0;
    mvx::polled_units(sizes.size(), 32, mvx::interpreter_stop(), [&](size_t i) {
        const int64_t v = mvx::cast<int64_t>(sizes[i]);
        if (v < 1) mvx::fail(kEmptyMsg);
        starts.push_back(total);
        total += v;
    });
    return starts;
}

// SEL_F: an attribute of this module as the interpreter holds it now.
static py::object selection_function(const py::object& SEL_F) {
    PyObject* self = PyDict_GetItemString(PyImport_GetModuleDict(), g_module_name.c_str());
    if (!self) mvx::raisef(PyExc_KeyError, "'%s'", g_module_name.c_str());
    return py::reinterpret_borrow<py::object>(self).attr(SEL_F);
}

// Steps 9 - 11: every population's share of NewChrIx, or its own selection
// of MSels[i] when it received nothing.  A bucketed share is a list
// appended; a share taken by numpy is a few numpy calls over the picks
// (about as many as the rows); a population's own selection a few calls and
// its rows.
static py::list shares(const py::object& fselect, const py::object& FitnVs, const Counts& c, const py::object& NewChrIx,
                       const std::vector<int64_t>& starts, int64_t total, bool separate) {
    const py::object& np = mvx::numpy();
    const size_t npop = starts.size();
    const mvx::StopCheck stop = mvx::interpreter_stop();
    std::vector<py::object> picks = mvx::polled_fill(npop, py::object(), stop);
    const bool bucketed = total == mvx::cast<int64_t>(c.Nind_All) && bucket(NewChrIx, starts, total, separate, picks);
    py::object indices;
    if (!bucketed) indices = mvx::call(np.attr("arange"), c.Nind_All);

    py::list ChooseIdxs;
    mvx::StopMeter meter(stop);
    for (size_t i = 0; i < npop; ++i) {
        // the population's size as starts_of read it
        const Py_ssize_t idx = static_cast<Py_ssize_t>(starts[i]),
                         popsize = static_cast<Py_ssize_t>((i + 1 < npop ? starts[i + 1] : total) - starts[i]);
        // the global positions of the population (a slice of indices)
        auto idxs = [&]() -> py::object {
            if (bucketed) return mvx::call(np.attr("arange"), idx, idx + popsize);
            return indices[py::slice(idx, idx + popsize, 1)];
        };
        py::object chooseIdx;
        bool empty;
        if (bucketed) {
            chooseIdx = picks[i];
            empty = !chooseIdx;
        } else {
            if (separate) {
                chooseIdx = numpy_picks(NewChrIx, indices[py::int_(idx)], indices[py::int_(idx + popsize - 1)], idx);
            } else {
                py::object g = idxs();
                chooseIdx = numpy_picks(NewChrIx, g[py::int_(0)], g[py::int_(-1)], 0);
            }
            empty = py::len(chooseIdx) == 0;
            if (!empty) chooseIdx = mvx::call(chooseIdx.attr("tolist"));
        }
        if (empty) {
            py::object own = mvx::call(fselect, FitnVs[py::int_(i)], c.MSels[i]);
            chooseIdx = separate ? mvx::call(own.attr("tolist")) : mvx::call(py::object(idxs()[own]).attr("tolist"));
        }
        ChooseIdxs.append(chooseIdx);
        meter.add((bucketed ? 16 : 8 * kCallSteps + static_cast<size_t>(total)) +
                  (empty ? 8 * kCallSteps + 64 * static_cast<size_t>(popsize) : 0));
    }
    return ChooseIdxs;
}

static py::object pickgroups(py::args args, py::kwargs kw) {
    auto a = mvx::bind("pickgroups", args, kw,
                       {mvx::req("SEL_F"), mvx::req("FitnVs"), mvx::opt("NSel"), mvx::opt("MSel"),
                        mvx::opt("Separate", true)});
    const py::object &SEL_F = a[0], &Separate = a[4];
    // The populations are the list's entries as the call found them: a copy
    // of it, since the comparisons and selections below run Python code that
    // may change the caller's list.
    const py::object FitnVs = PyList_Check(a[1].ptr()) ? mvx::owned(PyList_GetSlice(a[1].ptr(), 0, PY_SSIZE_T_MAX))
                                                       : a[1];
    const Counts c = counts(FitnVs, a[2], a[3]);
    if (!mvx::is_bool(Separate)) mvx::fail(kSeparateMsg);
    int64_t total;
    const std::vector<int64_t> starts = starts_of(c.sizes, total);
    const py::object fselect = selection_function(SEL_F);
    const py::object NewChrIx = mvx::call(fselect, c.FitnV_All, c.NSel);
    return shares(fselect, FitnVs, c, NewChrIx, starts, total, Separate.ptr() == Py_True);
}

MVX_MODULE(pickgroups, m) {
    m.attr("sys") = mvx::import("sys");
    m.attr("np") = mvx::numpy();
    // from morvex.core.<name> import <name>, for the ten selection functions
    for (const char* name : kSelectors) {
        const std::string path = std::string("morvex.core.") + name;
        py::object mod = mvx::import(path.c_str());
        if (!py::hasattr(mod, name))
            mvx::raisef(PyExc_ImportError, "cannot import name '%s' from '%s'", name, path.c_str());
        m.attr(name) = mod.attr(name);
    }
    g_module_name = py::str(m.attr("__name__"));
    mvx::def(m, "pickgroups", &pickgroups, kDoc);
}
