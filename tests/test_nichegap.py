"""nichegap: crowding distances against a model of the level-by-level
computation, both variants, fed by each sort's levels; the examples, checks
and conversions."""
import numpy as np
import pytest
from hypothesis import given, settings
from hypothesis import strategies as st
from hypothesis.extra import numpy as hnp

from morvex.core.layerelim import layerelim
from morvex.core.layerseq import layerseq
from morvex.core.layertree import layertree
from morvex.core.nichegap import nichegap

INF = np.inf
E = 1e-6
PAR_ERR = "error in nichegap: Parallel must be None, True or False. (传入参数Parallel必须是None,True或者False。)"
LEN_ERR = ("error in nichegap: ObjV and levels disagree. "
           "(目标函数矩阵ObjV行数必须和帕累托分级Numpy ndarray一维数组levels的长度相同。)")


# ---------------------------------------------------------------- model --

@np.errstate(invalid="ignore")
def crowd(X, lv):
    """Crowding distance level by level, with numpy's stable sort."""
    X = np.asarray(X, dtype=float)
    lv = np.asarray(lv, dtype=float)
    N, M = X.shape
    dis = np.zeros(N)
    u = np.unique(lv)
    K = len(u) - (1 if len(u) and np.isinf(u[-1]) else 0)
    for val in u[:K]:
        idx = np.flatnonzero(lv == val)
        n = len(idx)
        terms = np.zeros((M, n))
        for r in range(M):
            col = X[idx, r]
            order = np.argsort(col, kind="mergesort")
            v = col[order]
            for k in range(1, n - 1):
                terms[r, order[k]] = (v[k + 1] - v[k - 1]) / (v[n - 1] - v[0] + E)
            terms[r, order[0]] = INF
            terms[r, order[n - 1]] = INF
        s = np.zeros(n)
        for r in range(M):
            s = s + terms[r]
        dis[idx] = s
    return dis


def crowd_enhanced(X, lv):
    X = np.asarray(X)
    lv = np.asarray(lv, dtype=float)
    uni = np.unique(X, axis=0, return_index=True)[1]
    sign = np.zeros(len(X))
    sign[uni] = 1
    rep = np.flatnonzero(sign == 0)
    dis = np.zeros(len(X))
    dis[uni] = crowd(X[uni].astype(float), lv[uni])
    dis[rep] = crowd(X[rep].astype(float), lv[rep])
    finite = np.flatnonzero(dis[rep] != INF)
    if len(finite):
        dis[uni] += np.max(dis[rep][finite])
    return dis


def same(a, b):
    np.testing.assert_array_equal(a, b)  # bit-for-bit, NaN matching NaN


# ------------------------------------------------------ model agreement --

@st.composite
def population(draw):
    m = draw(st.integers(0, 4))
    n = draw(st.integers(0, 25))
    elems = st.one_of(st.integers(0, 3).map(float), st.floats(-100, 100, allow_nan=False),
                      st.sampled_from([INF, -INF, np.nan]))
    X = draw(hnp.arrays(np.float64, (n, m), elements=elems))
    lv = draw(hnp.arrays(np.float64, (n,), elements=st.sampled_from([1.0, 2.0, 3.0, -INF, INF, 0.5])))
    return X, lv


@settings(max_examples=300, deadline=None)
@given(population(), st.booleans())
def test_plain_and_enhanced_equal_the_model(pop, par):
    X, lv = pop
    same(nichegap(X, lv, False, par), crowd(X, lv))
    same(nichegap(X, lv, True, par), crowd_enhanced(X, lv))


@settings(max_examples=100, deadline=None)
@given(hnp.arrays(np.float64, st.tuples(st.integers(1, 30), st.integers(1, 4)),
                  elements=st.integers(0, 4).map(float)))
@pytest.mark.parametrize("sort", [layertree, layerseq, layerelim])
def test_fed_by_each_sort(sort, X):
    for cut in (None, max(1, len(X) // 2)):
        levels, _ = sort(X, cut)
        same(nichegap(X, levels), crowd(X, levels))
        same(nichegap(X, levels, True), crowd_enhanced(X, levels))


@pytest.mark.parametrize("n", [2000, 40001])  # 40,001 rows: sorts that count their comparisons one by one
def test_large_random_front(n):
    rng = np.random.default_rng(5)
    X = rng.random((n, 3))
    X[::7] = X[1::7]  # duplicates
    levels, _ = layertree(X, 1000)
    same(nichegap(X, levels), crowd(X, levels))
    same(nichegap(X, levels, True), crowd_enhanced(X, levels))


# ----------------------------------------------------------- examples --

@pytest.mark.parametrize("X,lv,dis", [
    ([[3], [0], [1], [7]], [1] * 4, [6 / (7 + E), INF, 3 / (7 + E), INF]),
    ([[2], [0], [0], [5]], [1] * 4, [5 / (5 + E), INF, 2 / (5 + E), INF]),
    ([[1], [1], [1]], [1] * 3, [INF, 0, INF]),
    ([[0, 2], [1, 1], [2, 0]], [1] * 3, [INF, 2 * 2 / (2 + E), INF]),
    ([[4, 1], [2, 2]], [1, 1], [INF, INF]),
    ([[0], [5], [9]], [1, 1, INF], [INF, INF, 0]),
    ([[0], [5], [9]], [INF] * 3, [0, 0, 0]),
    ([[0], [5], [9], [1]], [-INF, 2, 2, -INF], [INF, INF, INF, INF]),
    ([[0], [5], [9]], [-INF] * 3, [0, 0, 0]),
    (np.zeros((3, 0)), [1, 1, 2], [0, 0, 0]),
    ([[0], [np.nan], [1], [2]], [1] * 4, [INF, INF, np.nan, np.nan]),
])
def test_plain_examples(X, lv, dis):
    same(nichegap(np.array(X, dtype=float), np.array(lv, dtype=float)), np.array(dis, dtype=float))


@pytest.mark.parametrize("X,dis", [
    ([0, 1, 3, 4, 0, 3, 4], [INF, 3 / (4 + E) + 4 / (4 + E), 3 / (4 + E) + 4 / (4 + E), INF, INF, 4 / (4 + E), INF]),
    ([0, 1, 2, 1, 1], [INF, 2 / (2 + E), INF, INF, INF]),
])
def test_enhanced_examples(X, dis):
    X = np.array(X, dtype=float)[:, None]
    same(nichegap(X, np.ones(len(X)), True), np.array(dis))


def test_enhanced_without_repeats_takes_lexicographic_first_occurrences():
    X = np.array([(1, 5), (1, 3), (2, 1)], dtype=float)
    lv = np.ones(3)
    same(nichegap(X, lv, True), [INF, INF, INF])
    same(nichegap(X, lv), [INF, 1 / (1 + E) + 4 / (4 + E), INF])


def test_enhanced_first_occurrence_keeps_its_own_nan():
    # ObjV with both NaN and infinities: a first occurrence of NaN distance
    # plus a NaN repeat distance is its own NaN (+NaN here), as numpy's add of
    # the model gives it, not the repeat's (-NaN, from inf / inf)
    X = np.array([[2.0], [0], [np.nan], [2], [INF], [INF], [0], [INF]])
    lv = np.array([1.0, 1, 1, 1, 2, 1, 1, 2])
    got, want = nichegap(X, lv, True), crowd_enhanced(X, lv)
    same(got, want)
    np.testing.assert_array_equal(np.signbit(got), np.signbit(want))
    assert np.isnan(got[0]) and not np.signbit(got[0])


def test_enhanced_adds_to_unranked_first_occurrence():
    X = np.array([[0.0], [1.0], [2.0], [9.0], [0.0], [1.0], [2.0]])
    lv = np.array([1, 1, 1, INF, 1, 1, 1])
    g = 2 / (2 + E)
    same(nichegap(X, lv, True), [INF, g + g, INF, g, INF, g, INF])


@pytest.mark.parametrize("flag,enhanced", [(False, False), (0, False), (0.0, False), (np.False_, False),
                                           (None, True), (True, True), (1, True), ("yes", True)])
def test_enhance_flag(flag, enhanced):
    X = np.array([(1, 5), (1, 3), (2, 1)], dtype=float)
    got = nichegap(X, np.ones(3), flag)
    same(got, crowd_enhanced(X, np.ones(3)) if enhanced else crowd(X, np.ones(3)))


def test_types_layouts_and_callers_arrays():
    X = np.array([[3, 1], [1, 3], [2, 2], [2, 2], [5, 0]], dtype=np.int64)
    lv = np.array([1, 1, 1, 1, 2], dtype=np.int32)
    Xc, lvc = X.copy(), lv.copy()
    ref = crowd(X, lv)
    same(nichegap(X, lv), ref)
    same(nichegap(np.asfortranarray(X.astype(float)), lv), ref)
    same(nichegap(X.astype(float)[::-1][::-1], lv[::-1][::-1]), ref)
    same(nichegap(X, lv, True), crowd_enhanced(X, lv))
    same(X, Xc)
    same(lv, lvc)
    out = nichegap(X, lv)
    assert out.dtype == np.float64 and out.shape == (5,)


def test_empty_population():
    for flag in (False, True):
        out = nichegap(np.zeros((0, 2)), np.zeros(0), flag)
        assert out.dtype == np.float64 and out.shape == (0,)


# -------------------------------------------------------------- checks --

def test_parallel_check_comes_first():
    X = np.zeros((3, 1))
    for bad in (np.True_, 1, "True"):
        with pytest.raises(RuntimeError) as e:
            nichegap(X, np.ones(4), False, bad)
        assert str(e.value) == PAR_ERR
    same(nichegap(X, np.ones(3), False, None), nichegap(X, np.ones(3), False, True))


def test_length_and_type_errors():
    with pytest.raises(RuntimeError) as e:
        nichegap(np.zeros((3, 1)), np.ones(4))
    assert str(e.value) == LEN_ERR
    with pytest.raises(AttributeError):
        nichegap([[1.0], [2.0]], np.ones(2))
    with pytest.raises(TypeError):
        nichegap(np.zeros((2, 1)), 5)
    with pytest.raises(AttributeError):
        nichegap(np.zeros((2, 1)), [1, 1])
    with pytest.raises(ValueError):
        nichegap(np.zeros((2, 1)), np.ones(2), np.array([0, 1]))


@pytest.mark.parametrize("flag", [False, True])
def test_nan_level_value_raises_index_error(flag):
    with pytest.raises(IndexError, match="^nichegap: levels holds NaN, which is no level$"):
        nichegap(np.array([[1.0], [2.0], [3.0]]), np.array([1.0, np.nan, 1.0]), flag)


def test_dimension_errors():
    with pytest.raises(ValueError, match=r"expected 2, got 1"):
        nichegap(np.array([1.0, 2.0]), np.ones(2))
    with pytest.raises(IndexError):
        nichegap(np.array([1.0, 2.0]), np.ones(2), True)
    with pytest.raises(ValueError, match=r"expected 2, got 3"):
        nichegap(np.zeros((2, 2, 2)), np.ones(2))
    with pytest.raises(ValueError, match=r"expected 1, got 2"):
        nichegap(np.zeros((2, 2)), np.ones((2, 1)))


def test_binding_and_help():
    with pytest.raises(TypeError):
        nichegap(np.zeros((2, 1)))
    with pytest.raises(TypeError):
        nichegap(np.zeros((2, 1)), np.ones(2), False, False, None)
    same(nichegap(levels=np.ones(3), ObjV=np.array([[0.0], [1.0], [3.0]])), [INF, 3 / (3 + E), INF])
    assert nichegap.__doc__.startswith("nichegap : function")
    assert "dis = nichegap(ObjV, levels, enhanceFlag, Parallel)" in nichegap.__doc__
