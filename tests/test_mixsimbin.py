"""Simulated binary crossover (mixsimbin): exact values against the plain
model in _recomb_model, the forms of n and their messages, and the sums the
children keep.  Shared behaviour: test_recomb."""
import sys

import numpy as np
import pytest
from hypothesis import given, settings
from hypothesis import strategies as st

from _recomb_model import check_exact, population
from morvex.core.mixsimbin import mixsimbin

pytestmark = pytest.mark.skipif(not sys.platform.startswith("linux"), reason="glibc generator")

SCALAR = "error in mixsimbin: n must be or bigger than 0. (当输入参数n为一个数时，它必须不小于0。)"
NDIM = "error in mixsimbin: n must be a vector if n is an Numpy ndarray. (当n是Numpy ndarray类型时，n必须是一个一维数组。)"
LENGTH = ("error in mixsimbin: n must be a vector which length is equal the length of chromosome. "
          "(当n是Numpy ndarray一维数组时，长度必须等于染色体长度。)")
ELEMENTS = ("error in mixsimbin: Every element of n must be or bigger than 0 if n is an array. "
            "(当输入参数n是一个Numpy ndarray一维数组时，它的各个元素必须不小于0。)")
TYPE = "error in mixsimbin: The type of n must be int, float or Numpy ndarray. (输入参数n必须是float, int或者Numpy ndarray类型。)"


def n_of(form, lind):
    return {"default": None, "scalar": 2.5, "vector": np.linspace(0.0, 40.0, lind)}[form]


@pytest.mark.parametrize("form", ["default", "scalar", "vector"])
@pytest.mark.parametrize("half_n", [False, True, 4, 20])
@pytest.mark.parametrize("parallel", [False, True])
def test_exact_against_model(form, half_n, parallel):
    check_exact(mixsimbin, population(9, 6), 0.6, half_n, n_of(form, 6), parallel, 17)


@settings(max_examples=40, deadline=None)
@given(nind=st.integers(2, 9), lind=st.integers(0, 7), rate=st.sampled_from([0.0, 0.3, 1.0]),
       half_n=st.sampled_from([False, True, 1, 3, 50]), form=st.sampled_from(["default", "scalar", "vector"]),
       parallel=st.booleans(), numpy_seed=st.integers(0, 2**32 - 1))
def test_exact_against_model_any_shape(nind, lind, rate, half_n, form, parallel, numpy_seed):
    check_exact(mixsimbin, population(nind, lind), rate, half_n, n_of(form, lind), parallel, numpy_seed)


@pytest.mark.parametrize("n, msg", [
    (-0.5, SCALAR), (-1, SCALAR),
    (np.array(1.0), NDIM), (np.ones((1, 3)), NDIM),
    (np.ones(4), LENGTH),
    (np.array([1, -1, 1]), ELEMENTS),
    (np.int64(20), TYPE), (np.float32(20), TYPE), ([20] * 3, TYPE), ("20", TYPE),
])
def test_n_messages(n, msg):
    with pytest.raises(RuntimeError) as e:
        mixsimbin(population(4, 3), 0.5, False, n)
    assert str(e.value) == msg


def test_default_n_is_20_as_none_as_int_and_as_a_vector():
    pop = population(8, 5)
    outs = []
    for n in ((), (None,), (20,), (20.0,), (np.full(5, 20, dtype=np.int32),)):
        np.random.seed(3)
        outs.append(mixsimbin(pop, 0.7, False, *n))
    for o in outs[1:]:
        np.testing.assert_array_equal(o, outs[0])


@settings(max_examples=30, deadline=None)
@given(numpy_seed=st.integers(0, 2**32 - 1), n=st.sampled_from([0, 2.0, 20, float("inf")]))
def test_children_keep_their_parents_sum(numpy_seed, n):
    pop = population(10, 30)
    np.random.seed(numpy_seed)
    out = mixsimbin(pop, 1.0, False, n)
    # exact up to the rounding of children that may lie far out (n = 0 spreads up to 2^30-fold)
    bound = 1e-12 * (np.abs(out[:5]) + np.abs(out[5:]) + 1)
    assert (np.abs((out[:5] + out[5:]) - (pop[:5] + pop[5:])) <= bound).all()
    if n == float("inf"):  # beta 1: every stepped gene keeps or exchanges its parents' values
        assert (np.isin(out[:5], pop[:5]) | np.isin(out[:5], pop[5:])).all()


def test_nan_n_passes_and_makes_stepped_genes_nan():
    pop = population(4, 40)
    out = mixsimbin(pop, 1.0, False, np.array([np.nan] * 40))
    moved = out[:2] != pop[:2]
    assert np.isnan(out[:2][moved]).all() and moved.any()


def test_half_mode_steps_on_the_other_side_of_one_half():
    """The same seed, one pair, one gene: the gene steps in exactly one of the
    two pairwise modes."""
    pop = np.array([[1.0], [3.0]])
    for s in range(20):
        np.random.seed(s)
        full = mixsimbin(pop, 1.0, False)
        np.random.seed(s)
        half = mixsimbin(pop, 1.0, True)
        assert (full[0, 0] != 1.0) != (half[0, 0] != 1.0)


def test_the_widest_spread_stays_finite_in_global_mode():
    pop = population(40, 50)
    for parallel in (False, True):
        out = mixsimbin(pop, 1.0, 40, 0, parallel)
        assert np.isfinite(out).all()
