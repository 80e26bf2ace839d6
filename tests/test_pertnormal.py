"""pertnormal: every form of Sigma3, Pm and Middle against the model drawn from
the C generator; zero deviation, Pm 0, guarded columns and the centre; the
checks in their order; result types; one seed draw; untouched arguments."""
import math

import numpy as np
import pytest

from _genewise_model import LONG, long_rows_as_whole_rows, population
from _realmut_model import SEED, seeds  # noqa: F401
from _realmut_model import pertnormal_model
from models import glibc_only, one_seed_each
from morvex.core.pertnormal import pertnormal

E = "error in pertnormal: "
ENC = E + "Encoding must be RI. (染色体编码必须是实整数值编码。)"
PAR = E + "Parallel must be None, True or False. (传入参数Parallel必须是None,True或者False。)"
FIX = E + "FixType must be an integer that is 1, 2, 3 or 4. (传入参数FixType必须是1,2,3或4。)"
FDR_TYPE = E + "FieldDR must be an array. (区域描述器FieldDR必须是Numpy ndarray类型矩阵。)"
ROWS = E + "FieldDR must be a matrix with 3 rows. (译码矩阵FieldDR必须有3行。)"
COLS = E + "FieldDR and OldChrom disagree. (译码矩阵FieldDR的列数必须等于旧种群的列数。)"
PM = E + "Pm must be in [0, 1]. (变异概率Pm必须在[0, 1]之间。)"
PM_DIM = E + "Pm must be a vector if Pm is an Numpy ndarray. (当Pm是Numpy ndarray类型时，Pm必须是一个一维数组。)"
PM_LEN = (E + "Pm must be a vector which length is equal the length of chromosome. "
          "(当Pm是Numpy ndarray一维数组时，长度必须等于染色体长度。)")
PM_EL = E + "Every element in Pm must be in [0, 1] if Pm is an array. (各变异概率Pm必须在[0, 1]之间。)"
PM_TYPE = E + "The type of Pm must be int, float or Numpy ndarray. (变异概率Pm必须是float, int或者Numpy ndarray类型。)"
S_NEG = E + "Sigma3 must not be smaller than 0 when it is a scalar. (当输入参数Sigma3是个标量时，它必须不小于0。)"
S_ILL = E + "Sigma3 illegal. (输入参数Sigma3不合法，详见pertnormal帮助文档。)"
S_EL = (E + "All elements of Sigma3 must not be smaller than 0 when it is a array. "
        "(当输入参数Sigma3是个Numpy ndarray一维数组时，它的所有元素必须不小于0。)")

# Two continuous columns, one discrete, one continuous with lb = ub.
FIELD = np.array([[0.0, -5.0, 1.0, 2.0], [10.0, 5.0, 6.0, 2.0], [0.0, 0.0, 1.0, 0.0]])
L = FIELD.shape[1]


def population(nind, seed=0):
    return np.random.default_rng(seed).uniform(-6.0, 12.0, size=(nind, L))


def same(a, b):
    assert a.dtype == b.dtype and a.shape == b.shape
    np.testing.assert_array_equal(a, b)


@glibc_only
@pytest.mark.parametrize("pm,sigma3,middle,fix,parallel", [
    (None, False, False, 1, False),
    (0.9, True, False, 2, False),
    (0.9, True, True, 4, True),
    (np.array([0.5, 1.0, 0.7, 1.0]), 2.0, False, 3, False),
    (1.0, 0.0, 1.5, 4, True),
    (True, np.array([0.5, 3.0, 0.0, 1.0]), True, 1, False),
    (0.8, np.array([1.0, 0.0, 2.0, 1.0]), 2, 4, True),
    (1, math.nan, False, 1, False),
])
def test_matches_model(seeds, pm, sigma3, middle, fix, parallel):
    X = population(7, fix)
    got = pertnormal("RI", X, FIELD, pm, sigma3, middle, fix, parallel)
    pmv = 1.0 / L if pm is None else pm
    want = pertnormal_model(X, FIELD, pmv, sigma3, int(middle * 1), fix, SEED, parallel)
    same(got, want)


def test_pm_zero_repairs_only(seeds):
    X = np.array([[-3.0, 7.0, 3.4, 9.0], [4.0, -1.0, 0.2, 2.0]])
    got = pertnormal("RI", X, FIELD, 0, 5.0, False, 1)
    same(got, np.array([[0.0, 5.0, 3.0, 2.0], [4.0, -1.0, 1.0, 2.0]]))


def test_zero_deviation_and_the_centre(seeds):
    """Sigma3 0: mutated continuous genes keep their value, or take the centre
    under Middle: the midpoint of the widened bounds (Middle 1.5 counts as 1,
    2 does not)."""
    F = np.array([[10.0, 0.0, 10.0], [20.0, 4.0, 20.0], [0.0, 0.0, 1.0]])
    X = np.array([[12.0, 1.0, 13.0]] * 50)
    kept = pertnormal("RI", X, F, 1.0, 0.0, False)
    np.testing.assert_array_equal(kept[:, :2], X[:, :2])
    centred = pertnormal("RI", X, F, 1.0, 0.0, True)
    np.testing.assert_array_equal(centred[:, :2], [[15.0, 2.0]] * 50)
    assert np.all(pertnormal("RI", X, F, 1.0, 0.0, 1.5)[:, 0] == 15.0)
    np.testing.assert_array_equal(pertnormal("RI", X, F, 1.0, 0.0, 2)[:, 0], X[:, 0])


def test_middle_that_is_no_number_fails_after_the_seed(seeds):
    calls, _ = seeds
    with pytest.raises(TypeError):
        pertnormal("RI", population(2), FIELD, 0.5, False, "yes")
    assert len(calls) == 1


def test_guarded_columns(seeds):
    """A continuous column with lb = ub is lb; a discrete one with lb = ub = k
    is k, under every rule."""
    F = np.array([[2.0, 3.0, 0.0], [2.0, 3.0, 1.0], [0.0, 1.0, 0.0]])
    X = np.array([[7.0, -9.0, 0.5]] * 20)
    for fix in (1, 2, 3, 4):
        got = pertnormal("RI", X, F, 1.0, True, False, fix)
        np.testing.assert_array_equal(got[:, :2], [[2.0, 3.0]] * 20)


def test_deviates_stay_finite(seeds):
    """Truncation repair keeps every mutated gene inside its bounds (no
    infinite deviate reaches the repair)."""
    _, given = seeds
    F = np.array([[0.0] * 3, [1.0] * 3, [0.0] * 3])
    for delta in range(2, 30):
        given.append(delta)
        got = pertnormal("RI", np.full((20, 3), 0.5), F, 1.0, 30.0)
        assert np.all((got >= 0.0) & (got <= 1.0))


def test_parallel_rows_depend_on_seed_and_row(seeds):
    _, given = seeds
    X = population(6, 9)
    given.append(1000)
    full = pertnormal("RI", X, FIELD, 0.9, 1.0, False, 1, True)
    for i in range(6):
        given.append(1000 + i)
        same(pertnormal("RI", X[i:i + 1], FIELD, 0.9, 1.0, False, 1, True), full[i:i + 1])


@glibc_only
@pytest.mark.parametrize("sigma3,middle", [(True, 0), (np.array([0.5, 2.0, 1.0, 0.0]), 1)])
def test_long_rows_come_out_as_whole_rows(seeds, sigma3, middle):
    # the Gaussian pair carried from piece to piece, and from row to row
    # without Parallel
    long_rows_as_whole_rows(seeds, pertnormal, population(2 * LONG), (FIELD, np.array([0.5, 1.0, 0.7, 0.9]), sigma3,
                                                                      middle, 2))


# ----------------------------------------------------------------- checks --

X3 = np.zeros((3, L))


@pytest.mark.parametrize("args,kw,err", [
    (("P", X3, FIELD), {}, ENC),
    (("RI", X3, FIELD), {"Parallel": 0}, PAR),
    (("RI", X3, FIELD), {"FixType": 5}, FIX),
    (("RI", X3, FIELD), {"FixType": np.int32(1)}, FIX),
    (("RI", X3, FIELD.tolist()), {}, FDR_TYPE),
    (("RI", X3, FIELD[:2]), {}, ROWS),
    (("RI", X3, FIELD[:, :2]), {}, COLS),
    (("RI", X3, FIELD), {"Pm": 1.5}, PM),
    (("RI", X3, FIELD), {"Pm": -0.1}, PM),
    (("RI", X3, FIELD), {"Pm": np.ones((1, L))}, PM_DIM),
    (("RI", X3, FIELD), {"Pm": np.ones(L + 1)}, PM_LEN),
    (("RI", X3, FIELD), {"Pm": np.array([0.5, 1.5, 0.0, 0.0])}, PM_EL),
    (("RI", X3, FIELD), {"Pm": np.int64(1)}, PM_TYPE),
    (("RI", X3, FIELD), {"Pm": [0.5] * L}, PM_TYPE),
    (("RI", X3, FIELD), {"Sigma3": -1}, S_NEG),
    (("RI", X3, FIELD), {"Sigma3": np.int64(1)}, S_ILL),
    (("RI", X3, FIELD), {"Sigma3": np.bool_(True)}, S_ILL),
    (("RI", X3, FIELD), {"Sigma3": [1.0] * L}, S_ILL),
    (("RI", X3, FIELD), {"Sigma3": np.array(1.0)}, S_ILL),
    (("RI", X3, FIELD), {"Sigma3": np.ones((1, L))}, S_ILL),
    (("RI", X3, FIELD), {"Sigma3": np.ones(L - 1)}, S_ILL),
    (("RI", X3, FIELD), {"Sigma3": np.array([1.0, -1.0, 0.0, 0.0])}, S_EL),
])
def test_checks_in_order_draw_no_seed(seeds, args, kw, err):
    calls, _ = seeds
    with pytest.raises(RuntimeError) as e:
        pertnormal(*args, **kw)
    assert str(e.value) == err
    assert calls == []


def test_probability_vector_elements(seeds):
    """0, 1, -0.0 and NaN pass; a NaN probability never mutates."""
    X = np.array([[3.0, 1.0, 2.0, 2.0]])
    got = pertnormal("RI", X, FIELD, np.array([0.0, 1.0, -0.0, math.nan]), 1.0)
    assert got[0, 0] == 3.0 and got[0, 1] != 1.0 and got[0, 2] == 2.0


@pytest.mark.parametrize("pop,exc", [(np.zeros(L), ValueError), (np.zeros((1, 1, L)), ValueError),
                                     ([[0.0] * L], AttributeError)])
def test_population_must_be_a_matrix(seeds, pop, exc):
    with pytest.raises(exc):
        pertnormal("RI", pop, FIELD)
    assert seeds[0] == []


def test_no_genes(seeds):
    with pytest.raises(ZeroDivisionError, match="float division"):
        pertnormal("RI", np.zeros((2, 0)), np.zeros((3, 0)))
    got = pertnormal("RI", np.zeros((2, 0)), np.zeros((3, 0)), 0.5)
    assert got.shape == (2, 0) and got.dtype == np.int32


# ------------------------------------------------ result, seed, arguments --

def test_result_types_and_the_guarded_int32_result(seeds):
    X = np.array([[1.4, 2.6], [3.0, 4.0]])
    F = np.array([[0.0, 0.0], [9.0, 9.0], [1.0, 2.0]])
    got = pertnormal("RI", X, F, 0.0)
    same(got, np.array([[1, 2], [3, 4]], dtype=np.int32))
    F[2, 1] = 0.0
    assert pertnormal("RI", X, F, 0.0).dtype == np.float64
    F[2, 1] = 1.0
    with pytest.raises(ValueError, match=r"^error in pertnormal: .*int32"):
        pertnormal("RI", np.array([[math.nan, 1.0]]), F, 0.0)


def test_one_seed_and_arguments_untouched(seeds):
    calls, _ = seeds
    X, F = population(5), FIELD.copy()
    pm, s3 = np.full(L, 0.7), np.array([1.0, 2.0, 3.0, 4.0])
    keep = [a.copy() for a in (X, F, pm, s3)]
    pertnormal("RI", X, F, pm, s3, True, 3, True)
    pertnormal("RI", X, F, pm, True)
    assert calls == one_seed_each(2)
    for a, b in zip((X, F, pm, s3), keep):
        same(a, b)
    assert pertnormal.__doc__.startswith("pertnormal : function - 高斯变异算子(Gaussian mutation)")
