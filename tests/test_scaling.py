"""scaling: the worked examples, the penalty values, the numpy reference,
conversions, the checks in their order, and the caller's arrays left alone."""
import numpy as np
import pytest
from hypothesis import given, settings
from hypothesis import strategies as st

import _fitness_model as model
from _fitness_model import col
from morvex.core.scaling import scaling

OBJV_ERR = "error in scaling: ObjV must be a n*1 Numpy ndarray. (种群的目标函数值矩阵必须是n行1列的Numpy ndarray类型矩阵。)"
MAXORMINS_ERR = "error in scaling: maxormins and ObjV disagree. (输入参数maxormins和ObjV不匹配，详见help()帮助文档。)"
SMUL_TYPE_ERR = "error in scaling: Smul must be a sclar. (传入本函数的参数Smul必须为一个标量。)"
SMUL_RANGE_ERR = "error in scaling: Smul must be or more than 2. (传入本函数的参数Smul必须不小于2。)"
CVDIM_ERR = "error in scaling: CV must be a 2-D Numpy ndarray. (违反约束程度矩阵必须是一个2维的Numpy ndarray类型矩阵。)"
CVROWS_ERR = "error in scaling: CV and ObjV disagree. (违反约束程度矩阵的行数必须和目标函数值矩阵的行数相同。)"


@pytest.mark.parametrize("args, expected", [
    ((col(1, 2, 3, 10),), [9, 8, 7, 0]),                                         # raw fitness kept
    ((col(0, 10, 10, 10),), [5, 5 / 3, 5 / 3, 5 / 3]),                           # best lowered to 2 * avg
    ((col(0, 10, 10, 10), None, None, 4), [10, 0, 0, 0]),                        # equality: a = 1, b = 0
    ((col(1, 2, 3, 10), None, np.array([-1])), [1.5, 2, 2.5, 6]),               # maximisation
    ((col(1, 5, 3), col(0, 2, 1)), [154 / 33, 28 / 33, 49 / 33]),                # penalty: [1, 7, 6]
    ((col(3, 3),), [1, 1]),
    ((col(7),), [1]),
    ((col(np.inf, np.inf),), [1, 1]),
    ((col(1, 2, 3, 10), None, None, np.nan), [9, 8, 7, 0]),                      # NaN Smul: raw fitness
    ((col(1, 2, 3, 10), None, None, np.inf), [9, 8, 7, 0]),
    ((col(1, 2, 3, 10), None, np.array([0.5])), [4.5, 4, 3.5, 0]),               # a plain factor, not truncated
])
def test_worked_examples(args, expected):
    out = scaling(*args)
    assert out.shape == (len(expected), 1) and out.dtype == np.float64
    np.testing.assert_allclose(out[:, 0], expected, rtol=1e-14)


@pytest.mark.parametrize("ObjV", [col(1, np.nan, 3), col(np.nan, 1, 3), col(np.nan), col(1, np.inf, 3)])
def test_nan_or_infinite_values_give_nan_everywhere(ObjV):
    assert np.all(np.isnan(scaling(ObjV)))


@pytest.mark.parametrize("ObjV, CV, penalised", [
    (col(1, 5, 3), np.array([[-1, 2, np.nan, 3], [0, 0, 0, 0], [-1, np.nan, -2, 0]]), col(10, 5, 3)),  # v = 5
    (col(1, 5, 3), np.zeros((3, 0)), col(1, 5, 3)),                               # no constraint column
    (col(4), col(2.5), col(6.5)),                                                 # one row: its own value + v
    (col(2, np.nan, 8, 1), col(1, 0, 0, 3), col(9, np.nan, 8, 11)),               # a later NaN is skipped
    (col(1, 2, 3), col(0, 0, 1e-300), col(1, 2, 3)),                              # v too small to show
])
def test_penalty_values(ObjV, CV, penalised):
    # Scaling is a function of the penalised column: with CV it equals the
    # scaling of the column the penalty should produce.
    np.testing.assert_array_equal(scaling(ObjV, CV), scaling(penalised))


def test_nan_in_first_row_makes_penalised_rows_nan():
    out = scaling(col(np.nan, 1, 2), col(0, 1, 0))
    assert np.all(np.isnan(out))  # row 1 becomes NaN + 1; the sum is NaN


@settings(max_examples=150, deadline=None)
@given(v=st.lists(st.floats(-1e6, 1e6), min_size=2, max_size=60), smul=st.floats(2, 10),
       cv_seed=st.integers(0, 2**32 - 1), use_cv=st.booleans(), mm=st.sampled_from([None, 1.0, -1.0, 0.5]))
def test_matches_reference(v, smul, cv_seed, use_cv, mm):
    ObjV = col(*v)
    CV = np.random.default_rng(cv_seed).choice([-1.0, 0.0, 0.5, 2.0, np.nan], size=(len(v), 3)) if use_cv else None
    maxormins = None if mm is None else np.array([mm])
    np.testing.assert_allclose(scaling(ObjV, CV, maxormins, smul), model.scaling(ObjV, CV, maxormins, smul),
                               rtol=1e-9, atol=1e-9 * max(1.0, np.abs(ObjV).max()))


@pytest.mark.parametrize("use_cv", [False, True])
def test_long_column_matches_reference(use_cv):
    # the running sum and extremes carried across the poll blocks of a long column
    rng = np.random.default_rng(4)
    ObjV = rng.normal(size=(600_000, 1))
    CV = rng.choice([-1.0, 0.0, 0.5], size=(600_000, 2)) if use_cv else None
    np.testing.assert_allclose(scaling(ObjV, CV), model.scaling(ObjV, CV), rtol=1e-9)


def test_conversions_and_untouched_arguments():
    base = scaling(col(4, 1, 7, 2), col(0, 1, 0, 0), np.array([-1]))
    wide = np.array([[4, 9], [1, 9], [7, 9], [2, 9]], dtype=np.int32)[:, :1]      # int, not contiguous
    CV = np.asfortranarray(np.array([[0, 9], [1, 9], [0, 9], [0, 9]], dtype=np.float32))[:, :1]
    mm = np.array([-1], dtype=np.int8)
    copies = wide.copy(), CV.copy(), mm.copy()
    np.random.seed(3)
    state = np.random.get_state()[1].copy()
    np.testing.assert_array_equal(scaling(wide, CV, mm), base)
    np.testing.assert_array_equal(scaling(col(4, 1, 7, 2, dtype=np.float32), col(0, 1, 0, 0), mm), base)
    assert np.array_equal(np.random.get_state()[1], state)
    for a, b in zip((wide, CV, mm), copies):
        np.testing.assert_array_equal(a, b)
    plain = col(3, 1, 2)
    scaling(plain)
    np.testing.assert_array_equal(plain, col(3, 1, 2))


@pytest.mark.parametrize("Smul", [2, 2.0, np.float64(2.0), None, 3])
def test_smul_accepted(Smul):
    np.testing.assert_array_equal(scaling(col(0, 10, 10, 10), None, None, Smul),
                                  scaling(col(0, 10, 10, 10), None, None, 2.0 if Smul is None else float(Smul)))


G = col(1, 2, 3)


@pytest.mark.parametrize("args, message", [
    (([[1], [2]],), OBJV_ERR),
    ((np.arange(3.0),), OBJV_ERR),
    ((np.ones((3, 2)),), OBJV_ERR),
    ((G, None, [1]), MAXORMINS_ERR),
    ((G, None, np.array([[1]]), "x"), MAXORMINS_ERR),                              # maxormins before Smul
    ((G, None, np.array([1, -1])), MAXORMINS_ERR),
    ((G, None, None, "2"), SMUL_TYPE_ERR),
    ((G, None, None, np.int64(2)), SMUL_TYPE_ERR),
    ((G, np.ones(3), None, np.float32(2)), SMUL_TYPE_ERR),                        # Smul before CV
    ((G, None, None, True), SMUL_RANGE_ERR),
    ((G, None, None, 1.99), SMUL_RANGE_ERR),
    ((G, np.ones(3)), CVDIM_ERR),
    ((G, np.ones((2, 1))), CVROWS_ERR),
])
def test_messages_in_order(args, message):
    with pytest.raises(RuntimeError) as e:
        scaling(*args)
    assert str(e.value) == message


@pytest.mark.parametrize("call, exc", [
    (lambda: scaling(np.empty((0, 1))), IndexError),                              # the first row is read
    (lambda: scaling(), TypeError),
    (lambda: scaling(G, None, None, 2.0, 1), TypeError),
    (lambda: scaling(G, smul=2.0), TypeError),
    (lambda: scaling(G, [[0]] * 3), AttributeError),
    (lambda: scaling(G, None, np.array(["a"])), ValueError),                      # float() of the entry
    (lambda: scaling(G, None, None, 10**400), OverflowError),
])
def test_other_failures(call, exc):
    with pytest.raises(exc):
        call()


def test_help_text():
    assert scaling.__doc__.startswith("scaling : function - 线性适应度尺度变换(Linear fitness scaling)")
    assert "F' = aF + b" in scaling.__doc__ and "F'max = Smul * Favg" in scaling.__doc__
