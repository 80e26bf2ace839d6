"""What the ten selection operators share: the validation of FitnV_N and
Nsel (messages and their order), the refusal of a column without rows, the
result forms, one seed draw per random call, reproducibility, and the caller's
column left alone."""
import importlib
import textwrap

import numpy as np
import pytest

from models import libc, one_seed_each, run_python

NAMES = ["pickclone", "pickbest", "pickarena", "pickpair",
         "pickamber", "pickbirch", "pickcedar", "pickdune", "pickelm", "pickfern"]
RANDOM = [n for n in NAMES if n != "pickbest"]
OPS = {n: getattr(importlib.import_module(f"morvex.core.{n}"), n) for n in NAMES}

MSG1 = ("When FitnV_N is not a Numpy ndarray, it must be an integer that bigger than 0. "
        "(当输入参数FitnV_N不为n行1列的Numpy ndarray类型矩阵时，它必须是一个正整数。)")
MSG2 = ("FitnV_N must be a n*1 Numpy ndarray when it is not an integer. "
        "(当输入参数FitnV_N不为正整数时，它必须是n行1列的Numpy ndarray类型矩阵。)")
MSG3 = ("FitnV_N must be a n*1 Numpy ndarray or an integer that bigger than 0. "
        "(输入参数FitnV_N必须是n行1列的Numpy ndarray类型矩阵或者是一个正整数。)")
MSG4 = "Nsel must be an integer and be or bigger than 1. (要选择的个体数Nsel必须是int类型而且要不小于1。)"
EMPTY = "FitnV_N must hold at least one individual. (输入参数FitnV_N必须至少包含一个个体。)"
PARALLEL = "Parallel must be None, True or False. (传入参数Parallel必须是None,True或者False。)"

COL = np.array([[0.5], [0.9], [0.2], [0.7]])


@pytest.fixture
def draws(monkeypatch):
    """Counts the seed draws (numpy.random.randint calls) of a call."""
    calls = []
    real = np.random.randint

    def counting(*a, **k):
        calls.append(a)
        return real(*a, **k)

    monkeypatch.setattr(np.random, "randint", counting)
    return calls


@pytest.mark.parametrize("name", NAMES)
@pytest.mark.parametrize("fitnv,nsel,msg", [
    (0, 2, MSG1), (-3, 2, MSG1), (False, 2, MSG1),
    (5.0, 2, MSG3), (np.int64(5), 2, MSG3), ([[1], [2]], 2, MSG3), (None, 2, MSG3),
    (np.ones(4), 2, MSG2), (np.array(1.0), 2, MSG2), (np.ones((4, 2)), 2, MSG2), (np.ones((4, 1, 1)), 2, MSG2),
    (COL, 0, MSG4), (COL, -1, MSG4), (COL, False, MSG4), (COL, 2.0, MSG4), (COL, np.int64(2), MSG4),
    (COL, None, MSG4),
    (0, 0, MSG1), (np.ones(3), 0, MSG2),  # FitnV_N is reported first
])
def test_validation_messages_and_order(name, fitnv, nsel, msg, draws):
    with pytest.raises(RuntimeError) as e:
        OPS[name](fitnv, nsel)
    assert e.value.args == (f"error in {name}: {msg}",)
    assert draws == []


@pytest.mark.parametrize("name", ["pickarena", "pickpair"])
@pytest.mark.parametrize("par", [1, 0, np.bool_(True), "yes"])
def test_parallel_checked_before_the_column(name, par, draws):
    with pytest.raises(RuntimeError) as e:
        OPS[name](None, 0, Parallel=par)
    assert str(e.value) == f"error in {name}: {PARALLEL}"
    assert OPS[name](COL, 2, Parallel=None).shape == (2,)
    assert len(draws) == 1


@pytest.mark.parametrize("name", NAMES)
def test_binding(name):
    third = {"pickarena": "Tour"}.get(name, "params2")
    fourth = "Parallel" if name in ("pickarena", "pickpair") else "params3"
    with pytest.raises(TypeError, match=rf"{name}\(\) takes at least 2 positional arguments \(1 given\)"):
        OPS[name](COL)
    with pytest.raises(TypeError, match=rf"{name}\(\) takes at most 4 positional arguments \(5 given\)"):
        OPS[name](COL, 2, None, None, None)
    with pytest.raises(TypeError, match="unexpected keyword argument 'foo'"):
        OPS[name](COL, 2, foo=1)
    assert len(OPS[name](Nsel=2, FitnV_N=COL, **{third: None, fourth: None})) == 2
    assert OPS[name].__doc__.startswith(f"{name} : function - ")


DTYPES = [np.float64, np.float32, np.int64, np.int32, np.uint8, np.uint64, np.int8]


@pytest.mark.parametrize("name", NAMES)
@pytest.mark.parametrize("dtype", DTYPES)
@pytest.mark.parametrize("nsel", [1, 2, 4, True])
def test_result_form_and_caller_column_untouched(name, dtype, nsel, draws):
    col = np.asfortranarray(np.array([[3], [9], [0], [5]], dtype=dtype))
    before = col.copy()
    out = OPS[name](col, nsel)
    want = np.int64 if name == "pickbest" else np.int32
    if name == "pickpair" and nsel == 4:
        want = np.arange(1).dtype  # the identity path: numpy's default integer type
    assert out.dtype == want and out.ndim == 1 and len(out) == int(nsel)
    assert out.flags["C_CONTIGUOUS"] and ((out >= 0) & (out < 4)).all()
    assert np.array_equal(col, before) and col.dtype == dtype
    assert not np.shares_memory(out, col)
    seeds = 0 if name == "pickbest" or (name == "pickpair" and nsel == 4) else 1
    assert draws == one_seed_each(seeds)


@pytest.mark.parametrize("name", NAMES)
@pytest.mark.parametrize("n,nsel", [(1, 1), (1, 6), (5, 7), (5, 5), (6, 2), (33, 11), (33, 100),
                                    (2**20 + 6, 3), (2**20 + 6, 2**21 + 5)])
def test_int_fitnv_is_a_column_of_ones(name, n, nsel):
    """The int form reads no column; it must pick what a column of ones picks, with the same draws."""
    if name == "pickpair" and n % nsel:
        nsel = n // 2 if n % 2 == 0 else n
    extra = [(), (3,), (1,), (4, True)] if name == "pickarena" and n < 100 else [()]
    for args in extra:
        runs = []
        for fitnv in (n, np.ones((n, 1))):
            np.random.seed(5)
            libc.srand(1)
            runs.append((OPS[name](fitnv, nsel, *args), libc.rand()))  # the C generator left alike
        (a, after_a), (b, after_b) = runs
        assert a.dtype == b.dtype and np.array_equal(a, b) and after_a == after_b


@pytest.mark.parametrize("name", NAMES)
@pytest.mark.parametrize("n", [2**31, 2**40, 2**70, True << 31])
def test_int_fitnv_beyond_32_bits_overflows_where_its_column_is_made(name, n, draws):
    """Before Nsel is checked and before any seed draw, as numpy's refusal of the column would come."""
    for nsel in (2, 0):
        with pytest.raises(OverflowError, match="^value too large to convert to int$"):
            OPS[name](n, nsel)
    assert draws == []


@pytest.mark.parametrize("name", RANDOM)
def test_same_seed_same_result_other_seed_other_result(name):
    col = np.arange(40.0).reshape(40, 1) % 7
    runs = []
    for s in (1, 1, 2, 3, 4):
        np.random.seed(s)
        runs.append(OPS[name](col, 8 if name == "pickpair" else 30))
    assert np.array_equal(runs[0], runs[1])
    assert any(not np.array_equal(runs[0], r) for r in runs[2:])


def test_pickbest_keeps_numpys_error_for_a_column_without_rows(draws):
    with pytest.raises(ValueError, match="empty sequence"):
        OPS["pickbest"](np.zeros((0, 1)), 3)
    assert draws == []


@pytest.mark.parametrize("name", RANDOM)
def test_column_without_rows_is_refused(name):
    """In a child process: a hang or a crash fails this test, not the run."""
    code = textwrap.dedent(f"""
        import numpy as np
        from morvex.core.{name} import {name}
        np.random.seed(0)
        state = np.random.get_state()[1].copy()
        for nsel in (1, 3):
            try:
                {name}(np.zeros((0, 1)), nsel)
            except RuntimeError as e:
                print(e)
        print(np.array_equal(state, np.random.get_state()[1]))
    """)
    r = run_python("-c", code)
    assert r.returncode == 0, r.stderr
    assert r.stdout.splitlines() == [f"error in {name}: {EMPTY}"] * 2 + ["True"]


@pytest.mark.parametrize("name", ["pickamber", "pickbirch"])
@pytest.mark.parametrize("bad", [-1.0, np.inf, np.nan, -np.inf])
def test_proportional_schemes_need_finite_non_negative_fitness(name, bad, draws):
    col = np.array([[1.0], [bad], [2.0]])
    with pytest.raises(RuntimeError) as e:
        OPS[name](col, 2)
    assert str(e.value) == (f"error in {name}: FitnV must be finite and not negative. "
                            "(适应度FitnV必须是非负的有限值。)")
    assert draws == []


@pytest.mark.parametrize("name", [n for n in RANDOM if n != "pickpair"])
def test_counts_beyond_32_bits_overflow(name, draws):
    """pickarena and pickclone convert Nsel after their seed draw, the small schemes before theirs."""
    with pytest.raises(OverflowError, match="value too large to convert to int"):
        OPS[name](COL, 2**31)
    assert len(draws) == (1 if name in ("pickarena", "pickclone") else 0)
