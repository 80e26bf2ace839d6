"""ranking: worked examples, ties, the penalty, Mask, linear and non-linear
ranking against the numpy reference, the checks in their order, and the
caller's arrays left alone."""
import numpy as np
import pytest
from hypothesis import given, settings
from hypothesis import strategies as st

import _fitness_model as model
from _fitness_model import col
from morvex.core.ranking import ranking

OBJV_ERR = "error in ranking: ObjV must be a n*1 Numpy ndarray. (目标函数矩阵ObjV必须是n行1列的Numpy ndarray类型矩阵。)"
MAXORMINS_ERR = "error in ranking: maxormins and ObjV disagree. (输入参数maxormins和ObjV不匹配，详见help()帮助文档。)"
MASK_ERR = ("error in ranking: Mask must be a vector and its length must be the same as the number of individuals. "
            "(Mask必须是一个Numpy ndarray一维数组，且其长度必须等于种群规模，详见ranking帮助文档。)")
LINEAR_ERR = "error in ranking: SP must be in [1,2] when PM = 0. (当PM为0时，SP必须在[1,2]范围内，详见ranking帮助文档。)"
NONLINEAR_ERR = ("error in ranking: SP must be in [1,Nind] when PM = 1, Nind is the number of individuals. "
                 "(当PM为1时，SP必须在[1,Nind]范围内，Nind为种群规模，详见ranking帮助文档。)")
PM_ERR = "error in ranking: PM must be in 0 or 1. (PM必须是0或1。)"
CVDIM_ERR = "error in ranking: CV must be a 2-D Numpy ndarray. (违反约束程度矩阵必须是一个2维的Numpy ndarray类型矩阵。)"
CVROWS_ERR = "error in ranking: CV and ObjV disagree. (违反约束程度矩阵的行数必须和目标函数值矩阵的行数相同。)"


@pytest.mark.parametrize("args, kwargs, expected", [
    ((col(3, 1, 3, 2),), {}, [0, 2, 0, 4 / 3]),                                   # ties take the lowest position
    ((col(1, 5, 3), col(0, 2, 1)), {}, [2, 0, 1]),                                # penalty: [1, 7, 6]
    ((col(1, 5, 3), None, np.array([-1])), {}, [0, 2, 1]),                        # maximisation
    ((col(5, 1, 4, 2, 3),), {"SP": 1.5}, [0.5, 1.5, 0.75, 1.25, 1.0]),
    ((col(5, 1, 4, 2, 3),), {"SP": 1}, [1.0] * 5),
    ((col(0.0, -0.0, 1.0),), {}, [1, 1, 0]),                                      # -0.0 ties with 0.0
    ((col(np.nan, 1, np.nan, 2),), {}, [4 / 3, 2 / 3, 4 / 3, 0]),                 # NaNs fittest, one group
])
def test_worked_examples(args, kwargs, expected):
    out = ranking(*args, **kwargs)
    assert out.shape == (len(expected), 1) and out.dtype == np.float64
    np.testing.assert_allclose(out[:, 0], expected, rtol=1e-15)


def test_mask_gives_its_values_and_type_and_ignores_rm_sp():
    Mask = np.array([1, 3, 5, 7, 9], dtype=np.int16)
    out = ranking(col(1, 2, 3, 4, 5), None, None, "any", None, Mask)
    assert out.dtype == np.int16 and out.tolist() == [[9], [7], [5], [3], [1]]
    assert not np.shares_memory(out, Mask)
    out[:] = 0
    assert Mask.tolist() == [1, 3, 5, 7, 9]
    down = ranking(col(2, 1, 2), Mask=np.array([5.0, 3.0, 1.0]))             # a decreasing Mask as it is
    assert down.tolist() == [[5.0], [1.0], [5.0]]


obj_values = st.lists(st.sampled_from([0.0, -0.0, 1.0, -2.5, 3.0, np.nan, np.inf, -np.inf])
                      | st.floats(-10, 10), min_size=2, max_size=40)


@settings(max_examples=150, deadline=None)
@given(v=obj_values, sp=st.floats(1, 2), cv_seed=st.integers(0, 2**32 - 1), use_cv=st.booleans(),
       maximise=st.booleans())
def test_linear_matches_reference(v, sp, cv_seed, use_cv, maximise):
    ObjV = col(*v)
    CV = np.random.default_rng(cv_seed).choice([-1.0, 0.0, 0.5, 2.0, np.nan], size=(len(v), 2)) if use_cv else None
    mm = np.array([-1]) if maximise else None
    before = ObjV.copy(), None if CV is None else CV.copy()
    out = ranking(ObjV, CV, mm, 0, sp)
    np.testing.assert_array_equal(out, model.ranking(ObjV, CV, mm, 0, sp))
    np.testing.assert_array_equal(ObjV, before[0])
    if CV is not None:
        np.testing.assert_array_equal(CV, before[1])


@pytest.mark.parametrize("pool", [
    [0.0, -0.0, 1.0, -2.5, 3.0, np.nan, np.inf, -np.inf, 1e300, -1e-300, 5e-324],
    None,                                                                         # distinct random values
])
@pytest.mark.parametrize("n", [3000, 600_000])                                    # one poll block, or several
def test_long_population_matches_reference(pool, n):
    rng = np.random.default_rng(11)
    ObjV = (rng.choice(pool, n) if pool else rng.normal(size=n)).reshape(-1, 1)
    np.testing.assert_array_equal(ranking(ObjV, SP=1.7), model.ranking(ObjV, SP=1.7))


@pytest.mark.parametrize("mask", [
    lambda rng, n: rng.normal(size=n),
    lambda rng, n: rng.integers(-9, 9, n).astype(">i4"),                        # byte-swapped
    lambda rng, n: rng.integers(0, 9, n).astype(object) * 2**70,                 # big Python ints
    lambda rng, n: rng.normal(size=2 * n)[::-2],                                 # strided, backwards
])
@pytest.mark.parametrize("n", [3000, 600_000])                                    # one poll block, or several
def test_long_population_takes_the_mask_values(mask, n):
    rng = np.random.default_rng(12)
    ObjV = rng.choice([0.0, 1.0, -2.5, np.nan, np.inf, 7.0], n).reshape(-1, 1)
    Mask = mask(rng, n)
    out = ranking(ObjV, Mask=Mask)
    want = model.ranking(ObjV, Mask=Mask)
    assert out.dtype == Mask.dtype and out.shape == (n, 1)
    np.testing.assert_array_equal(out, want)


@pytest.mark.parametrize("N, SP", [(3, 1.0), (4, 1.7), (5, 3.0), (10, 3.0), (10, 8.0), (57, 1.01),
                                   (57, 20.0), (200, 1.5), (200, 3.9)])
def test_nonlinear_matches_numpy_roots(N, SP):
    ObjV = col(*np.random.default_rng(N).permutation(N))
    out = ranking(ObjV, None, None, 1, SP)
    np.testing.assert_allclose(out, model.ranking(ObjV, None, None, 1, SP), rtol=1e-9)
    assert out.sum() == pytest.approx(N, rel=1e-12)
    if SP == 1.0:
        assert np.all(out == 1.0)                       # the root is exactly 1


def test_nonlinear_root_of_a_long_population():
    # numpy.roots is out of reach here: the ratio r of the fitness of two
    # neighbouring positions must be the root, SP (y + ... + y^(N-1)) = N - SP
    # for y = 1 / r, its polynomial evaluated across several poll blocks
    N, SP = 300_001, 2.5
    v = np.sort(ranking(np.arange(N, dtype=float).reshape(-1, 1), None, None, 1, SP)[:, 0])
    y = v[0] / v[1]
    assert SP * y * -np.expm1((N - 1) * np.log(y)) / -np.expm1(np.log(y)) == pytest.approx(N - SP, rel=1e-9)
    assert v.sum() == pytest.approx(N, rel=1e-12)


def test_nonlinear_mode_accepts_true_and_float():
    ObjV = col(4, 2, 3, 1, 5)
    ref = model.ranking(ObjV, None, None, 1, 2.5)
    for RM in (1, 1.0, True, np.int64(1)):
        np.testing.assert_allclose(ranking(ObjV, RM=RM, SP=2.5), ref, rtol=1e-9)
    np.testing.assert_array_equal(ranking(ObjV, RM=False), ranking(ObjV, RM=0.0))


def test_one_individual_linear_is_nan_with_numpy_warning():
    with pytest.warns(RuntimeWarning, match="invalid value"):
        out = ranking(col(7.0))
    assert out.shape == (1, 1) and np.isnan(out[0, 0])


def test_empty_population():
    assert ranking(np.empty((0, 1)), np.empty((0, 3))).shape == (0, 1)
    assert ranking(np.empty((0, 1)), Mask=np.array([], dtype=np.int8)).dtype == np.int8


def test_nan_sp_linear_gives_nan_nonlinear_raises_numpy_error():
    assert np.all(np.isnan(ranking(col(1, 2, 3), SP=np.nan)))
    with pytest.raises(np.linalg.LinAlgError):
        ranking(col(1, 2, 3, 4), RM=1, SP=np.nan)
    with pytest.raises(np.linalg.LinAlgError):
        ranking(col(1, 2), RM=1, SP=np.nan)


def test_maxormins_element_types():
    ObjV = col(1, 5, 3)
    for mm in (np.array([-1.0], dtype=np.float32), np.array([-1], dtype=np.int8), np.array([-1], dtype=np.longdouble)):
        assert ranking(ObjV, None, mm).tolist() == [[0.0], [2.0], [1.0]]
    for mm in (np.array([-1 + 0j]), np.array([-1], dtype=object)):
        with pytest.raises(RuntimeError) as e:
            ranking(ObjV, None, mm)
        assert str(e.value) == MAXORMINS_ERR


def test_no_draw_and_arrays_untouched():
    ObjV, CV, mm = col(1, 5, 3, 5), col(0, 2, 1, 0), np.array([1])
    copies = ObjV.copy(), CV.copy(), mm.copy()
    np.random.seed(5)
    state = np.random.get_state()[1].copy()
    ranking(ObjV, CV, mm, 1, 1.5)
    assert np.array_equal(np.random.get_state()[1], state)
    for a, b in zip((ObjV, CV, mm), copies):
        np.testing.assert_array_equal(a, b)


G = col(1, 2, 3, 4, 5)


@pytest.mark.parametrize("args, kwargs, message", [
    (([1, 2, 3],), {}, OBJV_ERR),
    ((np.arange(5.0),), {}, OBJV_ERR),
    ((np.ones((5, 2)),), {}, OBJV_ERR),
    ((G, None, [1]), {}, MAXORMINS_ERR),
    ((G, None, np.array([[1]])), {"RM": 7}, MAXORMINS_ERR),                      # maxormins before PM
    ((G, None, np.array([1, 1])), {}, MAXORMINS_ERR),
    ((G,), {"Mask": np.ones((5, 1)), "RM": 7}, MASK_ERR),                        # Mask before PM
    ((G,), {"Mask": np.ones(4)}, MASK_ERR),
    ((G,), {"SP": 0.99}, LINEAR_ERR),
    ((G, np.ones(5)), {"SP": 2.01}, LINEAR_ERR),                                  # SP before CV
    ((G,), {"RM": 1, "SP": 0.5}, NONLINEAR_ERR),
    ((G,), {"RM": 1, "SP": 3.5}, NONLINEAR_ERR),                                  # bound is Nind - 2
    ((col(1, 2, 3),), {"RM": 1, "SP": 1.0001}, NONLINEAR_ERR),
    ((G,), {"RM": None}, PM_ERR),
    ((G,), {"RM": 2}, PM_ERR),
    ((G,), {"RM": "0"}, PM_ERR),
    ((G, np.ones(5)), {}, CVDIM_ERR),
    ((G, np.ones((4, 1))), {"RM": 1, "SP": 2}, CVROWS_ERR),                      # after the root
])
def test_messages_in_order(args, kwargs, message):
    with pytest.raises(RuntimeError) as e:
        ranking(*args, **kwargs)
    assert str(e.value) == message


@pytest.mark.parametrize("call, exc", [
    (lambda: ranking(), TypeError),
    (lambda: ranking(G, None, None, 0, 2, None, 1), TypeError),
    (lambda: ranking(G, sp=2), TypeError),
    (lambda: ranking(G, None, ObjV=G), TypeError),
    (lambda: ranking(G, [[0]] * 5), AttributeError),                             # a list has no ndim
    (lambda: ranking(G, Mask=[1, 2, 3, 4, 5]), AttributeError),
    (lambda: ranking(G, SP="2"), TypeError),
])
def test_other_failures(call, exc):
    with pytest.raises(exc):
        call()


def test_help_text():
    assert ranking.__doc__.startswith("ranking : function - ")
    assert "FitnV = ranking(ObjV, CV, maxormins, RM, SP, Mask)" in ranking.__doc__
