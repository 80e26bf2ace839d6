// logchart: the columns of an evolution trace drawn as line charts, each chart
// saved as an SVG file and shown.  Everything goes through matplotlib, looked
// up in the module's namespace at every use.
#include "host/host.hpp"

#include <string>

namespace py = pybind11;

// clang-format off
static const char* const kDoc =
    "logchart : function - Trace Plot\n"
    "进化记录器绘图函数\n"
    "\n"
    "语法:\n"
    "    logchart(trace, labels)\n"
    "    logchart(trace, labels, titles)\n"
    "    logchart(trace, labels, titles, save_path)\n"
    "    logchart(trace, labels, titles, save_path, xlabels)\n"
    "    logchart(trace, labels, titles, save_path, xlabels, ylabels)\n"
    "    logchart(trace, labels, titles, save_path, xlabels, ylabels, gridFlags)\n"
    "\n"
    "输入参数:\n"
    "    trace     : array - 进化记录器矩阵, 每一列对应一个被记录的量, 每一行对应一代。\n"
    "\n"
    "    labels    : list  - 图例标签的二层列表, 每个内层列表对应一幅图, 内层列表的每个元素是\n"
    "                        该图中一条曲线的图例标签。所有内层列表的标签总数必须等于trace的列数,\n"
    "                        各条曲线从左到右依次取trace的列。例如:\n"
    "                        [['a'], ['b']]       : 两幅图, 各画一条曲线(trace的第0列和第1列);\n"
    "                        [['a', 'b']]         : 一幅图, 画两条曲线(trace的第0列和第1列);\n"
    "                        [['a'], ['b', 'c']]  : 第一幅图画一条曲线(第0列),\n"
    "                                               第二幅图画两条曲线(第1列和第2列)。\n"
    "\n"
    "    titles    : list  - (可选参数) 标题列表, 第i个元素是只含第i幅图标题的列表(如['A']),\n"
    "                        或者空字符串''表示该图没有标题。缺省或为None时各图都没有标题。\n"
    "                        其长度必须等于labels的长度。\n"
    "                        注意: 元素为''时, 该元素会被替换为['result' + 图的序号(从1开始)],\n"
    "                        这会修改传入的titles列表。\n"
    "\n"
    "    save_path : str   - (可选参数) 保存图片的路径前缀, 缺省时为''(当前目录)。\n"
    "                        文件名是save_path + 标题 + '.svg'(没有标题时为\n"
    "                        save_path + 'result' + 图的序号 + '.svg'), 按字符串直接拼接,\n"
    "                        所以目录要以路径分隔符结尾(如'out/'); 标题中的路径分隔符会指向\n"
    "                        其他目录, 函数不作处理。图片以600dpi保存。\n"
    "\n"
    "    xlabels   : list  - (可选参数) x轴标签列表, 第i个元素是只含第i幅图x轴标签的列表。\n"
    "                        缺省或为None时各图都是['Number of Generation']。\n"
    "                        其长度必须等于labels的长度。\n"
    "\n"
    "    ylabels   : list  - (可选参数) y轴标签列表, 格式同xlabels,\n"
    "                        缺省或为None时各图都是['Value']。其长度必须等于labels的长度。\n"
    "\n"
    "    gridFlags : list  - (可选参数) 网格开关列表, 第i个元素是只含第i幅图网格开关(True/False)\n"
    "                        的列表。缺省或为None时各图都不画网格。其长度必须等于labels的长度。\n"
    "\n"
    "    轴标签为空字符串''时, 该轴不显示标签。\n"
    "\n"
    "输出参数:\n"
    "    无。每幅图保存为一个SVG文件并显示出来。\n"
    "\n"
    "注意:\n"
    "    调用后matplotlib的字体设为'SimHei'、关闭unicode负号、关闭交互模式, 这些设置在调用后\n"
    "    保持不变(也影响之后的绘图)。本函数打开的图不会被关闭, 每次调用都会占用更多内存,\n"
    "    需要时请自行调用matplotlib.pyplot.close关闭。\n"
    "\n"
    MVX_DOC_VERSION;
// clang-format on

// len(obj) as the interpreter takes it.
static Py_ssize_t length(py::handle obj) {
    // PyObject_Length returns -1 with a Python exception set when the object has no length, so any
    // negative value is rethrown as that exception rather than used as a count.
    const Py_ssize_t n = PyObject_Length(obj.ptr());
    if (n < 0) throw py::error_already_set();
    return n;
}

// An optional per-figure list: None stands for figureNum entries of one shared
// one-element list holding `dflt`; a given one must have figureNum entries.
static py::object per_figure(const py::object& arg, Py_ssize_t figureNum, py::object dflt, const char* msg) {
    // None builds one list [dflt] and puts that same list object in every slot: figureNum 3 for
    // xlabels gives three references to one ['Number of Generation']. logchart only reads these
    // entries, so the sharing is never seen.
    if (arg.is_none()) {
        py::list one;
        one.append(std::move(dflt));
        py::list all(figureNum);
        for (Py_ssize_t i = 0; i < figureNum; ++i) all[static_cast<size_t>(i)] = one;
        return std::move(all);
    }
    // A given argument is returned as it is, without a copy. Only its length is checked here; its
    // entries are indexed later as [i][0].
    if (length(arg) != figureNum) mvx::fail(msg);
    return arg;
}

// Uses the interpreter's != against '', so a title entry such as ['A'] counts as non-empty. Only
// an entry equal to '' takes the replacement branch in logchart.
static bool not_empty_string(const py::object& entry) { return mvx::compare(entry, "", Py_NE); }

// a + b by the object protocol (str concatenation, with the interpreter's
// TypeError for anything that is not a str).
static py::object concat(const py::object& a, const py::object& b) {
    // PyNumber_Add returns either a new reference or null with an exception set. reinterpret_steal
    // takes over that reference, so it is released exactly once.
    PyObject* r = PyNumber_Add(a.ptr(), b.ptr());
    if (r == nullptr) throw py::error_already_set();
    return py::reinterpret_steal<py::object>(r);
}

static py::object logchart(const py::dict& ns, const py::args& args, const py::kwargs& kw) {
    auto a = mvx::bind("logchart", args, kw,
                       {mvx::req("trace"), mvx::req("labels"), mvx::opt("titles"), mvx::Param{"save_path", py::str("")},
                        mvx::opt("xlabels"), mvx::opt("ylabels"), mvx::opt("gridFlags")});
    const py::object &trace = a[0], &labels = a[1], &titles = a[2], &save_path = a[3];
    // The length of labels fixes the figure count. titles, xlabels, ylabels and gridFlags are all
    // held to that count.
    if (!PyList_Check(labels.ptr()))
        mvx::fail("error in logchart: labels must be a list. (输入参数labels必须是list类型。)");
    const Py_ssize_t figureNum = length(labels);
    // titles has no per_figure default, because None means no title at all and a different file
    // name.
    if (!titles.is_none() && length(titles) != figureNum)
        mvx::fail(
            "error in logchart: len(titles) must be equal to len(labels). "
            "(标题列表titles的长度必须等于图例标签列表labels的长度。)");
    py::object xlabels = per_figure(a[4], figureNum, py::str("Number of Generation"),
                                    "error in logchart: len(xlabels) must be equal to len(labels). "
                                    "(x轴标签列表xlabels的长度必须等于图例标签列表labels的长度。)");
    py::object ylabels = per_figure(a[5], figureNum, py::str("Value"),
                                    "error in logchart: len(ylabels) must be equal to len(labels). "
                                    "(y轴标签列表ylabels的长度必须等于图例标签列表labels的长度。)");
    py::object gridFlags = per_figure(a[6], figureNum, py::bool_(false),
                                      "error in logchart: len(gridFlags) must be equal to len(labels). "
                                      "(gridFlags列表的长度必须等于图例标签列表labels的长度。)");

    // These lambdas look the names up in the namespace at each use, so every call draws with
    // whatever the module holds at that moment.
    auto mpl = [&] { return mvx::module_global(ns, "matplotlib"); };
    auto plt = [&](const char* fn) { return mvx::module_global(ns, "plt").attr(fn); };
    // These rcParams are process-wide settings. They are set before any drawing and are never
    // restored afterwards.
    mpl().attr("rcParams")["font.family"] = py::str("SimHei");
    mpl().attr("rcParams")["axes.unicode_minus"] = py::bool_(false);

    // An all-None slice is ':', so trace[(all, idx)] selects column idx for every generation.
    const py::slice all{py::none(), py::none(), py::none()};
    const py::str svg(".svg");
    // idx is not reset per figure. With labels [['a'], ['b','c']], figure 1 plots column 0 and
    // figure 2 plots columns 1 and 2. A column past the end is left to trace's own indexing.
    Py_ssize_t idx = 0;
    for (Py_ssize_t i = 0; i < figureNum; ++i) {
        const py::int_ pi(i);
        // A new figure becomes the current one, and plot, legend, the labels, grid and savefig
        // below all act on it.
        mvx::call(plt("figure"));
        py::object labels_i = labels[pi];
        const Py_ssize_t n = length(labels_i);
        for (Py_ssize_t j = 0; j < n; ++j) {
            py::object plot = plt("plot");
            py::object column = trace[mvx::make_tuple(all, py::int_(idx))];
            mvx::call(plot, column, mvx::arg("label") = labels_i[py::int_(j)]);
            ++idx;
        }
        mvx::call(plt("legend"));
        // Each per-figure entry is a one-element list, and [0] takes its value.
        mvx::call(plt("xlabel"), xlabels[pi][py::int_(0)]);
        mvx::call(plt("ylabel"), ylabels[pi][py::int_(0)]);
        mvx::call(plt("grid"), gridFlags[pi][py::int_(0)]);
        // The number is i + 1, so the first figure's default name is result1.
        const py::str numbered("result" + std::to_string(i + 1));
        py::object name;
        if (titles.is_none()) {
            // With no titles, save_path 'out/' gives the file 'out/result1.svg'.
            name = concat(concat(save_path, numbered), svg);
        } else {
            if (not_empty_string(titles[pi])) {
                mvx::call(plt("title"), titles[pi][py::int_(0)]);
            } else {
                // An empty title is replaced in the caller's list by ['resultN']. That name is
                // used only for the file; plt.title is not called for it.
                py::list replaced;
                replaced.append(numbered);
                titles[pi] = replaced;
            }
            // This reads titles[pi] after any replacement above, so both branches yield a file
            // name.
            name = concat(concat(save_path, titles[pi][py::int_(0)]), svg);
        }
        // The file is written before show, from the figure as it was drawn, at 600 dpi.
        mvx::call(plt("savefig"), name, mvx::arg("dpi") = 600, mvx::arg("bbox_inches") = "tight");
        // Interactive mode is switched off on every iteration and stays off after the call
        // returns.
        mvx::call(plt("ioff"));
        mvx::call(plt("show"));
    }
    // The figures are never closed, so each call leaves them open.
    return py::none();
}

MVX_MODULE(logchart, m) {
    // These module attributes are the names that mpl() and plt() find through module_global.
    m.attr("matplotlib") = mvx::import("matplotlib");
    m.attr("plt") = mvx::import("matplotlib.pyplot");
    mvx::def(m, "logchart", &logchart, kDoc);
}
