// pickclone: duplication selection by fitness order.
#include "common/matcore.hpp"
#include "selection/kernels/order.hpp"
#include "selection/selframe.hpp"

namespace py = pybind11;

// clang-format off
static const char* const kDoc =
    "pickclone : function - 基于适应度排序的复制选择(Duplication selection by fitness order)\n"
    "\n"
    "描述:\n"
    "    按适应度从大到小依次选取个体(适应度相同时索引号小者在前, NaN排在最后);\n"
    "    当个体数少于要选择的个数时, 再从适应度最大的个体开始依次选取,\n"
    "    如此循环直到选够Nsel个个体, 最后把选择结果随机打乱。\n"
    "\n"
    MVX_SEL_DOC_SYNTAX("pickclone", "params2", "params3")
    "\n"
    MVX_SEL_DOC_PLAIN_TAIL("int32");
// clang-format on

static py::object pickclone(py::args args, py::kwargs kw) {
    const mvx::sel::Call bound = mvx::sel::call("pickclone", args, kw);
    const auto& a = bound.args;
    const mvx::sel::Column& c = bound.col;
    mvx::sel::require_rows("pickclone", c);
    (void)mvx::sel::rows32("pickclone", c);  // the order holds int32 row indices
    // a column of ones lists its rows in their own order: no order is made
    const mvx::array_t<int32_t> order = c.ones ? mvx::array_t<int32_t>() : mvx::sel::fitness_order(c);
    // The repetition counts what is still missing after the first pass as a 32-bit int.
    if (mvx::compare(a[1], static_cast<long>(c.N), Py_GT)) {
        PyObject* need = PyNumber_Subtract(a[1].ptr(), py::int_(c.N).ptr());
        if (!need) throw py::error_already_set();
        (void)mvx::to_c_int(py::reinterpret_steal<py::object>(need));
    }
    (void)mvx::sel::nsel_value("pickclone", a[1]);
    const int32_t randDelta = mvx::rand_delta();
    const int Nsel = mvx::to_c_int(a[1]);
    mvx::array_t<int32_t> NewChrIx(Nsel);
    const mvx::StopCheck stop = mvx::interpreter_stop();
    mvx::cyclic_fill(c.ones ? nullptr : order.data(), static_cast<size_t>(c.N), NewChrIx.mutable_data(),
                     static_cast<size_t>(Nsel), stop);
    mvx::shuffle_index(NewChrIx.mutable_data(), Nsel, randDelta, stop);
    return std::move(NewChrIx);
}

MVX_MODULE(pickclone, m) {
    mvx::def(m, "pickclone", &pickclone, kDoc);
}
