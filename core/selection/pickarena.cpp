// pickarena: elitist tournament selection.

#include "common/int32.hpp"
#include "selection/kernels/pickarena.hpp"
#include "selection/selframe.hpp"

namespace py = pybind11;

// clang-format off
static const char* const kDoc =
    "pickarena : function - 精英保留锦标赛选择(Elitist tournament selection)\n"
    "\n"
    "描述:\n"
    "    进行Nsel次锦标赛: 每次从种群中有放回地随机抽取Tour个个体, 其中适应度最大者胜出\n"
    "    (适应度相同时先抽到者胜出); 选择完成后保证种群中适应度最大的个体被选中:\n"
    "    若它不在选择结果中, 则用它替换结果中适应度最大的那一个。\n"
    "    与普通锦标赛选择pickelm不同的是, 最优个体总是参与选择结果。\n"
    "\n"
    MVX_SEL_DOC_SYNTAX("pickarena", "Tour", "Parallel")
    "\n"
    MVX_SEL_DOC_INPUTS
    "    Tour     : int - 锦标赛规模(每次参赛的个体数), 缺省或为None时为2;\n"
    "               大于种群个体数时取2; 小于2时每次直接随机选取一个个体。\n"
    "    Parallel : bool - 是否采用并行计算的随机数方案, 缺省或为None时为False。\n"
    "\n"
    MVX_SEL_DOC_OUTPUT("int32")
    MVX_SEL_DOC_NOTES
    "\n"
    "参考文献:\n"
    "    [1] Miller B L, Goldberg D E. Genetic algorithms, tournament selection, and the\n"
    "        effects of noise[J]. Complex Systems, 1995, 9(3): 193-212.\n"
    "\n"
    MVX_DOC_VERSION;
// clang-format on

static py::object pickarena(py::args args, py::kwargs kw) {
    auto a = mvx::bind("pickarena", args, kw,
                       {mvx::req("FitnV_N"), mvx::req("Nsel"), mvx::opt("Tour", 2), mvx::opt("Parallel", false)});
    const bool parallel = mvx::parallel_flag(
        a[3], "error in pickarena: Parallel must be None, True or False. (传入参数Parallel必须是None,True或者False。)");
    const mvx::sel::Column c = mvx::sel::column("pickarena", a[0], a[1]);
    mvx::sel::require_rows("pickarena", c);
    py::object Tour = a[2].is_none() ? py::int_(2) : mvx::exact_int(a[2]);
    if (mvx::compare(Tour, static_cast<long>(c.N), Py_GT)) Tour = py::int_(2);
    // numpy.empty(Nsel, int32); a count beyond 32 bits is refused after the
    // draw below, and nothing is allocated for it.
    const long long count = mvx::sel::nsel_value("pickarena", a[1]);
    mvx::array_t<int32_t> NewChrIx(count <= mvx::kIntMax ? static_cast<Py_ssize_t>(count) : 0);
    const int32_t randDelta = mvx::rand_delta();
    // Nind as a 32-bit int before the column is made contiguous and float64:
    // a column beyond it is refused from its shape, not from a copy.
    const int Nind = mvx::to_c_int(c.N);
    // a column of ones is not read: the kernel takes null for equal fitness
    const mvx::array_t<double> F = c.ones ? mvx::array_t<double>() : mvx::sel::float64_column(c);
    const int Nsel = mvx::to_c_int(a[1]), tour = mvx::to_c_int(Tour);
    mvx::_pickarena(c.ones ? nullptr : F.data(), NewChrIx.mutable_data(), Nind, Nsel, tour, randDelta, parallel ? 1 : 0,
                    mvx::interpreter_stop());
    return std::move(NewChrIx);
}

MVX_MODULE(pickarena, m) {
    mvx::def(m, "pickarena", &pickarena, kDoc);
}
