"""pickgroups: selection over several populations through a selector named
by SEL_F, looked up on the module at every call."""
import sys
import textwrap

import numpy as np
import pytest

import morvex.core.pickgroups as pg
from morvex.core.pickgroups import pickgroups
from models import run_python

SELECTORS = ["pickclone", "pickbest", "pickarena", "pickpair",
             "pickamber", "pickbirch", "pickcedar", "pickdune", "pickelm", "pickfern"]
FITNVS_MSG = "error in pickgroups: FitnVs must be a list. (输入参数FitnVs的类型必须为list。)"
NSEL_MSG = "error in pickgroups: NSel must be bigger than 0. (待选择的个体数NSel必须不小于0。)"
MSEL_MSG = "error in pickgroups: MSel must be bigger than 0. (输入参数MSel必须不小于0。)"
SEPARATE_MSG = "error in pickgroups: Separate must be True or False. (输入参数Separate必须是True或False。)"
EMPTY_MSG = "error in pickgroups: Every population must hold at least one individual. (每个种群必须至少包含一个个体。)"

col = lambda *v: np.array(v, dtype=float).reshape(-1, 1)  # noqa: E731


@pytest.fixture
def spy(monkeypatch):
    """A selector bound onto the module that records its calls and returns the
    next of the given results."""
    calls = []

    def install(*results):
        it = iter(results)

        def fake(f, n):
            calls.append((f.shape[0], n))
            return next(it)

        monkeypatch.setattr(pg, "pickclone", fake)
        return calls

    return install


def test_namespace_holds_the_ten_selectors_np_and_sys():
    names = {k for k in vars(pg) if not k.startswith("__")}
    assert names == set(SELECTORS) | {"np", "sys", "pickgroups"}
    assert pg.np is np and pg.sys is sys
    for name in SELECTORS:
        assert getattr(pg, name) is getattr(__import__(f"morvex.core.{name}", fromlist=[name]), name)


def test_import_fails_when_a_selector_cannot_be_imported():
    code = textwrap.dedent("""
        import sys
        sys.modules["morvex.core.pickdune"] = None
        try:
            import morvex.core.pickgroups
        except ImportError as e:
            print("ImportError")
    """)
    r = run_python("-c", code)
    assert r.stdout.strip() == "ImportError", r.stderr


@pytest.mark.parametrize("separate,want", [(True, [[3], [0, 0, 0, 0, 0, 0]]), (False, [[3], [4, 4, 4, 4, 4, 4]])])
def test_pickbest_example(separate, want):
    got = pickgroups("pickbest", [col(1, 2, 3, 4), col(9, 5)], None, None, separate)
    assert got == want and all(type(x) is int for row in got for x in row)


@pytest.mark.parametrize("nsel,want", [(None, 6), (0.5, 3), (0.51, 4), (2.2, 3), (1, 1), (np.float64(2.5), 3)])
def test_nsel_rule(spy, nsel, want):
    calls = spy(np.arange(6))
    pickgroups("pickclone", [col(*range(6))], nsel)
    assert calls == [(6, want)] and type(calls[0][1]) is int


@pytest.mark.parametrize("msel,want", [(None, [1, 1]), (0.5, [2, 1]), (3, [3, 2]), (2.5, [3, 2])])
def test_msel_rule_raises_nsel_and_sizes_the_separate_calls(spy, msel, want):
    calls = spy(np.array([-1]), np.array([0]), np.array([1]))
    got = pickgroups("pickclone", [col(*range(4)), col(1, 2)], 1, msel)
    assert calls == [(6, max(1, sum(want))), (4, want[0]), (2, want[1])]  # population order
    assert got == [[0], [1]]


def test_nsel_one_with_three_populations_becomes_three(spy):
    calls = spy(np.array([0, 1, 2]))
    pickgroups("pickclone", [col(1), col(2), col(3)], 1)
    assert calls == [(3, 3)]


@pytest.mark.parametrize("dtype", [np.int32, np.int64, np.uint16, float])
@pytest.mark.parametrize("separate,want", [(True, [[0, 2], [2, 2]]), (False, [[0, 2], [5, 5]])])
def test_order_and_repetitions_kept_out_of_range_dropped(spy, dtype, separate, want):
    calls = spy(np.array([5, 0, 6, 5, 2, -1, 99], dtype=dtype) if dtype is not np.uint16
                else np.array([5, 0, 6, 5, 2, 65535], dtype=dtype))
    got = pickgroups("pickclone", [col(1, 2, 3), col(4, 5, 6)], None, None, separate)
    assert len(calls) == 1 and got == want


def test_a_population_with_one_pick_keeps_it(spy):
    calls = spy(np.array([0, 3, 3, 4, 5, 3]))
    assert pickgroups("pickclone", [col(1, 2, 3), col(4, 5, 6)], 6, 3) == [[0], [0, 0, 1, 2, 0]]
    assert calls == [(6, 6)]


def test_single_population_forms_agree():
    runs = []
    for separate in (True, False):
        np.random.seed(3)
        runs.append(pickgroups("pickarena", [col(5, 1, 4, 2)], 0.5, None, separate))
    assert runs[0] == runs[1] and len(runs[0]) == 1 and len(runs[0][0]) == 2


@pytest.mark.parametrize("name", SELECTORS)
def test_every_selector_by_name(name):
    np.random.seed(0)
    f = [col(3, 1, 4, 1, 5, 9), col(2, 6, 5, 3)]
    got = pickgroups(name, f, 0.5)
    assert len(got) == 2 and all(0 <= x < len(c) for x, c in ((x, c) for row, c in zip(got, f) for x in row))
    assert all(row for row in got)


def test_unknown_name_raises_attribute_error():
    with pytest.raises(AttributeError):
        pickgroups("pickoak", [col(1, 2)])
    with pytest.raises(TypeError):
        pickgroups(3, [col(1, 2)])


@pytest.mark.parametrize("args,msg", [
    ((("pickbest", (col(1),)), {}), FITNVS_MSG),
    ((("pickbest", [col(1)], 0), {}), NSEL_MSG),
    ((("pickbest", [col(1)], -1, 0), {}), NSEL_MSG),  # NSel before MSel
    ((("pickbest", [col(1)], None, 0), {}), MSEL_MSG),
    ((("pickbest", [col(1)], None, -2, 1), {}), MSEL_MSG),  # MSel before Separate
    ((("pickbest", [col(1)], None, None, 1), {}), SEPARATE_MSG),
    ((("pickbest", [col(1)]), {"Separate": None}), SEPARATE_MSG),
    ((("pickbest", [col(1)]), {"Separate": np.bool_(True)}), SEPARATE_MSG),
    ((("pickbest", [col(1), np.zeros((0, 1))], None, None, 0), {}), SEPARATE_MSG),  # Separate before emptiness
    ((("pickbest", [col(1), np.zeros((0, 1))]), {}), EMPTY_MSG),
    ((("pickbest", [np.zeros((0, 1)), col(1)]), {"Separate": False}), EMPTY_MSG),
    ((("pickoak", [col(1), np.zeros((0, 1))]), {}), EMPTY_MSG),  # before the lookup
])
def test_messages_in_order(spy, args, msg):
    (a, kw), = [args]
    calls = spy()
    with pytest.raises(RuntimeError) as e:
        pickgroups(*a, **kw)
    assert str(e.value) == msg and calls == []


@pytest.mark.parametrize("args,exc", [
    (("pickbest", []), ValueError),  # vstack of nothing
    (("pickbest", [col(1), 5]), AttributeError),  # an entry without a shape
    (("pickbest", [col(1)], float("nan")), ValueError),
    (("pickbest", [col(1)], None, float("nan")), ValueError),
    (("pickbest", [col(1)], "x"), TypeError),
    (("pickpair", [col(1, 2, 3), col(4, 5)], 4), RuntimeError),  # the selector's own check
])
def test_numpy_and_selector_errors_pass_through(args, exc):
    with pytest.raises(exc):
        pickgroups(*args)


def test_separate_calls_draw_in_population_order():
    """Replayed with the selector itself: one call over all, then one per
    population that received nothing, in population order."""
    from morvex.core.pickdune import pickdune
    f = [col(1, 2, 3), col(4, 5, 6), col(0, 0, 9), col(7, 8, 1)]
    for seed in range(6):
        np.random.seed(seed)
        got = pickgroups("pickdune", f, 2, 1)
        np.random.seed(seed)
        first = pickdune(np.vstack(f), 4).tolist()
        want = []
        for i in range(4):
            mine = [x - 3 * i for x in first if 3 * i <= x < 3 * i + 3]
            want.append(mine or pickdune(f[i], 1).tolist())
        assert got == want


def test_caller_arguments_unchanged():
    f = [col(3, 1, 2), col(5, 4)]
    before = [x.copy() for x in f]
    pickgroups("pickclone", f, 4, 1, False)
    assert len(f) == 2 and all(np.array_equal(a, b) for a, b in zip(f, before))


@pytest.mark.parametrize("columns", [
    [col(1, 2, 3), col(4, 5)],                                             # float64 columns
    [np.arange(3, dtype=np.int32).reshape(3, 1), np.ones((2, 1), np.int32)],  # int32 columns
    [col(1, 2), np.array([[3], [4]], np.int32)],                           # element types numpy promotes
    [col(1, 2), col(3, 4).astype(">f8")],                                  # a byte-swapped column
    [np.asfortranarray(np.ones((3, 2))), np.zeros((2, 2))],                # two columns, one in F order
    [col(1, 2)[::-1], col(3)],                                             # a reversed view
])
def test_the_stacked_column_is_numpys_vstack(monkeypatch, columns):
    handed = []

    def fake(f, n):
        handed.append(f)
        return np.array([0])

    monkeypatch.setattr(pg, "pickclone", fake)
    pickgroups("pickclone", list(columns), 1)
    want = np.vstack(columns)
    assert handed[0].dtype == want.dtype and handed[0].shape == want.shape
    assert handed[0].flags.c_contiguous and handed[0].tobytes() == want.tobytes()
