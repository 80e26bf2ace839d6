// mkpop: the initial population of any encoding, by the creation function
// that fits it (mkbits, mkmixed or mkperm, imported from their modules).

#include <climits>
#include <string>

#include "host/host.hpp"

namespace py = pybind11;

// clang-format off
static const char* const kDoc =
    "mkpop : function - (Create Population's Chromosomes)创建一个种群染色体矩阵（高级函数）\n"
    "\n"
    "描述: 根据种群的编码方式调用相应的低级种群创建函数, 创建一个种群染色体矩阵。\n"
    "\n"
    "语法:\n"
    "    Chrom = mkpop(Encoding, Nind, Field)\n"
    "    Chrom = mkpop(Encoding, Nind, Field, Parallel)\n"
    "\n"
    "输入参数:\n"
    "    Encoding - str, 种群染色体编码方式:\n"
    "               'BG' : 二进制/格雷编码 (binary or Gray code), 由mkbits创建;\n"
    "               'RI' : 实整数编码 (real and integer values), 由mkmixed创建;\n"
    "               'P'  : 排列编码 (permutations), 由mkperm创建。\n"
    "               其中'RI'和'P'都属于实值编码, 无需解码即可直接表示决策变量。\n"
    "    Nind     - int, 种群规模 (population size)。\n"
    "    Field    - 译码矩阵FieldD或FieldDR, 详见help(mkdesc)。\n"
    "\n"
    "输出参数:\n"
    "    Chrom    - 种群染色体矩阵, 每一行对应一个个体, 每一列对应一个基因。\n"
    "\n"
    MVX_DOC_VERSION;
// clang-format on

static py::object mkpop(const py::dict& ns, const py::args& args, const py::kwargs& kw) {
    auto a = mvx::bind("mkpop", args, kw,
                       {mvx::req("Encoding"), mvx::req("Nind"), mvx::req("Field"), mvx::opt("Parallel", false)});
    const py::object &Encoding = a[0], &Nind = a[1], &Field = a[2];
    // Parallel is checked before Nind and Encoding, so a bad Parallel is reported first; it is
    // then handed on as a Python bool to whichever creation function is called.
    const py::bool_ Parallel(mvx::parallel_flag(
        a[3], "error in mkpop: Parallel must be None, True or False. (传入参数Parallel必须是None,True或者False。)"));
    static const char* const kNind =
        "error in mkpop: Nind must be an integer > 0. (种群规模Nind必须为一个大于0的整数。)";
    // Nind is only screened here; the creation function it is passed to checks it again with its
    // own messages.
    if (!mvx::is_positive_int(Nind)) mvx::fail(kNind);
    (void)mvx::int_within(Nind, 1, LLONG_MAX, kNind);  // the count the creators are handed, as C reads it
    if (mvx::compare(Encoding, "BG", Py_EQ)) {
        // For 'BG', row 0 of Field is summed with numpy.sum to give the chromosome length, e.g.
        // entries 3 and 5 give a Lind of 8; mkbits then gets only that length, never the bounds.
        py::object lens = Field[mvx::make_tuple(0, py::slice(py::none(), py::none(), py::none()))];
        py::object Lind = mvx::exact_int(mvx::call(mvx::numpy().attr("sum"), lens));
        // The creation functions are looked up in this module's namespace ns on each call, where
        // MVX_MODULE stored them.
        return mvx::call(mvx::module_global(ns, "mkbits"), Nind, Lind, Parallel);
    }
    // 'RI' and 'P' pass the whole Field on unchanged, so its shape and bounds are checked by
    // mkmixed or mkperm.
    if (mvx::compare(Encoding, "RI", Py_EQ)) return mvx::call(mvx::module_global(ns, "mkmixed"), Nind, Field, Parallel);
    if (mvx::compare(Encoding, "P", Py_EQ)) return mvx::call(mvx::module_global(ns, "mkperm"), Nind, Field, Parallel);
    mvx::fail("error in mkpop: Encoding must be BG,RIorP. (种群染色体编码方式必须为BG,RI或P。)");
}

// The three creation functions are imported once, when this module loads, and kept as its
// attributes; mkpop reads them back through ns rather than importing on every call.
MVX_MODULE(mkpop, m) {
    // from morvex.core.<name> import <name>, for the three creation functions
    for (const char* name : {"mkbits", "mkmixed", "mkperm"})
        m.attr(name) = mvx::import((std::string("morvex.core.") + name).c_str()).attr(name);
    mvx::def(m, "mkpop", &mkpop, kDoc);
}
