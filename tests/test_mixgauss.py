"""Normal-distribution crossover (mixgauss): exact values against the plain
model in _recomb_model, the forms of A and their messages, the symmetry of
the children, and gaussrand's guard against U = 0.  Shared behaviour:
test_recomb."""
import sys

import numpy as np
import pytest
from hypothesis import given, settings
from hypothesis import strategies as st

import _recomb_model as model
from _recomb_model import check_exact, population
from morvex.core.mixgauss import mixgauss

pytestmark = pytest.mark.skipif(not sys.platform.startswith("linux"), reason="glibc generator")

SCALAR = "error in mixgauss: A must be or bigger than 0. (当输入参数A为一个数时，它必须不小于0。)"
NDIM = "error in mixgauss: A must be a vector if A is an Numpy ndarray. (当A是Numpy ndarray类型时，A必须是一个一维数组。)"
LENGTH = ("error in mixgauss: A must be a vector which length is equal the length of chromosome. "
          "(当A是Numpy ndarray一维数组时，长度必须等于染色体长度。)")
ELEMENTS = ("error in mixgauss: Every element of A must be or bigger than 0 if A is an array. "
            "(当输入参数A是一个Numpy ndarray一维数组时，它的各个元素必须不小于0。)")
TYPE = "error in mixgauss: The type of A must be int, float or Numpy ndarray. (输入参数A必须是float, int或者Numpy ndarray类型。)"

# srand(12207512): the crossing draw, then gene by gene s (and, for a gene
# that takes part, the sign draw and a fresh pair U, V when due) put rand()
# = 0 on the U of gene 272.
ZERO_U_SEED, ZERO_U_GENE = 12207512, 272


def a_of(form, lind):
    return {"default": None, "scalar": 0.9, "vector": np.linspace(0.0, 3.0, lind)}[form]


@pytest.mark.parametrize("form", ["default", "scalar", "vector"])
@pytest.mark.parametrize("half_n", [False, True, 4, 20])
@pytest.mark.parametrize("parallel", [False, True])
def test_exact_against_model(form, half_n, parallel):
    check_exact(mixgauss, population(9, 6), 0.6, half_n, a_of(form, 6), parallel, 17)


@settings(max_examples=40, deadline=None)
@given(nind=st.integers(2, 9), lind=st.integers(0, 7), rate=st.sampled_from([0.0, 0.3, 1.0]),
       half_n=st.sampled_from([False, True, 1, 3, 50]), form=st.sampled_from(["default", "scalar", "vector"]),
       parallel=st.booleans(), numpy_seed=st.integers(0, 2**32 - 1))
def test_exact_against_model_any_shape(nind, lind, rate, half_n, form, parallel, numpy_seed):
    check_exact(mixgauss, population(nind, lind), rate, half_n, a_of(form, lind), parallel, numpy_seed)


@pytest.mark.parametrize("A, msg", [
    (-0.1, SCALAR), (-1, SCALAR), (-(10**400), SCALAR),
    (np.array(1.0), NDIM), (np.ones((1, 3)), NDIM),
    (np.ones(4), LENGTH), (np.ones(2), LENGTH),
    (np.array([1, -1, 1]), ELEMENTS), (np.array([0.0, -1e-300, 1.0]), ELEMENTS),
    (np.int64(1), TYPE), (np.float32(1.0), TYPE), ([1.0] * 3, TYPE), ("1", TYPE),
])
def test_a_messages(A, msg):
    with pytest.raises(RuntimeError) as e:
        mixgauss(population(4, 3), 0.5, False, A)
    assert str(e.value) == msg


def test_a_forms_that_pass():
    pop = population(6, 3)
    for A in (0, True, np.float64(2.0), -0.0, float("nan"), np.array([0.0, -0.0, np.nan]), np.array([1, 2, 3]),
              np.array([True, False, True]), np.arange(6.0)[::2]):
        assert mixgauss(pop, 1.0, False, A).shape == (6, 3)


def test_default_a_is_1_4826_as_none_and_as_the_scalar():
    pop = population(8, 5)
    outs = []
    for A in ((), (None,), (1.4826,), (np.full(5, 1.4826),)):
        np.random.seed(3)
        outs.append(mixgauss(pop, 0.7, False, *A))
    for o in outs[1:]:
        np.testing.assert_array_equal(o, outs[0])


@settings(max_examples=30, deadline=None)
@given(numpy_seed=st.integers(0, 2**32 - 1))
def test_children_are_symmetric_about_the_mean(numpy_seed):
    pop = population(10, 30)
    np.random.seed(numpy_seed)
    out = mixgauss(pop, 1.0, False)
    m1, m2 = (out[:5] + out[5:]) * 0.5, (pop[:5] + pop[5:]) * 0.5
    np.testing.assert_allclose(m1, m2, rtol=0, atol=1e-12)
    moved = out[:5] != pop[:5]
    assert 0.3 < moved.mean() < 0.7  # about half the genes take part


def test_equal_parents_and_zero_a_give_the_mean_to_both_children():
    pop = population(4, 6)
    pop[2, :3] = pop[0, :3]                      # equal parents at genes 0..2
    pop[2, 3] = pop[0, 3] + 1e-15                # a half-difference within 1e-15
    out = mixgauss(pop, 1.0, False, np.array([5.0, 5, 5, 5, 0, 0]))
    m = (pop[0] + pop[2]) * 0.5
    for j in range(6):
        assert out[0, j] in (pop[0, j], m[j]) and out[2, j] in (pop[2, j], m[j])
        if j >= 4 and out[0, j] != pop[0, j]:
            assert out[0, j] == out[2, j] == m[j]


def test_global_mode_with_two_rows_takes_the_other_row_as_second_parent():
    pop = np.array([[0.0] * 8, [4.0] * 8])
    out = mixgauss(pop, 0.0, 2, 0.0)  # A = 0: a gene that takes part is the mean
    assert np.isin(out, [0.0, 2.0, 4.0]).all() and (out == 2.0).any()


def test_zero_u_gives_a_finite_deviate(monkeypatch):
    """rand() = 0 as U: U = 2^-32 is taken, no extra draw, the pair's deviates
    stay finite, and every other gene is as the unguarded formula gives."""
    lind = ZERO_U_GENE + 3
    pop = np.vstack([np.zeros(lind), np.ones(lind)])
    monkeypatch.setattr(np.random, "randint", lambda lo, hi: ZERO_U_SEED)
    out = mixgauss(pop, 1.0, False, 1.0, False)
    assert np.isfinite(out).all()
    assert out[0, ZERO_U_GENE] != 0.0  # the gene took part
    np.testing.assert_array_equal(out, model.mixgauss(pop, 1.0, False, 1.0, False, ZERO_U_SEED))
