// migrate: the migration plan between subpopulations (who emigrates, who
// stays, where the immigrants come from), drawn from numpy's global generator.
#include <cmath>
#include <cstdint>
#include <vector>

#include "host/host.hpp"
#include "host/version.hpp"
#include "common/int32.hpp"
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

// A numpy integer array as int64 values.
static std::vector<int64_t> int64_values(const py::object& arr) {
    py::array_t<int64_t> a = mvx::astype<int64_t>(arr);
    return std::vector<int64_t>(a.data(), a.data() + a.size());
}

static py::list int_list(const std::vector<int64_t>& v) {
    py::list out(v.size());
    for (size_t k = 0; k < v.size(); ++k) {
        PyObject* x = PyLong_FromLongLong(v[k]);
        if (!x) throw py::error_already_set();
        PyList_SET_ITEM(out.ptr(), static_cast<Py_ssize_t>(k), x);
    }
    return out;
}

// The 32-bit float of the rate: a float as it is, anything else through the
// interpreter's float conversion.
static float to_float32(py::handle o) {
    const double d = PyFloat_Check(o.ptr()) ? PyFloat_AS_DOUBLE(o.ptr()) : PyFloat_AsDouble(o.ptr());
    if (d == -1.0 && PyErr_Occurred()) throw py::error_already_set();
    return static_cast<float>(d);
}

static py::object migrate(py::args args, py::kwargs kw) {
    auto a = mvx::bind("migrate", args, kw,
                       {mvx::req("PopSizes"), mvx::opt("MIGR", 0.2), mvx::opt("Structure", 0), mvx::opt("Select", 0),
                        mvx::opt("Replacement", 0), mvx::opt("FitnVs"), mvx::opt("Separate", true)});
    const float MIGR = to_float32(a[1]);
    const int Structure = mvx::to_c_int_number(a[2]), Select = mvx::to_c_int_number(a[3]),
              Replacement = mvx::to_c_int_number(a[4]);
    const py::object &PopSizes = a[0], &FitnVs = a[5], &Separate = a[6];
    py::module_& np = mvx::numpy();

    // 1 - 3: the sizes, truncated toward zero into 32-bit ints
    if (!PyList_Check(PopSizes.ptr())) mvx::fail(MVX_MIGRATE_ERR("The type of PopSizes must list. (输入参数PopSizes必须是list类型。)"));
    const py::array sizes = np.attr("array")(PopSizes);
    PyObject* le = PyObject_RichCompare(sizes.ptr(), py::int_(0).ptr(), Py_LE);
    if (!le) throw py::error_already_set();
    if (py::bool_(np.attr("any")(py::reinterpret_steal<py::object>(le))))
        mvx::fail(MVX_MIGRATE_ERR("The size of every population must be bigger than 0. (种群规模必须大于0。)"));
    const int SUBPOP = mvx::to_c_int(static_cast<Py_ssize_t>(PyList_GET_SIZE(PopSizes.ptr())));
    if (sizes.ndim() != 1)
        mvx::raisef(PyExc_ValueError, "Buffer has wrong number of dimensions (expected %d, got %d)", 1,
                    static_cast<int>(sizes.ndim()));
    std::vector<int64_t> n(static_cast<size_t>(SUBPOP)), start(n.size());
    {
        const py::array_t<double> f = mvx::astype<double>(sizes);
        int64_t total = 0;
        for (size_t i = 0; i < n.size(); ++i) {
            const double v = std::trunc(f.data()[i]);
            if (std::isnan(v)) mvx::raise(PyExc_ValueError, "cannot convert float NaN to integer");
            if (!mvx::truncates_to_int32(v)) mvx::raise(PyExc_OverflowError, "value too large to convert to int");
            n[i] = static_cast<int64_t>(v);
            start[i] = total;
            total += n[i];
        }
        if (Separate.ptr() == Py_False && total > mvx::kIntMax)
            mvx::raise(PyExc_OverflowError, "value too large to convert to int");
    }
    // 4 - 8
    if (SUBPOP < 2) mvx::fail(MVX_MIGRATE_ERR("The number of populations must be bigger than 1. (种群数目必须大于1。)"));
    if (MIGR > 1.0f || MIGR <= 0.0f)  // a NaN rate passes
        mvx::fail(MVX_MIGRATE_ERR("Migration rate must be in (0, 1]. (子种群间的迁移概率MIGR必须在(0, 1]之间。)"));
    if (Structure < 0 || Structure > 2)
        mvx::fail(MVX_MIGRATE_ERR("Structure must be 0, 1 or 2. (迁移种群的结构Structure必须是0, 1或2。)"));
    if (Select != 0 && Select != 1) mvx::fail(MVX_MIGRATE_ERR("Select must be 0 or 1. (输入参数Select必须是0或1。)"));
    if (Replacement < 0 || Replacement > 2)
        mvx::fail(MVX_MIGRATE_ERR("Replacement must be 0, 1 or 2. (输入参数Replacement必须是0，1或2。)"));
    // 9: the fitness ranks, local positions from the fittest down
    std::vector<std::vector<int64_t>> rank(n.size());
    if (Select == 1 || Replacement == 2) {
        if (FitnVs.is_none())
            mvx::fail(MVX_MIGRATE_ERR("FitnVs must not be None when Select=1 or Replacement=2 . "
                                      "(当Select=1或Replacement=2时，必须传入FitnVs参数。)"));
        const char* bad = MVX_MIGRATE_ERR("FitnVs must hold one fitness column per population, as long as that "
                                          "population. (FitnVs必须为每个种群提供一列适应度，其长度等于该种群的规模。)");
        if (py::len(FitnVs) < n.size()) mvx::fail(bad);
        for (size_t i = 0; i < n.size(); ++i) {
            py::object column = py::object(py::object(FitnVs[py::int_(i)]).attr("T"))[py::int_(0)];
            if (py::cast<int>(np.attr("ndim")(column)) != 1 || py::cast<int64_t>(np.attr("size")(column)) != n[i])
                mvx::fail(bad);
            // Descending fitness: the negated column, or for integers its bitwise
            // complement (-x - 1, which neither wraps nor reorders).
            const char kind = py::cast<py::array>(column).dtype().kind();
            py::object key = np.attr(kind == 'i' || kind == 'u' ? "invert" : "negative")(column);
            rank[i] = int64_values(np.attr("argsort")(key));
        }
    }
    // 10
    if (!mvx::is_bool(Separate)) mvx::fail(MVX_MIGRATE_ERR("Separate must be True or False. (输入参数Separate必须是True或False。)"));
    const bool separate = Separate.ptr() == Py_True;

    // The sources, then per population the emigrants and the members that stay.
    py::object random = np.attr("random");
    py::object choice = random.attr("choice");
    std::vector<int64_t> step(n.size(), -1);
    if (Structure == 0) {
        const int64_t r = py::cast<int64_t>(random.attr("randint")(SUBPOP));
        step.assign(n.size(), r);
    } else if (Structure == 1) {
        py::list sides;
        sides.append(-1);
        sides.append(1);
        step = int64_values(choice(sides, py::arg("size") = SUBPOP));
    }
    py::array_t<int32_t> fromPlaces(SUBPOP);
    mvx::from_places(step.data(), fromPlaces.mutable_data(), SUBPOP);

    std::vector<std::vector<int64_t>> emigrants(n.size()), stay(n.size());
    for (size_t i = 0; i < n.size(); ++i) {
        const int64_t size = n[i], base = separate ? 0 : start[i], MigNum = mvx::mig_num(size, MIGR);
        std::vector<int64_t> out;
        if (Select == 0)
            out = int64_values(choice(size, MigNum, py::arg("replace") = false));
        else
            out.assign(rank[i].begin(), rank[i].begin() + std::min<int64_t>(MigNum, rank[i].size()));
        for (int64_t p : out) emigrants[i].push_back(base + p);
        if (Replacement == 0) {
            stay[i] = mvx::others(out.data(), out.size(), size, base);
        } else if (Replacement == 1) {
            for (int64_t p : int64_values(choice(size - MigNum + 1, size - MigNum, py::arg("replace") = false)))
                stay[i].push_back(base + p);
        } else {
            for (size_t k = static_cast<size_t>(std::min<int64_t>(MigNum, rank[i].size())); k < rank[i].size(); ++k)
                stay[i].push_back(base + rank[i][k]);
        }
    }

    const int32_t* from = fromPlaces.data();
    if (!separate) {
        py::list Indices;
        for (size_t i = 0; i < n.size(); ++i) {
            std::vector<int64_t> all = emigrants[static_cast<size_t>(from[i])];
            all.insert(all.end(), stay[i].begin(), stay[i].end());
            Indices.append(int_list(all));
        }
        return std::move(Indices);
    }
    // Emigrant lists hold numpy int32 scalars; populations with one source share its list.
    std::vector<py::object> lists(n.size());
    py::list Aborigines, Foreigners;
    for (size_t i = 0; i < n.size(); ++i) {
        py::array_t<int32_t> e(static_cast<Py_ssize_t>(emigrants[i].size()));
        for (size_t k = 0; k < emigrants[i].size(); ++k) e.mutable_data()[k] = static_cast<int32_t>(emigrants[i][k]);
        PyObject* l = PySequence_List(e.ptr());
        if (!l) throw py::error_already_set();
        lists[i] = py::reinterpret_steal<py::object>(l);
        Aborigines.append(int_list(stay[i]));
    }
    for (size_t i = 0; i < n.size(); ++i) Foreigners.append(lists[static_cast<size_t>(from[i])]);
    return py::make_tuple(Aborigines, Foreigners, fromPlaces);
}

PYBIND11_MODULE(migrate, m) {
    mvx::import_numpy();
    mvx::def(m, "migrate", &migrate, kDoc);
}
