// ranking: rank-based fitness of a single-objective population.
#include <vector>

#include "host/host.hpp"
#include "host/minspace.hpp"
#include "host/stop.hpp"
#include "common/polled.hpp"
#include "selection/kernels/ranking.hpp"
#include "selection/kernels/scaling.hpp"

namespace py = pybind11;

// clang-format off
static const char* const kDoc =
    "ranking : function - 基于排序的适应度分配(Rank-based fitness assignment)\n"
    "\n"
    "描述:\n"
    "    按个体的目标函数值在最小化方向上从劣到优排序, 再按排序后的位置给每个个体\n"
    "    分配适应度: 线性排序、非线性排序, 或由Mask直接给出各位置的适应度。\n"
    "    目标函数值越大(在最小化意义下)的个体适应度越小; 目标函数值相等的个体\n"
    "    得到它们所占位置中最靠前(最劣)的位置的适应度。\n"
    "    给出CV时, 先对不可行个体施加惩罚, 使其劣于所有可行个体, 且违反约束越多越劣。\n"
    "\n"
    "语法:\n"
    "    FitnV = ranking(ObjV)\n"
    "    FitnV = ranking(ObjV, CV)\n"
    "    FitnV = ranking(ObjV, CV, maxormins)\n"
    "    FitnV = ranking(ObjV, CV, maxormins, RM)\n"
    "    FitnV = ranking(ObjV, CV, maxormins, RM, SP)\n"
    "    FitnV = ranking(ObjV, CV, maxormins, RM, SP, Mask)\n"
    "\n"
    "输入参数:\n"
    "    ObjV      - array, 种群的目标函数值矩阵, n行1列, 每一行对应一个个体。\n"
    "    CV        - array, 违反约束程度矩阵, 每一行对应一个个体, 每一列对应一个约束,\n"
    "                大于0的元素表示违反了该约束; 缺省或为None时表示没有约束。\n"
    "    maxormins - array, 只含一个元素的一维数组, 1表示最小化目标, -1表示最大化目标;\n"
    "                缺省或为None时为最小化。\n"
    "    RM        - int, 排序方式: 0为线性排序, 1为非线性排序; 缺省时为0。\n"
    "    SP        - float, 选择压力: 线性排序时取值在[1, 2]之间, 非线性排序时取值在\n"
    "                [1, Nind - 2]之间(Nind为种群规模); 缺省时为2。\n"
    "    Mask      - array, 一维数组, 长度等于种群规模, 按排序后的位置从最劣到最优依次\n"
    "                给出各位置的适应度; 给出Mask时不再使用RM和SP。缺省或为None时不使用。\n"
    "                例如: 5个个体的目标函数值为[1, 2, 3, 4, 5], Mask为[1, 3, 5, 7, 9],\n"
    "                则得到的适应度为[[9], [7], [5], [3], [1]]。\n"
    "\n"
    "输出参数:\n"
    "    FitnV     - array, 种群个体的适应度列向量, n行1列, 按原来的个体顺序排列;\n"
    "                元素类型为float64, 给出Mask时与Mask的元素类型相同。\n"
    "\n"
    "参考文献:\n"
    "    [1] Baker J E. Adaptive selection methods for genetic algorithms[C]//Proceedings of\n"
    "        the First International Conference on Genetic Algorithms. 1985: 101-111.\n"
    "    [2] Goldberg D E, Deb K. A comparative analysis of selection schemes used in genetic\n"
    "        algorithms[C]//Foundations of Genetic Algorithms. 1991: 69-93.\n"
    "\n"
    MVX_DOC_VERSION;
// clang-format on

static const char* const kObjVErr =
    "error in ranking: ObjV must be a n*1 Numpy ndarray. (目标函数矩阵ObjV必须是n行1列的Numpy ndarray类型矩阵。)";
static const char* const kMaxorminsErr = MVX_MS_MAXORMINS_ERR("ranking");
static const char* const kMaskErr =
    "error in ranking: Mask must be a vector and its length must be the same as the number of individuals. "
    "(Mask必须是一个Numpy ndarray一维数组，且其长度必须等于种群规模，详见ranking帮助文档。)";
static const char* const kLinearSPErr =
    "error in ranking: SP must be in [1,2] when PM = 0. (当PM为0时，SP必须在[1,2]范围内，详见ranking帮助文档。)";
static const char* const kNonlinearSPErr =
    "error in ranking: SP must be in [1,Nind] when PM = 1, Nind is the number of individuals. "
    "(当PM为1时，SP必须在[1,Nind]范围内，Nind为种群规模，详见ranking帮助文档。)";
static const char* const kPMErr = "error in ranking: PM must be in 0 or 1. (PM必须是0或1。)";
static const char* const kCVDimErr = MVX_MS_CV_DIM_ERR("ranking");
static const char* const kCVRowsErr = MVX_MS_CV_ROWS_ERR("ranking");

// work *= maxormins (its one entry).  A product that numpy would not make
// float64 is cast to float64 when it is real (extended precision) and
// refused otherwise (complex, object, dates).
static void apply_maxormins(const py::object& maxormins, mvx::array_t<double, mvx::array::c_style>& work) {
    mvx::array m = mvx::one_entry_maxormins(maxormins, kMaxorminsErr);
    const char kind = m.dtype().kind();
    if (kind == 'b' || kind == 'i' || kind == 'u' || (kind == 'f' && m.dtype().itemsize() <= 8)) {
        mvx::m_mul_int(work.data(), work.mutable_data(), mvx::to_c_int(work.size()),
                       static_cast<double>(py::float_(m[py::int_(0)])), mvx::interpreter_stop());
        return;
    }
    if (kind == 'c' || kind == 'O') mvx::fail(kMaxorminsErr);
    mvx::array prod = mvx::call(mvx::numpy().attr("multiply"), m, work);
    if (prod.dtype().kind() != 'f') mvx::fail(kMaxorminsErr);
    work = mvx::array_t<double, mvx::array::c_style>(mvx::own_copy<double>(prod));
}

// The fitness of each sorted position under linear (RM 0) or non-linear
// (RM 1) ranking; RM and SP checked here.
static std::vector<double> rank_fitness(const py::object& RM, py::handle given, size_t Nind) {
    std::vector<double> RFun = mvx::polled_fill(Nind, 0.0, mvx::interpreter_stop());
    const long nind = static_cast<long>(Nind);
    if (mvx::int_equals(RM, 0)) {
        // the number SP stands for, read once: its own comparisons and arithmetic are not asked
        const mvx::PlainReal held = mvx::plain_real(given);
        const py::object& SP = held.value;
        if (mvx::compare(SP, 1, Py_LT) || mvx::compare(SP, 2, Py_GT)) mvx::fail(kLinearSPErr);
        const double sp = held.real();
        if (sp < 1 || sp > 2) mvx::fail(kLinearSPErr);  // the value taken, whatever SP's comparisons said
        mvx::linear_rfun(Nind, sp, RFun.data(), mvx::interpreter_stop());
        if (Nind == 1) {
            // 0 / 0: numpy's division says so (its warning, or its error under errstate).
            const double num = (2 * (sp - 1)) * 0.0;
            mvx::array_t<double> one(1);
            one.mutable_data()[0] = num;
            const mvx::array_t<double> q = mvx::numpy_result(mvx::call(mvx::numpy().attr("true_divide"), one, 0),
                                                             "numpy.true_divide", {1});
            RFun[0] = (2 - sp) + q.data()[0];
        }
    } else if (mvx::int_equals(RM, 1)) {
        const mvx::PlainReal held = mvx::plain_real(given);
        const py::object& SP = held.value;
        if (mvx::compare(SP, 1, Py_LT) || mvx::compare(SP, nind - 2, Py_GT)) mvx::fail(kNonlinearSPErr);
        const double sp = held.real();
        if (sp < 1 || sp > static_cast<double>(nind - 2)) mvx::fail(kNonlinearSPErr);
        double r;
        if (sp == sp) {
            r = mvx::nonlinear_root(Nind, sp, mvx::interpreter_stop());
        } else {
            // A NaN SP passed both tests: numpy's root finder reports it.
            const py::object& np = mvx::numpy();
            py::list lead;
            lead.append(SP - py::int_(nind));
            py::object coeffs = mvx::call(np.attr("hstack"),
                                          mvx::make_tuple(lead, SP * mvx::call(np.attr("ones"), nind - 1)));
            py::object roots = mvx::call(np.attr("roots"), coeffs);
            r = static_cast<double>(py::float_(mvx::call(np.attr("abs"), roots[py::int_(0)])));
        }
        mvx::nonlinear_rfun(Nind, r, RFun.data(), mvx::interpreter_stop());
    } else {
        mvx::fail(kPMErr);
    }
    return RFun;
}

// Mask[idx].reshape(-1, 1).  From a plain ndarray (`Mask` is then the
// call's own view of it, taken where its length was checked) that needs more
// than one block of the polled loop the values are taken by numpy's take
// between polls, a block of positions a call (the same values and element
// type; every position is within Mask, so "clip" clips none and spares take
// the buffer it makes for "raise"); any other object, or one block, is
// indexed at once.  take is handed a new view of Mask each time, so what one
// call's Python code does to its argument is not what the next reads.
static py::object masked_fitness(const py::object& Mask, const mvx::array_t<Py_ssize_t>& idx) {
    const size_t n = static_cast<size_t>(idx.size());
    if (!mvx::is_plain_ndarray(Mask) || n == 0) return mvx::call(Mask[idx].attr("reshape"), -1, 1);
    const py::object& np = mvx::numpy();
    py::object out;
    // a value read at a random place and written
    mvx::polled_blocks(n, 16, mvx::interpreter_stop(), [&](mvx::Block b) {
        if (b.hi - b.lo == n) {
            out = Mask[idx];
            return;
        }
        if (!out) {
            out = mvx::call(np.attr("empty"), idx.size(), Mask.attr("dtype"));
            (void)mvx::numpy_result(out, "numpy.empty", {idx.size()}, mvx::Use::numpy_write);  // take writes it
        }
        const py::slice part(static_cast<Py_ssize_t>(b.lo), static_cast<Py_ssize_t>(b.hi), 1);
        mvx::call(np.attr("take"), mvx::plain_view(Mask), idx[part], mvx::arg("out") = out[part],
                  mvx::arg("mode") = "clip");
    });
    return mvx::call(out.attr("reshape"), -1, 1);
}

static py::object ranking(py::args args, py::kwargs kw) {
    auto a = mvx::bind("ranking", args, kw,
                       {mvx::req("ObjV"), mvx::opt("CV"), mvx::opt("maxormins"), mvx::opt("RM", 0), mvx::opt("SP", 2),
                        mvx::opt("Mask")});
    const py::object &ObjV = a[0], &CV = a[1], &maxormins = a[2], &RM = a[3], &SP = a[4], &Mask = a[5];

    auto obj = mvx::own_view(ObjV, kObjVErr);
    if (obj.ndim() != 2 || obj.shape(1) != 1) mvx::fail(kObjVErr);
    // ObjV.copy().astype(float): its own astype, held to obj's dimensions
    mvx::array_t<double, mvx::array::c_style> work = mvx::own_copy<double>(ObjV);
    const size_t Nind = static_cast<size_t>(work.shape(0));
    if (!maxormins.is_none()) apply_maxormins(maxormins, work);

    std::vector<double> RFun;
    py::object mask;  // a plain Mask as the call's own view, its length the one checked
    if (!Mask.is_none()) {
        if (py::len(Mask.attr("shape")) != 1 || py::len(Mask) != Nind) mvx::fail(kMaskErr);
        mask = mvx::is_plain_ndarray(Mask) ? mvx::plain_view(Mask) : Mask;
    } else {
        RFun = rank_fitness(RM, SP, Nind);
    }

    if (!CV.is_none()) {
        mvx::check_cv(CV, work.attr("shape")[py::int_(0)], kCVDimErr, kCVRowsErr);
        mvx::penalise(work, CV, work.shape(0), 1);
    }

    std::vector<size_t> first = mvx::polled_fill<size_t>(Nind, 0, mvx::interpreter_stop());
    mvx::rank_tie_positions(work.data(), Nind, first.data(), mvx::interpreter_stop());

    const Py_ssize_t rows = static_cast<Py_ssize_t>(Nind);
    if (!Mask.is_none()) {
        mvx::array_t<Py_ssize_t> idx(rows);
        // a position written a row
        mvx::polled_units(Nind, 1, mvx::interpreter_stop(), [p = idx.mutable_data(), f = first.data()](size_t i) {
            p[i] = static_cast<Py_ssize_t>(f[i]);
        });
        return masked_fitness(mask, idx);
    }
    mvx::array_t<double> FitnV = mvx::empty<double>(rows, 1);
    mvx::gather_rfun(RFun.data(), first.data(), Nind, mvx::data(FitnV), mvx::interpreter_stop());
    return std::move(FitnV);
}

MVX_MODULE(ranking, m) {
    mvx::def(m, "ranking", &ranking, kDoc);
}
