// layertree: non-dominated levels by tree-based efficient non-dominated sorting.
#include "sorting/kernels/layertree.hpp"
#include "sorting/sortframe.hpp"

namespace py = pybind11;

static const char* const kDoc =
    "layertree : function - 基于树的高效非支配排序(Tree-based efficient non-dominated sorting)\n"
    "\n" MVX_SORT_DOC_BODY("layertree")
    "参考文献:\n"
    "    Zhang X, Tian Y, Cheng R, Jin Y. Empirical analysis of a tree-based efficient\n"
    "    non-dominated sorting approach for many-objective optimization. IEEE Symposium\n"
    "    Series on Computational Intelligence (SSCI), 2016: 1-8.\n"
    "\n"
    MVX_DOC_VERSION;

static py::tuple _layertree(const mvx::array& X, int needNum, int needLevel) {
    // Unlike layerseq and layerelim, every dimension count other than 2, one included, goes
    // straight to wrong_dims.
    if (X.ndim() != 2) mvx::sorting::wrong_dims(2, X.ndim());
    // tree::layersort assigns levels row by row through assign_levels, keeping for each level the
    // lowest non-NaN objective 2 seen so far.
    return mvx::sorting::unique_core(X, needNum, needLevel, &mvx::tree::layersort);
}

static py::object layertree(py::args args, py::kwargs kw) {
    static const mvx::sorting::Messages msg{MVX_MS_MAXORMINS_ERR("layertree"), MVX_MS_CV_DIM_ERR("layertree"),
                                            MVX_MS_CV_ROWS_ERR("layertree")};
    // Order::frame, as in layerseq; layerelim passes Order::elim.
    return mvx::sorting::call("layertree", args, kw, msg, &_layertree, mvx::sorting::Order::frame);
}

MVX_MODULE(layertree, m) {
    mvx::def(m, "layertree", &layertree, kDoc);
}
