"""Intermediate recombination (mixmid): exact values against the plain model
in _recomb_model, the forms of Alpha and their messages, and the scalar
kernels it shares with mixray.  Shared behaviour: test_recomb."""
import sys

import numpy as np
import pytest
from hypothesis import given, settings
from hypothesis import strategies as st

from _recomb_model import check_exact, libc, population, seed_of
from morvex.core.mixmid import mixmid
from morvex.core.mixray import mixray

pytestmark = pytest.mark.skipif(not sys.platform.startswith("linux"), reason="glibc generator")

VALUE = "error in mixmid: The value of Alpha is illegal. (输入参数Alpha的值不合法，详见mixmid帮助文档。)"
ILLEGAL = "error in mixmid: Alpha illegal. (输入参数Alpha不合法，详见mixmid帮助文档。)"
ELEMENTS = "error in mixmid: Some elements of Alpha are illegal. (输入参数Alpha的数据不合法，详见mixmid帮助文档。)"


def alpha_of(form, nind, lind):
    if form == "matrix":
        return np.linspace(-0.25, 1.2, nind * lind).reshape(nind, lind)[::-1].copy()
    return {"random": None, "scalar": 0.3}[form]


@pytest.mark.parametrize("form", ["random", "scalar", "matrix"])
@pytest.mark.parametrize("half_n", [False, True, 4, 20])
@pytest.mark.parametrize("parallel", [False, True])
def test_exact_against_model(form, half_n, parallel):
    check_exact(mixmid, population(9, 6), 0.6, half_n, alpha_of(form, 9, 6), parallel, 17)


@settings(max_examples=40, deadline=None)
@given(nind=st.integers(2, 9), lind=st.integers(0, 6), rate=st.sampled_from([0.0, 0.3, 1.0]),
       half_n=st.sampled_from([False, True, 1, 3, 50]), form=st.sampled_from(["random", "scalar", "matrix"]),
       parallel=st.booleans(), numpy_seed=st.integers(0, 2**32 - 1))
def test_exact_against_model_any_shape(nind, lind, rate, half_n, form, parallel, numpy_seed):
    check_exact(mixmid, population(nind, lind), rate, half_n, alpha_of(form, nind, lind), parallel, numpy_seed)


@pytest.mark.parametrize("alpha, msg", [
    (-0.26, VALUE), (1.26, VALUE), (10**400, VALUE),
    (np.full((4, 3), 1.25), ELEMENTS), (np.array([[0, 0, 0], [0, 0, 0], [0, 0, 0], [0, 0, -1]]), ELEMENTS),
    (np.full((3, 4), 0.5), ILLEGAL), (np.full(3, 0.5), ILLEGAL), (np.full((4, 3, 1), 0.5), ILLEGAL),
    (np.full((5, 3), 0.5), ILLEGAL), ([[0.5] * 3] * 4, ILLEGAL), (np.int64(1), ILLEGAL), (np.float32(0.5), ILLEGAL),
])
def test_alpha_messages(alpha, msg):
    with pytest.raises(RuntimeError) as e:
        mixmid(population(4, 3), 0.5, False, alpha)
    assert str(e.value) == msg


@pytest.mark.parametrize("alpha", [1.25, -0.25, False, np.float64(0.1), np.full((4, 3), -0.25)])
def test_alpha_accepted(alpha):
    assert mixmid(population(4, 3), 1.0, False, alpha).shape == (4, 3)


def test_nan_alpha_passes_and_makes_the_genes_it_touches_nan():
    pop = population(4, 3)
    assert np.isnan(mixmid(pop, 1.0, False, float("nan"))).all()
    alpha = np.zeros((4, 3))
    alpha[1, 2] = np.nan
    out = mixmid(pop, 1.0, False, alpha)
    assert np.isnan(out[1, 2]) and np.isnan(out).sum() == 1


@pytest.mark.parametrize("half_n", [False, True])
@pytest.mark.parametrize("parallel", [False, True])
def test_scalar_alpha_runs_the_kernels_of_mixray(half_n, parallel):
    pop = population(9, 7)
    np.random.seed(12)
    a = mixmid(pop, 0.6, half_n, 0.8, parallel)
    np.random.seed(12)
    np.testing.assert_array_equal(mixray(pop, 0.6, half_n, 0.8, parallel), a)


def test_alpha_matrix_is_used_by_value_in_row_major_order():
    pop = population(4, 3, np.int32)
    alpha = np.array([[0, 1, 0], [1, 1, 0], [0, 0, 1], [1, 0, 1]])  # int64
    out = mixmid(pop, 1.0, False, alpha)
    pick = np.where(alpha == 0, pop[[0, 1, 0, 1]], pop[[2, 3, 2, 3]])
    np.testing.assert_array_equal(out, pick)
    view = np.asfortranarray(alpha.astype(float))
    np.testing.assert_array_equal(mixmid(pop, 1.0, False, view), out)


@settings(max_examples=30, deadline=None)
@given(half_n=st.sampled_from([False, True]), numpy_seed=st.integers(0, 2**32 - 1))
def test_every_gene_has_its_own_factor_in_range(half_n, numpy_seed):
    pop = population(10, 40)
    np.random.seed(numpy_seed)
    out = mixmid(pop, 1.0, half_n)
    for r in range(out.shape[0]):
        k = r % 5
        a = (out[r] - pop[k]) / (pop[k + 5] - pop[k])
        assert ((a >= -0.25 - 1e-9) & (a < 1.25 + 1e-9)).all()
        assert np.ptp(a) > 0.1


def test_global_scalar_draws_two_numbers_per_gene_and_global_random_three():
    """With one result row of one gene, Parallel True: the row is seeded with
    randDelta; the scalar kernel's next draw after its two parent draws is
    the third number of that seeding."""
    pop = population(3, 1)
    np.random.seed(1)
    mixmid(pop, 0.5, 1, 0.5, True)
    nxt = libc.rand()
    libc.srand(seed_of(1))
    seq = [libc.rand() for _ in range(4)]
    assert nxt == seq[2]
    np.random.seed(1)
    mixmid(pop, 0.5, 1, None, True)
    assert libc.rand() == seq[3]
