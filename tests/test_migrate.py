"""migrate: the migration plan, checked against a Python replay of the same
numpy draws from the same seed."""
import numpy as np
import pytest

from morvex.core.migrate import migrate

ERR = {
    1: "error in migrate: The type of PopSizes must list. (输入参数PopSizes必须是list类型。)",
    2: "error in migrate: The size of every population must be bigger than 0. (种群规模必须大于0。)",
    4: "error in migrate: The number of populations must be bigger than 1. (种群数目必须大于1。)",
    5: "error in migrate: Migration rate must be in (0, 1]. (子种群间的迁移概率MIGR必须在(0, 1]之间。)",
    6: "error in migrate: Structure must be 0, 1 or 2. (迁移种群的结构Structure必须是0, 1或2。)",
    7: "error in migrate: Select must be 0 or 1. (输入参数Select必须是0或1。)",
    8: "error in migrate: Replacement must be 0, 1 or 2. (输入参数Replacement必须是0，1或2。)",
    9: ("error in migrate: FitnVs must not be None when Select=1 or Replacement=2 . "
        "(当Select=1或Replacement=2时，必须传入FitnVs参数。)"),
    "fit": ("error in migrate: FitnVs must hold one fitness column per population, as long as that population. "
            "(FitnVs必须为每个种群提供一列适应度，其长度等于该种群的规模。)"),
    10: "error in migrate: Separate must be True or False. (输入参数Separate必须是True或False。)",
}


def replay(sizes, migr, structure, select, replacement, fitnvs, separate):
    """The plan made with numpy's own calls, step by step."""
    sub = len(sizes)
    pop = np.array(sizes).astype(np.int32)
    migr = np.float32(migr)
    ranks = []
    if select == 1 or replacement == 2:
        for i in range(sub):
            c = fitnvs[i].T[0]
            ranks.append(np.argsort(~c if c.dtype.kind in "iu" else -c).astype(np.int32))
    if structure == 0:
        fp = (np.arange(sub) + np.random.randint(sub)).astype(np.int32) % sub
    elif structure == 1:
        fp = (np.arange(sub) + np.random.choice([-1, 1], size=sub)).astype(np.int32) % sub
    else:
        fp = (np.arange(sub) - 1).astype(np.int32) % sub
    allidx = np.arange(np.sum(pop))
    emig, stay, start = [], [], 0
    for i in range(sub):
        n = int(pop[i])
        indi = (np.arange(n) if separate else allidx[start:start + n]).astype(np.int32)
        p = np.float32(n) * migr
        mig = 1 if np.isnan(p) else max(1, min(int(p), n))
        out = (np.random.choice(n, mig, replace=False) if select == 0 else ranks[i][:mig]).astype(np.int32)
        emig.append(list(indi[out]))
        if replacement == 0:
            stay.append(np.delete(indi, out).tolist())
        elif replacement == 1:
            stay.append(indi[np.random.choice(n - mig + 1, n - mig, replace=False)].tolist())
        else:
            stay.append(indi[ranks[i][mig:]].tolist())
        start += n
    if separate:
        return stay, [emig[p] for p in fp], fp
    return [np.hstack([emig[p], stay[i]]).astype(np.int32).tolist() for i, p in enumerate(fp)]


def fit(*sizes, seed=0, dtype=float):
    rng = np.random.default_rng(seed)
    return [rng.integers(0, 5, (n, 1)).astype(dtype) for n in sizes]


@pytest.mark.parametrize("structure", [0, 1, 2])
@pytest.mark.parametrize("select", [0, 1])
@pytest.mark.parametrize("replacement", [0, 1, 2])
@pytest.mark.parametrize("separate", [True, False])
def test_plan_matches_the_replay(structure, select, replacement, separate):
    sizes = [7, 3, 10, 5]
    f = fit(*sizes)
    for seed in range(4):
        np.random.seed(seed)
        got = migrate(sizes, 0.45, structure, select, replacement, f, separate)
        np.random.seed(seed)
        want = replay(sizes, 0.45, structure, select, replacement, f, separate)
        after = np.random.randint(1 << 30)
        if separate:
            assert got[0] == want[0] and all(type(x) is int for row in got[0] for x in row)
            assert got[1] == want[1] and all(type(x) is np.int32 for row in got[1] for x in row)
            assert got[2].dtype == np.int32 and got[2].tolist() == want[2].tolist()
        else:
            assert got == want and all(type(x) is int for row in got for x in row)
        np.random.seed(seed)
        replay(sizes, 0.45, structure, select, replacement, f, separate)
        assert np.random.randint(1 << 30) == after  # the same draws, no more


def test_worked_example(monkeypatch):
    picks = iter([np.array([0]), np.array([1]), np.array([0])] * 2)
    monkeypatch.setattr(np.random, "choice", lambda *a, **k: next(picks))
    ab, fo, fp = migrate([2, 2, 2], 0.5, 2)
    assert (ab, fo, fp.tolist()) == ([[1], [0], [1]], [[0], [0], [1]], [2, 0, 1])
    assert migrate([2, 2, 2], 0.5, 2, Separate=False) == [[4, 1], [0, 2], [3, 5]]


def test_shared_foreigners_lists_and_structure_one(monkeypatch):
    real = np.random.choice
    monkeypatch.setattr(np.random, "choice",
                        lambda a, *r, **k: np.array([1, -1, -1])[:k["size"]] if isinstance(a, list) else real(a, *r, **k))
    ab, fo, fp = migrate([3, 4, 5], 0.4, 1)
    assert fp.tolist() == [1, 0, 1] and fo[0] is fo[2] and fo[1] is not fo[0]
    assert migrate([3, 3], 0.4, 1)[2].tolist() == [1, 0]


@pytest.mark.parametrize("n,migr,want", [(100, 0.29, 29), (100, 0.53, 52), (10, 0.7, 7), (4, 0.2, 1),
                                         (5, float("nan"), 1), (5, 1.0, 5), (5, 1.00000001, 5)])
def test_emigrant_count_in_single_precision(n, migr, want):
    ab, fo, fp = migrate([n, n], migr, 2, 0, 0)
    assert len(fo[0]) == want and len(ab[0]) == n - want


def test_emigrant_count_never_exceeds_the_population(monkeypatch):
    """Above 2^24 the 32-bit product can exceed n; the count stops at n."""
    seen = []

    class Stop(Exception):
        pass

    def choice(a, size, replace):
        seen.append((a, size))
        raise Stop

    monkeypatch.setattr(np.random, "choice", choice)
    n = 2**24 + 3
    assert float(np.float32(n)) > n
    with pytest.raises(Stop):
        migrate([n, 2], 1.0, 2)
    assert seen == [(n, n)]


def test_replacement_one_stays_among_the_first_positions():
    for seed in range(10):
        np.random.seed(seed)
        ab, fo, fp = migrate([10, 10], 0.3, 2, 0, 1)
        assert len(ab[0]) == 7 and max(ab[0]) <= 7 and len(set(ab[0])) == 7


def test_select_one_replacement_two_keeps_exactly_the_others():
    f = [np.array([[3.0], [9.0], [1.0], [7.0], [5.0]]), np.array([[1.0], [2.0]])]
    ab, fo, fp = migrate([5, 2], 0.4, 2, 1, 2, f)
    assert fo[1] == [1, 3] and ab[0] == [4, 0, 2] and ab[1] == [0]


@pytest.mark.parametrize("dtype", [np.uint8, np.int8, np.int64])
def test_integer_fitness_ranks_by_value(dtype):
    """Zero or the most negative value ranks last, not first."""
    low = 0 if dtype is np.uint8 else np.iinfo(dtype).min
    f = [np.array([[low], [200 if dtype is np.uint8 else 100], [7]], dtype=dtype), np.array([[1], [2]], dtype=dtype)]
    ab, fo, fp = migrate([3, 2], 0.34, 2, 1, 2, f)
    assert fo[1] == [1] and ab[0] == [2, 0]


def distinct_fitness(kind, n, seed):
    """A column of n distinct values (a float one holds one NaN), in random order."""
    rng = np.random.default_rng(seed)
    if kind == "float":
        c = rng.permutation(n) - n / 3.5
        c[n // 2] = np.nan
        return c.reshape(n, 1)
    return (rng.permutation(n) - n // 2).astype(kind).reshape(n, 1)


@pytest.mark.parametrize("kind,select,replacement", [("float", 1, 2), (np.int64, 0, 2), (np.int32, 1, 0)])
def test_large_fitness_columns_rank_as_numpys_argsort(kind, select, replacement):
    """Populations beyond 2^19 members are ranked in the module when their values are distinct
    (the second) and by numpy where two tie (the third): both as numpy's argsort ranks them."""
    sizes = [3, 2**19 + 5, 2**19 + 1]
    f = [distinct_fitness(kind, n, n) for n in sizes]
    f[2][3] = f[2][1]
    np.random.seed(1)
    got = migrate(sizes, 0.3, 2, select, replacement, f)
    np.random.seed(1)
    want = replay(sizes, 0.3, 2, select, replacement, f, True)
    assert got[0] == want[0] and [list(x) for x in got[1]] == [list(x) for x in want[1]]


def test_select_zero_ignores_fitnvs():
    np.random.seed(4)
    a = migrate([4, 6], 0.5, 0, 0, 1, "not used")
    np.random.seed(4)
    b = migrate([4, 6], 0.5, 0, 0, 1)
    assert a[0] == b[0] and a[1] == b[1] and a[2].tolist() == b[2].tolist()


class LyingColumn:
    """A fitness column (as FitnVs[i].T[0]) that claims two entries and
    ranks them as `order` says."""
    ndim, size = 1, 2

    def __init__(self, order):
        self.order = order

    def __neg__(self):
        return self

    def argsort(self):
        return np.array(self.order)


def lying(order):
    return [type("Fitness", (), {"T": [LyingColumn(order)]})()] * 2


@pytest.mark.parametrize("args,kw,err", [
    (((3, 3),), {}, 1),
    (([3, 3.0, 0],), {}, 2),
    (([3, -1],), {"MIGR": 5.0}, 2),  # 2 before 5
    (([],), {}, 4), (([5],), {}, 4),
    (([3, 3], 0.0), {}, 5), (([3, 3], -0.5), {}, 5), (([3, 3], 1.5), {}, 5),
    (([3, 3], 0.2, 3), {}, 6), (([3, 3], 0.2, -1), {}, 6), (([3, 3], 0.2, 3, 2), {}, 6),
    (([3, 3], 0.2, 0, 2), {}, 7), (([3, 3], 0.2, 0, -1, 5), {}, 7),
    (([3, 3], 0.2, 0, 0, 3), {}, 8), (([3, 3], 0.2, 0, 0, -1), {}, 8),
    (([3, 3], 0.2, 0, 1), {}, 9), (([3, 3], 0.2, 0, 0, 2), {"Separate": 1}, 9),
    (([3, 3], 0.2, 0, 1, 0, [np.ones((3, 1))]), {"Separate": 1}, "fit"),  # fewer columns than populations
    (([3, 3], 0.2, 0, 1, 0, [np.ones((3, 1)), np.ones((4, 1))]), {}, "fit"),  # longer than its population
    (([3, 3], 0.2, 0, 0, 2, [np.ones((2, 1)), np.ones((3, 1))]), {}, "fit"),  # shorter
    (([2, 2], 1.0, 0, 1, 0, lying([0, 7 * 10**6])), {}, "fit"),  # ranks beyond the population
    (([2, 2], 1.0, 0, 1, 2, lying([0, 1, 0])), {}, "fit"),  # more ranks than rows
    (([3, 3],), {"Separate": 1}, 10), (([3, 3],), {"Separate": 0}, 10), (([3, 3],), {"Separate": None}, 10),
    (([3, 3],), {"Separate": np.bool_(True)}, 10),
])
def test_checks_in_order_before_any_draw(args, kw, err):
    np.random.seed(2)
    with pytest.raises(RuntimeError) as e:
        migrate(*args, **kw)
    assert str(e.value) == ERR[err]
    np.random.seed(2)
    state = np.random.randint(1 << 30)
    np.random.seed(2)
    with pytest.raises(RuntimeError):
        migrate(*args, **kw)
    assert np.random.randint(1 << 30) == state


@pytest.mark.parametrize("kw,exc,msg", [
    ({"MIGR": None}, TypeError, None),
    ({"MIGR": "0.2"}, TypeError, None),
    ({"Structure": None}, TypeError, "an integer is required"),
    ({"Select": [1]}, TypeError, "an integer is required"),
    ({"Replacement": 2**40}, OverflowError, "value too large to convert to int"),
    ({"PopSizes": (3, 3), "Structure": None}, TypeError, "an integer is required"),  # conversions come first
    ({"PopSizes": [[3, 3], [2, 2]]}, ValueError, r"Buffer has wrong number of dimensions \(expected 1, got 2\)"),
    ({"PopSizes": [3, 2**31]}, OverflowError, "value too large to convert to int"),
    ({"PopSizes": [3, float("inf")]}, OverflowError, "value too large to convert to int"),
    ({"PopSizes": [3, float("nan")]}, ValueError, "NaN"),
    ({"PopSizes": [2**30, 2**30], "Separate": False}, OverflowError, "value too large to convert to int"),
])
def test_conversion_errors(kw, exc, msg):
    args = {"PopSizes": [3, 3], **kw}
    np.random.seed(5)
    with pytest.raises(exc, match=msg):
        migrate(**args)
    assert np.random.randint(2, 2147483647) == (np.random.seed(5), np.random.randint(2, 2147483647))[1]


def test_conversions_truncate():
    np.random.seed(1)
    a = migrate([4.7, 3], 0.5, 1.9, 0.2, True)
    np.random.seed(1)
    b = migrate([4, 3], 0.5, 1, 0, 1)
    assert a[0] == b[0] and a[1] == b[1] and a[2].tolist() == b[2].tolist()
    assert len(a[0][0]) == 2  # size 4.7 counts as 4


def test_size_truncating_to_zero_fails_in_numpys_choice():
    with pytest.raises(ValueError):
        migrate([0.5, 3])


def test_caller_arguments_unchanged():
    sizes, f = [3, 4], fit(3, 4)
    before = [x.copy() for x in f]
    migrate(sizes, 0.5, 0, 1, 2, f, False)
    assert sizes == [3, 4] and all(np.array_equal(a, b) for a, b in zip(f, before))


@pytest.mark.parametrize("sizes,migr", [([70000, 3, 1025, 65537], 0.37), ([200000, 100000, 3], 0.001),
                                        ([1, 1, 2, 2**17 + 3], 0.5)])
@pytest.mark.parametrize("separate", [True, False])
def test_large_populations_draw_as_numpys_choice(sizes, migr, separate):
    """The samples without replacement are drawn in the module from numpy's own generator: the
    values and the generator's state after the call must be those of numpy.random.choice."""
    for seed in range(2):
        np.random.seed(seed)
        got = migrate(sizes, migr, 1, 0, 1, None, separate)
        after = np.random.randint(1 << 30)
        np.random.seed(seed)
        want = replay(sizes, migr, 1, 0, 1, None, separate)
        assert np.random.randint(1 << 30) == after
        if separate:
            assert got[0] == want[0] and [list(f) for f in got[1]] == [list(f) for f in want[1]]
            assert np.array_equal(got[2], want[2])
        else:
            assert got == want


# A signal handler that empties the caller's PopSizes while numpy converts it
# (numpy runs Python code of its own there) and rewrites the fitness columns:
# each call returns or raises, and the process lives on.
EMPTIED_SIZES = r"""
import signal, numpy as np
from morvex.core.migrate import migrate
s, fired = 1560, [0]
args = []
def handler(*_):
    fired[0] += 1
    for a in args:
        if isinstance(a, list):
            if fired[0] % 7 == 0:
                a.clear()
            for f in a:
                if isinstance(f, np.ndarray):
                    f[:] = np.nan if fired[0] % 2 else f[::-1]
signal.signal(signal.SIGALRM, handler)
signal.setitimer(signal.ITIMER_REAL, 0.0001, 0.0001)
for _ in range(1500):
    args[:] = [[s, s], [np.random.random((s, 1)), np.random.random((s, 1))]]
    try:
        migrate(args[0], 1.0, 1, 1, 0, args[1])
    except Exception:
        pass
signal.setitimer(signal.ITIMER_REAL, 0, 0)
print("fired", fired[0])
"""


def test_a_handler_that_empties_the_sizes_crashes_nothing():
    from models import run_python

    r = run_python("-c", EMPTIED_SIZES)
    assert r.returncode == 0, r.stderr[-2000:]
    assert int(r.stdout.split()[-1]) > 0
