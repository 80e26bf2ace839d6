// layerseq: non-dominated levels by efficient non-dominated sorting with sequential search.
#include "sorting/kernels/layerseq.hpp"
#include "sorting/sortframe.hpp"

namespace py = pybind11;

static const char* const kDoc =
    "layerseq : function - 基于序列搜索的高效非支配排序(Efficient non-dominated sorting with sequential search)\n"
    "\n" MVX_SORT_DOC_BODY("layerseq")
    "参考文献:\n"
    "    Zhang X, Tian Y, Cheng R, Jin Y. An efficient approach to non-dominated sorting for\n"
    "    evolutionary multi-objective optimization. IEEE Transactions on Evolutionary\n"
    "    Computation, 2015, 19(2): 201-213.\n"
    "\n"
    MVX_DOC_VERSION;

static py::tuple _layerseq(const mvx::array& X, int needNum, int needLevel) {
    // As in layerelim, a one-dimensional X raises IndexError before wrong_dims sees its dimension
    // count.
    if (X.ndim() == 1) mvx::raise(PyExc_IndexError, "tuple index out of range");
    if (X.ndim() != 2) mvx::sorting::wrong_dims(2, X.ndim());
    // seq::layersort ranks one objective through one_objective_levels and two through its tree of
    // maxima over each level's newest objective-2 value; it expects distinct rows in ascending
    // lexicographic order.
    return mvx::sorting::unique_core(X, needNum, needLevel, &mvx::seq::layersort);
}

static py::object layerseq(py::args args, py::kwargs kw) {
    // As a function-local static, the messages are built on the first call only.
    static const mvx::sorting::Messages msg{MVX_MS_MAXORMINS_ERR("layerseq"), MVX_MS_CV_DIM_ERR("layerseq"),
                                            MVX_MS_CV_ROWS_ERR("layerseq")};
    return mvx::sorting::call("layerseq", args, kw, msg, &_layerseq, mvx::sorting::Order::frame);
}

MVX_MODULE(layerseq, m) {
    mvx::def(m, "layerseq", &layerseq, kDoc);
}
