"""layertree, layerseq, layerelim: levels against a brute-force peeling sort,
the cuts by needNum and needLevel with their criLevel, NaN handling, the
frame's checks, conversions and their order."""
import textwrap

import numpy as np
import pytest
from hypothesis import given, settings
from hypothesis import strategies as st
from hypothesis.extra import numpy as hnp

from morvex.core import _sortpaths
from morvex.core.layerelim import layerelim
from morvex.core.layerseq import layerseq
from morvex.core.layertree import layertree
from morvex.core.nichegap import nichegap
from models import limits_address_space, run_python, unaligned

SORTS = {"layertree": layertree, "layerseq": layerseq, "layerelim": layerelim}
INF = np.inf
INT_MAX = 2**31 - 1


def msgs(name):
    return {
        "maxormins": f"error in {name}: maxormins and ObjV disagree. (输入参数maxormins和ObjV不匹配，详见help()帮助文档。)",
        "cvdim": f"error in {name}: CV must be a 2-D Numpy ndarray. (违反约束程度矩阵必须是一个2维的Numpy ndarray类型矩阵。)",
        "cvrows": f"error in {name}: CV and ObjV disagree. (违反约束程度矩阵的行数必须和目标函数值矩阵的行数相同。)",
    }


# ------------------------------------------------------------ reference --

def dominates(o, c):
    """o dominates c: never greater, smaller somewhere; ordered comparisons."""
    return not any(a > b for a, b in zip(o, c)) and any(b > a for a, b in zip(o, c))


def peel(X):
    """Level of every row by peeling the rows no remaining row dominates
    (0 for rows never peeled: only NaN cycles leave such rows)."""
    X = [list(r) for r in np.asarray(X, dtype=float)]
    level = [0] * len(X)
    rest = list(range(len(X)))
    L = 0
    while rest:
        L += 1
        front = [c for c in rest if not any(dominates(X[o], X[c]) for o in rest)]
        if not front:
            break
        for c in front:
            level[c] = L
        rest = [r for r in rest if level[r] == 0]
    return level


def expected(full, name, needNum=None, needLevel=None):
    """(levels, criLevel) from the full levels under the cuts, by the frame's table."""
    n = len(full)
    num = n if needNum is None else min(int(needNum), n)
    cap = n if needLevel is None else int(needLevel)
    out = np.full(n, INF)
    if num <= 0:
        return out, 0
    if cap <= 0:
        return out, 0 if name == "layerelim" else 1
    top = max(full, default=0)
    ranked, L = 0, 0
    while True:
        L += 1
        if L > cap:
            return out, cap if name == "layerelim" else cap + 1
        if L > top:  # nothing left that can be placed (NaN cycles)
            return out, cap
        for r, lv in enumerate(full):
            if lv == L:
                out[r] = L
                ranked += 1
        if ranked >= num:
            return out, L


def check(name, X, needNum=None, needLevel=None):
    levels, cri = SORTS[name](X, needNum, needLevel)
    exp_levels, exp_cri = expected(peel(X), name, needNum, needLevel)
    assert levels.dtype == np.float64 and levels.shape == (len(X),)
    np.testing.assert_array_equal(levels, exp_levels)
    assert type(cri) is int and cri == exp_cri


# ------------------------------------------------- agreement with peeling --

values = st.one_of(
    st.integers(-2, 2).map(float),  # a small grid: heavy duplicates
    st.floats(-1e6, 1e6, allow_nan=False),
    st.sampled_from([INF, -INF]),
)
cuts = st.one_of(st.none(), st.integers(-1, 40))


@st.composite
def objectives(draw, elements=values, max_m=6):
    m = draw(st.integers(0, max_m))
    n = draw(st.integers(0, 30))
    return draw(hnp.arrays(np.float64, (n, m), elements=elements))


@settings(max_examples=300, deadline=None)
@given(X=objectives(), needNum=cuts, needLevel=cuts)
@pytest.mark.parametrize("name", SORTS)
def test_levels_equal_peeling(name, X, needNum, needLevel):
    check(name, X, needNum, needLevel)


@pytest.mark.parametrize("name", SORTS)
def test_many_random_rows(name):
    rng = np.random.default_rng(7)
    for m in (2, 3, 4):
        X = rng.integers(0, 6, size=(300, m)).astype(float)
        check(name, X)
        check(name, X, 150)
        check(name, X, None, 3)


@settings(max_examples=200, deadline=None)
@given(X=objectives(elements=st.one_of(values, st.just(np.nan)), max_m=4), needLevel=cuts)
def test_nan_layerelim_equals_peeling(X, needLevel):
    check("layerelim", X, None, needLevel)


@settings(max_examples=200, deadline=None)
@given(X=objectives(elements=st.one_of(st.integers(-2, 2).map(float), st.just(np.nan)), max_m=4))
@pytest.mark.parametrize("name", ["layertree", "layerseq"])
def test_nan_gives_a_level_or_inf(name, X):
    levels, cri = SORTS[name](X)
    ranked = levels[np.isfinite(levels)]
    assert np.all(ranked == np.round(ranked)) and np.all(ranked >= 1)
    if len(X):
        assert np.all(np.isfinite(levels))  # no cap: every row is placed
        assert cri == levels.max()
    if name == "layertree" and X.shape[1] > 1:
        # a NaN in objectives 2..M is never found dominated
        nan_tail = np.isnan(X[:, 1:]).any(axis=1)
        assert np.all(levels[nan_tail] == 1)


def member_model(X, name):
    """Full levels of layertree's and layerseq's kernels, level by level over
    numpy's distinct rows: a row joins unless an earlier member of the level
    covers it (no smaller in objectives 2..M, ordered comparisons); in
    layerseq with two objectives only the newest member is asked."""
    uni, back = np.unique(X, axis=0, return_inverse=True)
    n, m = uni.shape
    level = [0] * n
    L = 0
    while 0 in level:
        L += 1
        members = []
        for i in range(n):
            if level[i]:
                continue
            asked = members[-1:] if name == "layerseq" and m == 2 else members
            if m == 0 or not any(all(uni[i][k] >= uni[j][k] for k in range(1, m)) for j in asked):
                level[i] = L
                members.append(i)
    return [level[b] for b in back.reshape(-1)]


def elim_passes(X, needNum, needLevel):
    """layerelim's kernel, pass by pass as defined: (levels, levelNo)."""
    X = [list(r) for r in X]
    N = len(X)
    levels = [0] * N
    L = 1
    while L <= needLevel:
        remainIdx = [r for r in range(N) if levels[r] == 0]
        if N - len(remainIdx) >= needNum:
            break
        for c in remainIdx:
            if not any(dominates(X[o], X[c]) for o in remainIdx):
                levels[c] = L
        L += 1
    return [lv if lv else INF for lv in levels], L - 1


nan_grid = st.one_of(st.integers(-2, 2).map(float), st.just(np.nan))


@st.composite
def nan_rows(draw):
    """Rows holding NaN: small-grid rows, a chain (each row dominated by the
    next) with NaN in it, for three objectives or more a cycle of
    dominance through NaN, copies of rows, all in a drawn order."""
    m = draw(st.integers(1, 4))
    parts = [draw(hnp.arrays(np.float64, (draw(st.integers(0, 12)), m), elements=nan_grid))]
    if draw(st.booleans()):
        k = draw(st.integers(1, 14))
        chain = np.repeat(np.arange(k, 0, -1.0)[:, None], m, 1)
        for _ in range(draw(st.integers(1, 3))):
            chain[draw(st.integers(0, k - 1)), draw(st.integers(0, m - 1))] = np.nan
        parts.append(chain)
    if m >= 3 and draw(st.booleans()):
        cycle = np.zeros((3, m))
        cycle[:, :3] = [[0, np.nan, 1], [1, 0, np.nan], [np.nan, 1, 0]]
        parts.append(cycle + draw(st.integers(-2, 2)))
    X = np.vstack(parts)
    if len(X):
        copies = draw(st.lists(st.integers(0, len(X) - 1), max_size=6))
        X = np.vstack([X, X[copies]])
        X = X[draw(st.permutations(range(len(X))))]
    return X


nan_cuts = st.one_of(st.none(), st.integers(-1, 45))


@settings(max_examples=600, deadline=None)
@given(X=nan_rows(), needNum=nan_cuts, needLevel=nan_cuts)
def test_nan_layerelim_follows_its_passes(X, needNum, needLevel):
    n = len(X)
    num = n if needNum is None else min(needNum, n)
    levels, cri = layerelim(X, needNum, needLevel)
    exp_levels, exp_cri = elim_passes(X, num, n if needLevel is None else needLevel)
    np.testing.assert_array_equal(levels, exp_levels)
    assert cri == exp_cri


@settings(max_examples=300, deadline=None)
@given(X=nan_rows(), needNum=nan_cuts, needLevel=nan_cuts)
@pytest.mark.parametrize("name", ["layertree", "layerseq"])
def test_nan_layertree_layerseq_follow_their_kernels(name, X, needNum, needLevel):
    n = len(X)
    levels, cri = SORTS[name](X, needNum, needLevel)
    exp_levels, exp_cri = expected(member_model(X, name), name, needNum, needLevel)
    np.testing.assert_array_equal(levels, exp_levels)
    assert cri == exp_cri
    # the kernel's own method step by step (layertree: its search trees)
    num = n if needNum is None else min(needNum, n)
    own_levels, own_cri = _sortpaths.levels(X, num, n if needLevel is None else needLevel, name)
    np.testing.assert_array_equal(own_levels, levels)
    assert own_cri == cri


@st.composite
def distinct_inputs(draw):
    """Rows of a few values, NaN, infinities and both zeros among them, some
    of them copied: enough rows for numpy's sort to partition."""
    m = draw(st.integers(1, 4))
    grid = st.sampled_from([-1.0, -0.0, 0.0, 1.0, INF, -INF, np.nan])
    X = draw(hnp.arrays(np.float64, (draw(st.integers(0, 60)), m), elements=grid))
    if len(X):
        X = np.vstack([X, X[draw(st.lists(st.integers(0, len(X) - 1), max_size=4))]])
    return X


def nan_rows_tie(X):
    """Whether two rows holding NaN sort alike: NaN at the same places and
    equal elsewhere, where numpy's own sort chooses their order."""
    seen = set()
    for row in X:
        if np.isnan(row).any():
            key = tuple("nan" if np.isnan(v) else v + 0.0 for v in row)
            if key in seen:
                return True
            seen.add(key)
    return False


@settings(max_examples=400, deadline=None)
@given(X=distinct_inputs())
def test_distinct_rows_are_numpys(X):
    # numpy's unique over rows, found natively unless rows holding NaN sort alike
    rows, inverse, counts, native = _sortpaths.distinct(X)
    uni, inv, cnt = np.unique(X, axis=0, return_inverse=True, return_counts=True)
    np.testing.assert_array_equal(rows, uni)
    np.testing.assert_array_equal(inverse, inv.reshape(-1))
    np.testing.assert_array_equal(counts, cnt)
    assert native == (not nan_rows_tie(X))


@pytest.mark.parametrize("m", [2, 3, 4, 7])
def test_nan_many_rows(m):
    # enough rows for the blocks of the four-objective path, NaN sprinkled in
    rng = np.random.default_rng(m)
    X = rng.integers(0, 8, size=(400, m)).astype(float)
    X[rng.random(X.shape) < 0.02] = np.nan
    for name in ("layertree", "layerseq"):
        for needNum, needLevel in ((None, None), (150, None), (None, 3)):
            levels, cri = SORTS[name](X, needNum, needLevel)
            own = _sortpaths.levels(X, 400 if needNum is None else needNum, 400 if needLevel is None else needLevel,
                                    name)
            np.testing.assert_array_equal(levels, own[0])
            assert cri == own[1]
    num, cap = 150, 40
    levels, cri = layerelim(X, num, cap)
    exp_levels, exp_cri = elim_passes(X, num, cap)
    np.testing.assert_array_equal(levels, exp_levels)
    assert cri == exp_cri


# ------------------------------------------- fast path for NaN-free rows --

def peel_np(X):
    """Full levels by peeling, over numpy's dominance matrix (NaN-free rows)."""
    X = np.asarray(X, dtype=float)
    dom = (X[:, None, :] <= X[None, :, :]).all(axis=2) & (X[:, None, :] < X[None, :, :]).any(axis=2)
    level = np.zeros(len(X), dtype=int)
    rest = np.ones(len(X), dtype=bool)
    L = 0
    while rest.any():
        L += 1
        front = rest & ~dom[rest].any(axis=0)
        level[front] = L
        rest &= ~front
    return level.tolist()


def spread_rows(rng, n, m, kind):
    """n rows of m objectives without NaN: a small integer grid (ties and
    duplicates), reals with repeated rows, specials (+-inf, +-0.0), or nested
    fronts (many levels)."""
    if kind == "grid":
        return rng.integers(-2, 3, size=(n, m)).astype(float)
    if kind == "special":
        return rng.choice([-INF, -1.0, -0.0, 0.0, 1.0, INF], size=(n, m))
    if kind == "fronts":
        e = rng.exponential(size=(n, m))
        X = e / e.sum(axis=1, keepdims=True) + rng.integers(0, max(1, n // 8), size=(n, 1))
    else:
        X = rng.random((n, m))
    if n:
        X[rng.integers(0, n, n // 5)] = X[rng.integers(0, n, n // 5)]
    return X


@st.composite
def nan_free(draw):
    m = draw(st.integers(1, 10))
    n = draw(st.one_of(st.sampled_from([63, 64, 65, 127, 128, 129, 192, 193]), st.integers(0, 200)))
    kind = draw(st.sampled_from(["grid", "special", "fronts", "reals"]))
    return spread_rows(np.random.default_rng(draw(st.integers(0, 2**32 - 1))), n, m, kind)


def compare_paths(X, needNum, needLevel):
    """Every module against peeling, against its own kernel and (layertree's
    form) against the fast path taken alone."""
    n = len(X)
    num = n if needNum is None else min(needNum, n)
    cap = n if needLevel is None else needLevel
    full = peel_np(X)
    for name, f in SORTS.items():
        levels, cri = f(X, needNum, needLevel)
        exp_levels, exp_cri = expected(full, name, needNum, needLevel)
        np.testing.assert_array_equal(levels, exp_levels)
        assert cri == exp_cri
        own_levels, own_cri = _sortpaths.levels(X, num, cap, name)
        np.testing.assert_array_equal(own_levels, levels)
        assert own_cri == cri
    fast_levels, fast_cri = _sortpaths.levels(X, num, cap, "fast")
    np.testing.assert_array_equal(fast_levels, layertree(X, needNum, needLevel)[0])
    assert fast_cri == layertree(X, needNum, needLevel)[1]


@settings(max_examples=300, deadline=None)
@given(X=nan_free(), needNum=st.one_of(st.none(), st.integers(-1, 210)),
       needLevel=st.one_of(st.none(), st.integers(-1, 30), st.just(INT_MAX)))
def test_fast_path_equals_kernels_and_peeling(X, needNum, needLevel):
    compare_paths(X, needNum, needLevel)


@pytest.mark.parametrize("m", [3, 4, 7, 10])
@pytest.mark.parametrize("kind", ["reals", "fronts"])
def test_fast_path_many_blocks(m, kind):
    X = spread_rows(np.random.default_rng(m), 1000, m, kind)
    compare_paths(X, None, None)
    compare_paths(X, 300, None)
    compare_paths(X, None, 4)


@pytest.mark.parametrize("name", SORTS)
def test_long_run_alike_in_objective_1(name):
    # one sort of 30,000 rows by objective 2, long enough to count its
    # comparisons one by one: a chain, level by level
    f2 = np.random.default_rng(11).permutation(30000).astype(float)
    levels, cri = SORTS[name](np.c_[np.zeros(30000), f2])
    np.testing.assert_array_equal(levels, f2 + 1)
    assert cri == 30000


@limits_address_space
def test_fast_path_memory_at_scale():
    # 100,000 rows of 10 objectives under an address-space limit of 1 GB
    code = textwrap.dedent("""
        import resource
        import numpy as np
        from morvex.core.layertree import layertree
        X = np.random.default_rng(5).random((100_000, 10))
        resource.setrlimit(resource.RLIMIT_AS, (1 << 30, 1 << 30))
        levels, cri = layertree(X)
        assert np.isfinite(levels).all() and levels.max() == cri, cri
        print("ok")
    """)
    r = run_python("-c", code)
    assert r.returncode == 0 and r.stdout.strip() == "ok", r.stderr


# ----------------------------------------------------------- examples --

SIX = np.array([(1, 3), (2, 2), (2, 5), (3, 1), (3, 6), (4, 7)], dtype=float)
FOUR = np.array([[1, 2], [2, 1], [1, 2], [3, 3]], dtype=float)
DUPS = np.array([(1, 1), (1, 1), (2, 0), (0, 2), (2, 2)], dtype=float)


@pytest.mark.parametrize("X,needNum,needLevel,levels,cri", [
    (FOUR, None, None, [1, 1, 1, 2], (2, 2, 2)),
    (FOUR, 2, None, [1, 1, 1, INF], (1, 1, 1)),
    (FOUR, None, 1, [1, 1, 1, INF], (2, 2, 1)),
    (SIX, None, None, [1, 1, 2, 1, 3, 4], (4, 4, 4)),
    (SIX, 2, None, [1, 1, INF, 1, INF, INF], (1, 1, 1)),
    (SIX, 4, None, [1, 1, 2, 1, INF, INF], (2, 2, 2)),
    (SIX, None, 1, [1, 1, INF, 1, INF, INF], (2, 2, 1)),
    (SIX, None, 0, [INF] * 6, (1, 1, 0)),
    (SIX, None, -3, [INF] * 6, (1, 1, 0)),
    (SIX, 0, 5, [INF] * 6, (0, 0, 0)),
    (SIX, -2, -2, [INF] * 6, (0, 0, 0)),
    (SIX, 3, 1, [1, 1, INF, 1, INF, INF], (1, 1, 1)),  # needNum reached exactly at needLevel
    (DUPS, 2, None, [1, 1, 1, 1, INF], (1, 1, 1)),
    (np.array([[3], [1], [3], [2.0]]), None, None, [3, 1, 3, 2], (3, 3, 3)),
    (np.array([[3], [1], [2], [1.0]]), None, None, [3, 1, 2, 1], (3, 3, 3)),
    (np.array([[5.0, 1.0]]), None, None, [1], (1, 1, 1)),
    (np.zeros((4, 0)), None, None, [1, 1, 1, 1], (1, 1, 1)),
    (np.zeros((4, 0)), 2, 0, [INF] * 4, (1, 1, 0)),
    (np.zeros((0, 3)), None, None, [], (0, 0, 0)),
    (np.zeros((0, 3)), 5, 5, [], (0, 0, 0)),
])
def test_examples(X, needNum, needLevel, levels, cri):
    for k, f in enumerate(SORTS.values()):
        got, c = f(X, needNum, needLevel)
        np.testing.assert_array_equal(got, levels)
        assert c == cri[k]


@pytest.mark.parametrize("name,X,levels,cri", [
    ("layertree", [[0, np.nan], [1, 1]], [1, 1], 1),
    ("layertree", [[np.nan, 1], [np.nan, 1]], [1, 2], 2),  # NaN rows are never merged
    ("layerseq", [[1, np.nan], [2, 1], [3, 0]], [1, 1, 1], 1),
    ("layerelim", [[1, np.nan], [2, 1], [3, 0]], [1, 2, 2], 2),
    ("layerelim", [[0, np.nan, 1], [1, 0, np.nan], [np.nan, 1, 0]], [INF] * 3, 3),
])
def test_nan_examples(name, X, levels, cri):
    got, c = SORTS[name](np.array(X, dtype=float))
    np.testing.assert_array_equal(got, levels)
    assert c == cri


def test_nan_cycle_with_largest_needlevel_ends():
    code = textwrap.dedent("""
        import numpy as np
        from morvex.core.layerelim import layerelim
        X = np.array([[0, np.nan, 1], [1, 0, np.nan], [np.nan, 1, 0], [-1, -1, -1]])
        levels, cri = layerelim(X, None, 2**31 - 1)
        assert cri == 2**31 - 1, cri
        assert np.isinf(levels[:3]).all() and levels[3] == 1, levels
        print("ok")
    """)
    r = run_python("-c", code)
    assert r.returncode == 0 and r.stdout.strip() == "ok", r.stderr


@pytest.mark.parametrize("name", SORTS)
def test_largest_needlevel_without_cycle(name):
    levels, cri = SORTS[name](SIX, None, INT_MAX)
    np.testing.assert_array_equal(levels, [1, 1, 2, 1, 3, 4])
    assert cri == 4


# ------------------------------------------------- maxormins and penalty --

@pytest.mark.parametrize("name", SORTS)
def test_maxormins_scales_objectives(name):
    f = SORTS[name]
    X = np.array([[1.0, 3.0], [2.0, 2.0], [3.0, 1.0]])
    np.testing.assert_array_equal(f(X)[0], [1, 1, 1])
    # maximising the second objective: (1, -3), (2, -2), (3, -1)
    levels, _ = f(X, None, None, None, np.array([1, -1]))
    np.testing.assert_array_equal(levels, [1, 2, 3])
    # 0.5 truncates to 0: the first objective no longer counts
    levels, _ = f(X, None, None, None, np.array([0.5, 1.0]))
    np.testing.assert_array_equal(levels, [3, 2, 1])
    # other types convert too; -1.7 truncates to -1
    levels, _ = f(X, None, None, None, np.array([1.2, -1.7], dtype=np.float32))
    np.testing.assert_array_equal(levels, [1, 2, 3])
    levels, _ = f(X, None, None, None, np.array([-1, 1], dtype=np.int8))
    np.testing.assert_array_equal(levels, [3, 2, 1])


@pytest.mark.parametrize("name", SORTS)
def test_penalty_puts_infeasible_rows_last(name):
    f = SORTS[name]
    X = np.array([[0.0, 0.0], [5.0, 1.0], [1.0, 5.0], [2.0, 2.0], [9.0, 9.0]])
    CV = np.array([[1.0], [0.0], [0.0], [-1.0], [0.0]])
    levels, _ = f(X, None, None, CV)
    feasible = CV[:, 0] <= 0
    assert levels[~feasible].min() > levels[feasible].max()
    np.testing.assert_array_equal(levels, [3, 1, 1, 1, 2])
    # the penalty works in the minimisation space: with every objective
    # maximised the infeasible row is still last
    levels, _ = f(X, None, None, CV, np.array([-1, -1]))
    assert levels[0] == levels.max() and np.sum(levels == levels[0]) == 1
    # a CV without columns changes nothing
    np.testing.assert_array_equal(f(X, None, None, np.zeros((5, 0)))[0], f(X)[0])


@pytest.mark.parametrize("name", SORTS)
def test_callers_arrays_unchanged(name):
    f = SORTS[name]
    X = np.array([[3.0, 1.0], [1.0, 3.0], [4.0, 4.0]])
    CV = np.array([[0.0], [2.0], [0.0]])
    mm = np.array([1.0, -1.0])
    copies = X.copy(), CV.copy(), mm.copy()
    f(X)
    f(X, None, None, CV)
    f(X, None, None, CV, mm)
    f(X, None, None, None, mm)
    for a, b in zip((X, CV, mm), copies):
        np.testing.assert_array_equal(a, b)


@pytest.mark.parametrize("name", SORTS)
def test_other_layouts_and_types(name):
    f = SORTS[name]
    X = np.array([[3, 1], [1, 3], [4, 4], [1, 3]], dtype=np.int64)
    ref = f(X.astype(float))
    for Y in (X, np.asfortranarray(X.astype(float)), X.astype(float)[::-1][::-1], X.astype(np.float32)):
        got = f(Y)
        np.testing.assert_array_equal(got[0], ref[0])
        assert got[1] == ref[1]


# -------------------------------------------------------- conversions --

@pytest.mark.parametrize("name", SORTS)
def test_count_conversions(name):
    f = SORTS[name]
    assert f(SIX, 4.9)[1] == f(SIX, 4)[1] == 2 and f(SIX, 3.9)[1] == 1
    assert f(SIX, np.int64(2))[1] == 1
    assert f(SIX, None, np.int32(1))[0].tolist() == f(SIX, None, 1)[0].tolist()
    assert f(SIX, 100)[1] == 4  # capped at the number of rows
    assert f(SIX, True)[1] == 1
    assert f(SIX, None, 2.9)[0].tolist() == f(SIX, None, 2)[0].tolist()
    with pytest.raises(TypeError):
        f(SIX, None, "3")
    with pytest.raises(ValueError):
        f(SIX, float("nan"))
    with pytest.raises(OverflowError, match="value too large to convert to int"):
        f(SIX, None, 2**31)


@pytest.mark.parametrize("name", ["layertree", "layerseq"])
def test_neednum_beyond_c_int_in_frame_order(name):
    with pytest.raises(OverflowError, match="value too large to convert to int"):
        SORTS[name](SIX, 10**12)
    with pytest.raises(OverflowError):
        SORTS[name](SIX, float("inf"))


def test_layerelim_caps_neednum_before_converting():
    for big in (10**12, float("inf")):
        levels, cri = layerelim(SIX, big)
        np.testing.assert_array_equal(levels, [1, 1, 2, 1, 3, 4])
        assert cri == 4
    with pytest.raises(TypeError):
        layerelim(SIX, "3")


# ------------------------------------------------------- checks, order --

@pytest.mark.parametrize("name", SORTS)
@pytest.mark.parametrize("mm", [[1, 1], np.array([[1, 1]]), np.array([1, 1, 1]), np.array([1])])
def test_maxormins_message(name, mm):
    with pytest.raises(RuntimeError) as e:
        SORTS[name](SIX, None, None, None, mm)
    assert str(e.value) == msgs(name)["maxormins"]


@pytest.mark.parametrize("name", SORTS)
@pytest.mark.parametrize("bad", [np.nan, np.inf, -np.inf, 2.0**31, -(2.0**31) - 1])
def test_maxormins_without_int32_value(name, bad):
    with pytest.raises(RuntimeError) as e:
        SORTS[name](SIX, None, None, None, np.array([1.0, bad]))
    assert str(e.value) == msgs(name)["maxormins"]
    # the edges of the int32 range are values
    SORTS[name](SIX, None, None, None, np.array([2.0**31 - 0.5, -(2.0**31) - 0.5]))


@pytest.mark.parametrize("name", SORTS)
def test_cv_messages(name):
    f, m = SORTS[name], msgs(name)
    with pytest.raises(RuntimeError) as e:
        f(SIX, None, None, np.zeros(6))
    assert str(e.value) == m["cvdim"]
    with pytest.raises(RuntimeError) as e:
        f(SIX, None, None, np.zeros((5, 1)))
    assert str(e.value) == m["cvrows"]
    with pytest.raises(AttributeError):
        f(SIX, None, None, [[0.0]] * 6)
    # the maxormins check comes first
    with pytest.raises(RuntimeError) as e:
        f(SIX, None, None, np.zeros(6), [1, 1])
    assert str(e.value) == m["maxormins"]
    # needLevel is converted last, after the CV checks
    with pytest.raises(RuntimeError) as e:
        f(SIX, None, "x", np.zeros(6))
    assert str(e.value) == m["cvdim"]
    with pytest.raises(TypeError):
        f(SIX, None, "x", np.zeros((6, 1)))


@pytest.mark.parametrize("name,first", [("layertree", TypeError), ("layerseq", TypeError), ("layerelim", RuntimeError)])
def test_neednum_order(name, first):
    # the frame converts needNum before the CV checks; layerelim after them
    with pytest.raises(first):
        SORTS[name](SIX, "x", None, np.zeros(6))


@pytest.mark.parametrize("name,one_d", [("layertree", ValueError), ("layerseq", IndexError), ("layerelim", IndexError)])
def test_dimensions_of_objv(name, one_d):
    f = SORTS[name]
    with pytest.raises(one_d):
        f(np.array([1.0, 2.0, 3.0]))
    with pytest.raises(IndexError):
        f(np.array([1.0, 2.0]), None, None, None, np.array([1, 1]))
    with pytest.raises(IndexError):
        f(np.array([1.0, 2.0]), None, None, np.zeros((2, 1)))
    three = np.zeros((4, 2, 2))
    msg = r"Buffer has wrong number of dimensions \(expected 2, got 3\)"
    for extra in ((), (None, None, None, np.array([1, 1])), (None, None, np.zeros((4, 1)))):
        with pytest.raises(ValueError, match=msg):
            f(three, *extra)
    with pytest.raises(AttributeError):
        f([[1.0, 2.0]])


@pytest.mark.parametrize("name", SORTS)
def test_binding_and_help(name):
    f = SORTS[name]
    with pytest.raises(TypeError):
        f()
    with pytest.raises(TypeError):
        f(SIX, None, None, None, None, None)
    with pytest.raises(TypeError):
        f(SIX, needNum=2, foo=1)
    levels, cri = f(ObjV=SIX, needLevel=1, needNum=6)
    assert cri == (1 if name == "layerelim" else 2)
    assert f.__doc__.startswith(name + " : function")
    assert "[levels, criLevel] = " + name + "(ObjV, needNum, needLevel, CV, maxormins)" in f.__doc__


@pytest.mark.parametrize("name", SORTS)
def test_row_count_beyond_c_int(name):
    # no objectives, so no memory: the row count alone exceeds a C int
    with pytest.raises(OverflowError, match="value too large to convert to int"):
        SORTS[name](np.zeros((2**31 + 3, 0)))


# ------------------------------------------- rows rewritten mid-call --

REWRITTEN = r"""
import signal, sys
import numpy as np
from morvex.core.layerelim import layerelim
from morvex.core.layerseq import layerseq
from morvex.core.layertree import layertree
from morvex.core.nichegap import nichegap

call = eval(sys.argv[1])
N = 100_000
X = np.c_[np.zeros(N), np.arange(N, dtype=float)]
up, down = X[:, 1].copy(), -X[:, 1]
fired = []


def reverse(*_):
    # the rows' order turned around between two comparisons of one sort
    fired.append(1)
    X[:, 1] = down if len(fired) % 2 else up


signal.signal(signal.SIGALRM, reverse)
signal.setitimer(signal.ITIMER_REAL, 0.001, 0.001)
try:
    for _ in range(2):
        call(X)
finally:
    signal.setitimer(signal.ITIMER_REAL, 0, 0)
X[:, 1] = up
out = call(X)
print(len(fired) > 0, np.array_equal(np.asarray(out[0] if isinstance(out, tuple) else out),
                                     np.asarray(call(X.copy())[0] if isinstance(out, tuple) else call(X.copy()))))
"""


@pytest.mark.parametrize("call", ["layerseq", "layertree", "layerelim", "lambda X: nichegap(X, np.ones(len(X)), True)"])
def test_rows_rewritten_by_a_signal_handler_mid_sort(call):
    # the distinct-rows sort orders rows the call owns: the caller's array
    # rewritten at every poll cannot break its ordering (the sort ran past
    # its range: SIGSEGV), and the process stays fit to call again
    r = run_python("-c", REWRITTEN, call)
    assert r.returncode == 0 and r.stdout.split() == ["True", "True"], r.stderr[-3000:]


def _unaligned_unique(real, calls):
    def unique(*a, **k):
        calls.append(1)
        return tuple(unaligned(np.asarray(x)) for x in real(*a, **k))
    return unique


@pytest.mark.parametrize("call,X", [
    # two rows holding NaN at the same places: layertree and layerseq take numpy's unique
    *[(f, np.array([[np.nan, 1.0], [2.0, 0.0], [np.nan, 1.0], [0.0, 3.0], [1.0, 1.0]])) for f in (layertree, layerseq)],
    # an ObjV not of float64: nichegap's duplicate-aware form takes numpy's unique
    (lambda X: nichegap(X, np.ones(len(X)), True), np.array([[3, 1], [1, 2], [3, 1], [2, 2], [0, 5]], dtype=np.int32)),
])
def test_unaligned_arrays_of_a_replaced_numpy_unique_give_the_same_result(monkeypatch, call, X):
    want, calls = call(X), []
    monkeypatch.setattr(np, "unique", _unaligned_unique(np.unique, calls))
    got = call(X)
    assert calls == [1]
    for w, g in zip(want if isinstance(want, tuple) else (want,), got if isinstance(got, tuple) else (got,)):
        np.testing.assert_array_equal(g, w)
