"""logchart: the plotting calls and their order, titles and file names, the
checks, failures part-way through, and one real run writing SVG files."""
import types
import xml.etree.ElementTree as ET

import matplotlib
import matplotlib.pyplot as plt
import numpy as np
import pytest

from morvex.core import logchart as module
from morvex.core.logchart import logchart

LABELS_ERR = "error in logchart: labels must be a list. (输入参数labels必须是list类型。)"
TITLES_ERR = ("error in logchart: len(titles) must be equal to len(labels). "
              "(标题列表titles的长度必须等于图例标签列表labels的长度。)")
XLABELS_ERR = ("error in logchart: len(xlabels) must be equal to len(labels). "
               "(x轴标签列表xlabels的长度必须等于图例标签列表labels的长度。)")
YLABELS_ERR = ("error in logchart: len(ylabels) must be equal to len(labels). "
               "(y轴标签列表ylabels的长度必须等于图例标签列表labels的长度。)")
GRID_ERR = ("error in logchart: len(gridFlags) must be equal to len(labels). "
            "(gridFlags列表的长度必须等于图例标签列表labels的长度。)")

SETTINGS = ("font.family", "axes.unicode_minus")


@pytest.fixture(autouse=True)
def restore_plotting():
    saved = {k: matplotlib.rcParams[k] for k in SETTINGS}
    interactive = matplotlib.is_interactive()
    yield
    plt.close("all")
    for k, v in saved.items():
        matplotlib.rcParams[k] = v
    matplotlib.interactive(interactive)


class Recorder:
    """Stands in for pyplot: every function called is logged with its arguments."""

    def __init__(self, log):
        self._log = log

    def __getattr__(self, name):
        return lambda *args, **kwargs: self._log.append((name, args, kwargs))


class Settings(dict):
    def __init__(self, log):
        super().__init__()
        self._log = log

    def __setitem__(self, key, value):
        self._log.append(("rcParams", (key, value), {}))
        super().__setitem__(key, value)


@pytest.fixture
def log(monkeypatch):
    """The calls logchart makes, through replacements of the module's `plt` and
    `matplotlib` installed after import."""
    calls = []
    monkeypatch.setattr(module, "plt", Recorder(calls))
    monkeypatch.setattr(module, "matplotlib", types.SimpleNamespace(rcParams=Settings(calls)))
    return calls


def columns(calls, trace):
    """The log with each plotted array replaced by the index of the column of
    `trace` it is a view of (no copy)."""
    out = []
    for name, args, kwargs in calls:
        if name == "plot":
            (col,) = args
            assert col.base is trace or col.base is trace.base
            k = next(k for k in range(trace.shape[1]) if np.shares_memory(col, trace[:, k]))
            np.testing.assert_array_equal(col, trace[:, k])
            args = (k,)
        out.append((name, args, kwargs))
    return out


def figure_calls(labels_cols, xlabel="Number of Generation", ylabel="Value", grid=False, title=None, file=None):
    calls = [("figure", (), {})]
    calls += [("plot", (k,), {"label": lab}) for lab, k in labels_cols]
    calls += [("legend", (), {}), ("xlabel", (xlabel,), {}), ("ylabel", (ylabel,), {}), ("grid", (grid,), {})]
    if title is not None:
        calls.append(("title", (title,), {}))
    calls += [("savefig", (file,), {"dpi": 600, "bbox_inches": "tight"}), ("ioff", (), {}), ("show", (), {})]
    return calls


SET = [("rcParams", ("font.family", "SimHei"), {}), ("rcParams", ("axes.unicode_minus", False), {})]


def test_call_sequence_with_defaults(log):
    trace = np.arange(12.0).reshape(4, 3)
    assert logchart(trace, [["a"], ["b", "c"]]) is None
    assert columns(log, trace) == SET + figure_calls([("a", 0)], file="result1.svg") + figure_calls(
        [("b", 1), ("c", 2)], file="result2.svg")


def test_titles_axis_labels_and_replacement(log):
    trace = np.asfortranarray(np.arange(15.0).reshape(5, 3))
    titles = [["A"], "", [""]]
    xlabels, ylabels, grids = [["x0"], [""], ["x2"]], [["y0"], ["y1"], ["y2"]], [[True], [False], [True]]
    logchart(trace, [["a"], ["b"], ["c"]], titles, "out/", xlabels, ylabels, grids)
    assert columns(log, trace) == SET + (
        figure_calls([("a", 0)], "x0", "y0", True, title="A", file="out/A.svg")
        + figure_calls([("b", 1)], "", "y1", False, file="out/result2.svg")
        + figure_calls([("c", 2)], "x2", "y2", True, title="", file="out/.svg"))
    # Only the empty title entry of the caller's list is replaced.
    assert titles == [["A"], ["result2"], [""]]
    assert xlabels == [["x0"], [""], ["x2"]]


@pytest.mark.parametrize("save_path,titles,files", [
    ("out", None, ["outresult1.svg", "outresult2.svg"]),
    ("", ["", ["t"]], ["result1.svg", "t.svg"]),
])
def test_file_names(log, save_path, titles, files):
    logchart(np.zeros((2, 2)), [["a"], ["b"]], titles, save_path)
    assert [c[1][0] for c in log if c[0] == "savefig"] == files


@pytest.mark.parametrize("args,kwargs,msg", [
    (((["a"],),), {}, LABELS_ERR),
    ((("a",),), {"titles": ["x"] * 5}, LABELS_ERR),
    (([["a"], ["b"]],), {"titles": [["t"]], "xlabels": [["x"]]}, TITLES_ERR),
    (([["a"], ["b"]],), {"xlabels": [["x"]], "ylabels": [["y"]]}, XLABELS_ERR),
    (([["a"], ["b"]],), {"ylabels": [["y"]], "gridFlags": [[True]]}, YLABELS_ERR),
    (([["a"], ["b"]],), {"gridFlags": [[True]] * 3}, GRID_ERR),
    (([],), {"titles": [""]}, TITLES_ERR),
])
def test_checks_in_order_leave_nothing_behind(log, args, kwargs, msg):
    titles = kwargs.get("titles")
    with pytest.raises(RuntimeError) as e:
        logchart(np.zeros((3, 2)), *args, **kwargs)
    assert str(e.value) == msg
    assert log == []
    assert kwargs.get("titles") == titles


def test_checks_leave_real_plotting_state():
    before = {k: matplotlib.rcParams[k] for k in SETTINGS}
    with pytest.raises(RuntimeError, match="len\\(gridFlags\\)"):
        logchart(np.zeros((3, 2)), [["a"]], gridFlags=[])
    assert {k: matplotlib.rcParams[k] for k in SETTINGS} == before
    assert plt.get_fignums() == []


def test_running_out_of_columns(log):
    trace = np.zeros((4, 2))
    with pytest.raises(IndexError):
        logchart(trace, [["a"], ["b"], ["c"]])
    names = [c[0] for c in log]
    assert names.count("savefig") == 2 and names.count("show") == 2
    assert names[-1] == "figure" and names.count("plot") == 2
    log.clear()
    with pytest.raises(IndexError):
        logchart(trace, [["a", "b", "c"]])
    assert [c[0] for c in log] == ["rcParams", "rcParams", "figure", "plot", "plot"]


@pytest.mark.parametrize("titles", [None, []])
def test_empty_labels(log, titles):
    assert logchart(np.zeros((3, 2)), [], titles, "p", [], [], []) is None
    assert log == SET


@pytest.mark.parametrize("kwargs,error", [
    ({"save_path": 5}, TypeError),               # concatenation of the file name
    ({"titles": ("",)}, TypeError),              # a tuple takes no replacement
])
def test_failures_after_checks_pass_through(log, kwargs, error):
    with pytest.raises(error):
        logchart(np.zeros((3, 1)), [["a"]], **kwargs)
    assert [c[0] for c in log][-1] == "grid"


@pytest.mark.filterwarnings("ignore::UserWarning")
def test_real_charts_are_svg_files(tmp_path):
    trace = np.cumsum(np.random.default_rng(0).random((20, 3)), axis=0)
    logchart(trace, [["best"], ["mean", "worst"]], [["最优值"], ""], str(tmp_path) + "/", gridFlags=[[True], [False]])
    for name in ("最优值.svg", "result2.svg"):
        root = ET.parse(tmp_path / name).getroot()
        assert root.tag == "{http://www.w3.org/2000/svg}svg"
    # The settings and interactive mode off stay, and the figures stay open.
    assert matplotlib.rcParams["font.family"] == ["SimHei"]
    assert matplotlib.rcParams["axes.unicode_minus"] is False
    assert not matplotlib.is_interactive()
    assert len(plt.get_fignums()) == 2


def test_help_text():
    doc = logchart.__doc__
    assert doc.splitlines()[0] == "logchart : function - Trace Plot"
    assert doc.endswith("Core version: 2.7")
