// scaling: linear fitness scaling of a single-objective population.
#include <algorithm>

#include "host/host.hpp"
#include "host/minspace.hpp"
#include "host/stop.hpp"
#include "common/polled.hpp"
#include "selection/kernels/scaling.hpp"

namespace py = pybind11;

// clang-format off
static const char* const kDoc =
    "scaling : function - 线性适应度尺度变换(Linear fitness scaling)\n"
    "\n"
    "描述:\n"
    "    把种群的目标函数值变换为适应度: 目标函数值(在最小化意义下)越大, 适应度越小,\n"
    "    最小的适应度为0。给出CV时, 先对不可行个体施加惩罚, 使其劣于所有可行个体,\n"
    "    且违反约束越多越劣。所有个体的目标函数值都相等时, 适应度全为1。\n"
    "\n"
    "语法:\n"
    "    FitnV = scaling(ObjV)\n"
    "    FitnV = scaling(ObjV, CV)\n"
    "    FitnV = scaling(ObjV, CV, maxormins)\n"
    "    FitnV = scaling(ObjV, CV, maxormins, Smul)\n"
    "\n"
    "输入参数:\n"
    "    ObjV      - array, 种群的目标函数值矩阵, n行1列, 每一行对应一个个体。\n"
    "    CV        - array, 违反约束程度矩阵, 每一行对应一个个体, 每一列对应一个约束,\n"
    "                大于0的元素表示违反了该约束; 缺省或为None时表示没有约束。\n"
    "    maxormins - array, 只含一个元素的一维数组, 1表示最小化目标, -1表示最大化目标;\n"
    "                缺省或为None时为最小化。例如np.array([-1])表示最大化目标函数值。\n"
    "    Smul      - float, 最优个体的适应度最多为平均适应度的Smul倍, 必须不小于2;\n"
    "                缺省或为None时为2.0。\n"
    "\n"
    "输出参数:\n"
    "    FitnV     - array, 种群个体的适应度列向量, n行1列, float64类型, 按原来的个体顺序排列。\n"
    "\n"
    "说明:\n"
    "    先以各个体与最大目标函数值之差作为原始适应度F, 再作线性变换 F' = aF + b,\n"
    "    a和b由以下两个条件确定: 变换前后平均适应度Favg不变, 且 F'max = Smul * Favg。\n"
    "    若这样得到的最小适应度会小于0, 则直接返回原始适应度。\n"
    "\n"
    "参考文献:\n"
    "    [1] Goldberg D E. Genetic Algorithms in Search, Optimization, and Machine Learning[M].\n"
    "        Reading, MA: Addison-Wesley, 1989.\n"
    "\n"
    MVX_DOC_VERSION;
// clang-format on

static const char* const kObjVErr =
    "error in scaling: ObjV must be a n*1 Numpy ndarray. (种群的目标函数值矩阵必须是n行1列的Numpy ndarray类型矩阵。)";
// The maxormins and CV messages come from macros given this function's name.
static const char* const kMaxorminsErr = MVX_MS_MAXORMINS_ERR("scaling");
static const char* const kSmulTypeErr =
    "error in scaling: Smul must be a sclar. (传入本函数的参数Smul必须为一个标量。)";
static const char* const kSmulRangeErr =
    "error in scaling: Smul must be or more than 2. (传入本函数的参数Smul必须不小于2。)";
static const char* const kCVDimErr = MVX_MS_CV_DIM_ERR("scaling");
static const char* const kCVRowsErr = MVX_MS_CV_ROWS_ERR("scaling");

// Checks ObjV first, then maxormins, Smul and CV in that order. It builds a working column that is
// negated for maximisation and penalised by CV, then gives each row 1 when all working values are
// equal, or else passes the column to the _scaling kernel with Smul.
static py::object scaling(py::args args, py::kwargs kw) {
    // Smul is 2.0 when left out; an explicit None is turned into 2.0 further down.
    auto a = mvx::bind("scaling", args, kw,
                       {mvx::req("ObjV"), mvx::opt("CV"), mvx::opt("maxormins"), mvx::opt("Smul", 2.0)});
    const py::object &CV = a[1], &maxormins = a[2];
    py::object Smul = a[3];

    // The shape test runs on a view of the caller's array before ObjV is converted.
    auto given = mvx::own_view(a[0], kObjVErr);
    if (given.ndim() != 2 || given.shape(1) != 1) mvx::fail(kObjVErr);
    // Nind as the native loops' 32-bit int, read from the shape before ObjV
    // is copied or converted (the conversion keeps the shape).
    const int Nind = mvx::to_c_int(given.shape(0));
    mvx::array ObjV = mvx::c_array<double>(a[0], given);
    // values is read as Nind doubles below, so the converted array is checked against the row
    // count taken from the view; a mismatch raises ValueError instead of being read.
    if (ObjV.ndim() != 2 || ObjV.shape(0) != Nind || ObjV.shape(1) != 1)
        mvx::raise(PyExc_ValueError, "the data of ObjV do not match its shape");
    const double* values = static_cast<const double*>(ObjV.data());

    // The working column: written only when it is a fresh array.
    mvx::array_t<double> own;
    // fresh tells whether own holds a column made by this call; only such a column is written, so
    // the caller's ObjV buffer, which values may point into, is left unchanged.
    bool fresh = false;
    if (!maxormins.is_none()) {
        // maxormins must hold one entry x, and own becomes ObjV times x: x = -1 turns 3 and 5 into
        // -3 and -5, so a maximised objective is handled as a minimised one.
        mvx::array m = mvx::one_entry_maxormins(maxormins, kMaxorminsErr);
        const double x = static_cast<double>(py::float_(m[py::int_(0)]));
        own = mvx::empty<double>(Nind, 1);
        fresh = true;
        mvx::m_mul_int(values, mvx::data(own), Nind, x, mvx::interpreter_stop());
    }

    if (Smul.is_none()) Smul = py::float_(2.0);
    // The type is tested before the range: only Python int or float objects (bool among the ints)
    // get through, and then a value below 2 fails.
    if (!PyLong_Check(Smul.ptr()) && !PyFloat_Check(Smul.ptr())) mvx::fail(kSmulTypeErr);
    const double smul = static_cast<double>(py::float_(Smul));
    if (smul < 2.0) mvx::fail(kSmulRangeErr);

    if (!CV.is_none()) {
        // CV must match the Nind rows; a wrong dimension and a wrong row count give different
        // messages.
        mvx::check_cv(CV, py::int_(Nind), kCVDimErr, kCVRowsErr);
        if (!fresh) {  // the penalty writes into its own copy, a value a row
            own = mvx::empty<double>(Nind, 1);
            fresh = true;
            mvx::polled_blocks(static_cast<size_t>(Nind), 1, mvx::interpreter_stop(),
                               [values, to = mvx::data(own)](mvx::Block b) {
                                   std::copy(values + b.lo, values + b.hi, to + b.lo);
                               });
        }
        // By now own is fresh through either branch, so the penalty never touches ObjV.
        mvx::penalise(own, CV, Nind, 1);
    }
    const double* work = fresh ? own.data() : values;

    // This test comes after the Smul and CV checks, so for an empty ObjV those errors are raised
    // first.
    if (Nind == 0) return ObjV[py::int_(0)];  // numpy's IndexError: the first row is read
    mvx::array_t<double> FitnV = mvx::empty<double>(Nind, 1);
    const mvx::StopCheck stop = mvx::interpreter_stop();
    // When every working value is equal (for example 4, 4, 4), each row's fitness is 1. Otherwise
    // the kernel writes the scaled fitness of the working column into FitnV, bounded by smul.
    if (mvx::all_equal(work, static_cast<size_t>(Nind), stop))  // numpy.ones((Nind, 1)), a value a row
        mvx::polled_blocks(static_cast<size_t>(Nind), 1, stop,
                           [to = mvx::data(FitnV)](mvx::Block b) { std::fill(to + b.lo, to + b.hi, 1.0); });
    else mvx::_scaling(work, Nind, mvx::data(FitnV), smul, stop);
    return std::move(FitnV);
}

// Registers scaling with kDoc as its help text.
MVX_MODULE(scaling, m) {
    mvx::import("sys");
    mvx::def(m, "scaling", &scaling, kDoc);
}
