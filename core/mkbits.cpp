// mkbits: a random binary population, drawn from numpy's global generator.
#include "_host.hpp"

namespace py = pybind11;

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
    "Core version: 2.7";

static py::object mkbits(py::args args, py::kwargs kw) {
    auto a = mvx::bind("mkbits", args, kw, {mvx::req("Nind"), mvx::req("Lind"), mvx::opt("params2")});
    const py::object &Nind = a[0], &Lind = a[1];
    // Both sizes are checked before any draw, Nind first, so when both are invalid only the Nind
    // message is raised.
    if (!mvx::is_positive_int(Nind))
        mvx::fail("error in mkbits: Nind must be a int number > 0. (种群个体数Nind必须是大于0的int类型数。)");
    if (!mvx::is_positive_int(Lind))
        mvx::fail("error in mkbits: Lind must be a int number > 0. (染色体长度Lind必须是大于0的int类型数。)");
    // numpy.random.randint(2, size=(Nind, Lind)) draws from numpy's global generator; the upper
    // bound 2 is exclusive, so every entry is 0 or 1, e.g. Nind 2, Lind 3 gives a 2 x 3 matrix of
    // zeros and ones.
    return mvx::numpy().attr("random").attr("randint")(2, py::arg("size") = py::make_tuple(mvx::exact_int(Nind), mvx::exact_int(Lind)));
}

PYBIND11_MODULE(mkbits, m) {
    mvx::import_numpy(false);
    mvx::def(m, "mkbits", &mkbits, kDoc);
}
