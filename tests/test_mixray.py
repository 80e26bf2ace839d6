"""Line recombination (mixray): exact values against the plain model in
_recomb_model, the forms of Alpha and their messages, and the line the
children lie on.  Shared behaviour of the four recombination operators:
test_recomb."""
import sys

import numpy as np
import pytest
from hypothesis import given, settings
from hypothesis import strategies as st

from _recomb_model import check_exact, population
from morvex.core.mixray import mixray

pytestmark = pytest.mark.skipif(not sys.platform.startswith("linux"), reason="glibc generator")

VALUE = "error in mixray: The value of Alpha is illegal. (输入参数Alpha的值不合法，详见mixray帮助文档。)"
ILLEGAL = "error in mixray: Alpha illegal. (输入参数Alpha不合法，详见mixray帮助文档。)"
ELEMENTS = "error in mixray: Some elements of Alpha are illegal. (输入参数Alpha的数据不合法，详见mixray帮助文档。)"


def alpha_of(form, nind):
    return {"random": None, "scalar": 0.3, "vector": np.linspace(-0.25, 1.2, nind)}[form]


@pytest.mark.parametrize("form", ["random", "scalar", "vector"])
@pytest.mark.parametrize("half_n", [False, True, 4, 20])
@pytest.mark.parametrize("parallel", [False, True])
def test_exact_against_model(form, half_n, parallel):
    check_exact(mixray, population(9, 6), 0.6, half_n, alpha_of(form, 9), parallel, 17)


@settings(max_examples=40, deadline=None)
@given(nind=st.integers(2, 9), lind=st.integers(0, 6), rate=st.sampled_from([0.0, 0.3, 1.0]),
       half_n=st.sampled_from([False, True, 1, 3, 50]), form=st.sampled_from(["random", "scalar", "vector"]),
       parallel=st.booleans(), numpy_seed=st.integers(0, 2**32 - 1))
def test_exact_against_model_any_shape(nind, lind, rate, half_n, form, parallel, numpy_seed):
    check_exact(mixray, population(nind, lind), rate, half_n, alpha_of(form, nind), parallel, numpy_seed)


@pytest.mark.parametrize("alpha, msg", [
    (-0.2500001, VALUE), (1.2500001, VALUE), (-1, VALUE), (10**400, VALUE), (-(10**400), VALUE),
    (np.array([0.1, 1.25, 0.2, 0.3]), ELEMENTS), (np.array([0.1, -0.26, 0.2, 0.3]), ELEMENTS),
    (np.array([0, 2, 0, 0]), ELEMENTS),
    (np.float32(0.5), ILLEGAL), (np.int64(1), ILLEGAL), ([0.1] * 4, ILLEGAL), ("0.5", ILLEGAL),
    (np.array(0.5), ILLEGAL), (np.full((4, 1), 0.5), ILLEGAL), (np.full(5, 0.5), ILLEGAL), (np.full(3, 0.5), ILLEGAL),
])
def test_alpha_messages(alpha, msg):
    with pytest.raises(RuntimeError) as e:
        mixray(population(4, 3), 0.5, False, alpha)
    assert str(e.value) == msg


@pytest.mark.parametrize("alpha", [1.25, -0.25, True, np.float64(0.7), 1, float("nan"),
                                   np.array([-0.25, 0.0, float("nan"), 1.2499999])])
def test_alpha_accepted(alpha):
    out = mixray(population(4, 3), 1.0, False, alpha)
    assert out.shape == (4, 3)
    if isinstance(alpha, float) and alpha != alpha:
        assert np.isnan(out).all()


def test_alpha_true_is_the_factor_one_and_a_vector_is_used_by_value():
    pop = population(4, 5, np.int32)  # whole numbers: P1 + 1 * (P2 - P1) is exactly P2
    np.testing.assert_array_equal(mixray(pop, 1.0, False, True), pop[[2, 3, 2, 3]])
    out = mixray(pop, 1.0, False, np.array([0, 1, 0, 1]))  # int64 factors
    np.testing.assert_array_equal(out, pop[[0, 3, 0, 3]])
    out32 = mixray(pop, 1.0, True, np.array([1, 0, 0.5, 0.5], dtype=np.float32))  # half mode reads entries 0, 1
    np.testing.assert_array_equal(out32, pop[[2, 1]])


def test_scalar_pairs_are_equal_and_match_a_constant_vector_in_pairwise_mode_only():
    pop = population(8, 6)
    np.random.seed(2)
    s = mixray(pop, 0.7, False, 0.4)
    np.testing.assert_array_equal(s[:4], s[4:])
    np.random.seed(2)
    np.testing.assert_array_equal(mixray(pop, 0.7, False, np.full(8, 0.4)), s)
    # global mode: the scalar kernel throws one draw away after seeding
    np.random.seed(2)
    gs = mixray(pop, 0.7, 8, 0.4)
    np.random.seed(2)
    assert (mixray(pop, 0.7, 8, np.full(8, 0.4)) != gs).any()


@settings(max_examples=30, deadline=None)
@given(half_n=st.sampled_from([False, True]), numpy_seed=st.integers(0, 2**32 - 1))
def test_children_lie_on_their_parents_line_with_one_factor_each(half_n, numpy_seed):
    pop = population(10, 7)
    np.random.seed(numpy_seed)
    out = mixray(pop, 1.0, half_n)
    for r in range(out.shape[0]):
        k = r % 5
        a = (out[r] - pop[k]) / (pop[k + 5] - pop[k])
        assert np.ptp(a) < 1e-9
        assert -0.25 - 1e-9 <= a[0] < 1.25


def test_global_mode_uses_alpha_by_result_row_and_two_rows_pair_rows_0_and_1():
    pop = population(2, 6, np.int32)
    out = mixray(pop, 0.5, 2, np.array([0.0, 1.0]))
    assert ((out == pop[0]) | (out == pop[1])).all()
    pop = population(6, 4)
    np.random.seed(9)
    a = mixray(pop, 0.5, 2, np.array([0.1, 0.2, 0.3, 0.4, 0.5, 0.6]))
    np.random.seed(9)
    np.testing.assert_array_equal(mixray(pop, 0.5, 2, np.array([0.1, 0.2, -0.2, 1.2, 0.0, 0.0])), a)
