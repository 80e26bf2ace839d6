"""pertbreed: results against the model drawn from the C generator; the
gradation terms, the span in the guard and in the repairs; the checks in
their order; result types; one seed draw; untouched arguments; the refused
Gradient counts."""
import math

import numpy as np
import pytest
from hypothesis import given, settings
from hypothesis import strategies as st

from _genewise_model import FIELD, LONG, L, NOT_A_MATRIX, long_rows_as_whole_rows
from _genewise_model import call as call_with
from _genewise_model import (common_cases, faults_from, inside, no_genes_or_rows, pertbreed_model, pm_cases,
                             population, result_types, rows_independent, same)
from _realmut_model import SEED, repair_cases, seeds  # noqa: F401
from models import glibc_only, one_seed_each
from morvex.core.pertbreed import pertbreed

E = "error in pertbreed: "


@glibc_only
@pytest.mark.parametrize("pm,shrink,gradient,fix,parallel", [
    (None, None, None, 1, False),
    (0.9, 0.5, 20, 2, False),
    (0.9, 1, 3, 3, True),
    (np.array([0.5, 1.0, 0.7, 1.0]), np.array([0.2, 1.0, 0.5, 0.5]), np.array([1, 4, 2, 7]), 4, False),
    (1.0, 0.3, 0, 4, True),
    (True, 0.7, np.array([5.9, 1.0, 2.0, 3.0]), 1, True),
    (1, math.nan, 4, 2, False),
])
def test_matches_model(seeds, pm, shrink, gradient, fix, parallel):
    X = population(7, fix)
    got = pertbreed("RI", X, FIELD, pm, shrink, gradient, fix, parallel)
    want = pertbreed_model(X, FIELD, 1.0 / L if pm is None else pm, 0.5 if shrink is None else shrink,
                           20 if gradient is None else np.trunc(gradient), fix, SEED, parallel)
    same(got, want)


@glibc_only
@pytest.mark.parametrize("gradient,parallel", [
    (1074, False),
    (1075, True),
    (1076, False),  # one term passed over: drawn
    (1075 + 300, True),  # 300 passed over at once
    (np.array([1075, 1500, 2, 3000]), False),
])
def test_terms_past_the_smallest_double_match_the_model(seeds, gradient, parallel):
    """Terms from 0.5^1075 on add nothing, but every one of them still takes
    its draw: the genes after it and the repairs see the same numbers."""
    X = population(3, 4)
    got = pertbreed("RI", X, FIELD, 1.0, 0.5, gradient, 4, parallel)
    same(got, pertbreed_model(X, FIELD, 1.0, 0.5, gradient, 4, SEED, parallel))


@pytest.mark.parametrize("gradient,factor", [(0, 2.0), (1, 1.0), (True, 1.0)])
def test_gradient_zero_and_one_step_by_whole_spans(seeds, gradient, factor):
    F = np.array([[0.0], [100.0], [0.0]])
    X = np.full((200, 1), 50.0)
    got = pertbreed("RI", X, F, 1.0, 0.1, gradient)
    steps = np.unique(got - 50.0)
    np.testing.assert_array_equal(steps, [-10.0 * factor, 10.0 * factor])


def test_mutshrink_zero_takes_the_lower_bound_and_draws_nothing(seeds):
    """Span 0: the column is its (rounded) lower bound and draws nothing, so
    the other column mutates as it would alone."""
    F = np.array([[0.0, 3.0], [10.0, 7.0], [0.0, 1.0]])
    X = np.array([[4.0, 5.0]] * 30)
    got = pertbreed("RI", X, F, 1.0, np.array([0.5, 0.0]))
    np.testing.assert_array_equal(got[:, 1], 3.0)
    alone = pertbreed("RI", X[:, :1], F[:, :1], 1.0, 0.5)
    np.testing.assert_array_equal(got[:, :1], alone)


def test_equal_bounds(seeds):
    """A continuous column with lb = ub is lb; a discrete one is not guarded
    but always rounds to its bound."""
    F = np.array([[2.0, 3.0], [2.0, 3.0], [0.0, 1.0]])
    got = pertbreed("RI", np.array([[7.0, -9.0]] * 20), F, 1.0, 1.0, 1, 4)
    np.testing.assert_array_equal(got, [[2.0, 3.0]] * 20)


def test_pm_zero_still_repairs_and_rounds(seeds):
    X = np.array([[-3.0, 7.0, 3.4, 9.0], [4.0, -1.0, 7.2, 2.0]])
    got = pertbreed("RI", X, FIELD, 0, 0.5, 20, 1)
    same(got, np.array([[0.0, 5.0, 3.0, 2.0], [4.0, -1.0, 6.0, 2.0]]))


@pytest.mark.parametrize("fix", [2, 3, 4])
def test_repairs_work_modulo_the_span(seeds, fix):
    """Out-of-bound values come back within one span of the bound they are
    measured from; random repair lands in [lb, lb + span)."""
    F = np.array([[0.0], [10.0], [0.0]])
    X = np.concatenate([np.full((100, 1), 25.0), np.full((100, 1), -13.0)])
    got = pertbreed("RI", X, F, 0.0, 0.25, 20, fix)[:, 0]
    if fix == 4:
        assert np.all((got >= 0.0) & (got < 2.5))
    else:
        # cyclic from the other bound, reciprocating from the crossed one
        above, below = got[:100], got[100:]
        np.testing.assert_array_equal(above, 0.0 + 15.0 % 2.5 if fix == 2 else 10.0 - 15.0 % 2.5)
        np.testing.assert_array_equal(below, 10.0 - 13.0 % 2.5 if fix == 2 else 0.0 + 13.0 % 2.5)


def test_parallel_rows_depend_on_seed_and_row(seeds):
    rows_independent(pertbreed, seeds, (0.9, 0.5, 5, 1))


@glibc_only
def test_long_rows_come_out_as_whole_rows(seeds):
    long_rows_as_whole_rows(seeds, pertbreed, population(2 * LONG), (
        FIELD, np.array([0.5, 1.0, 0.7, 0.9]), np.array([0.5, 0.2, 1.0, 0.7]), np.array([3, 1, 20, 2]), 4))


# ----------------------------------------------------------------- checks --

X3 = np.zeros((3, L))
COMMON = common_cases("pertbreed", L, "FieldDR must be a Numpy ndarray in 'pertbreed'. (译码矩阵FieldDR必须是numpy的array类型。)",
                      "(译码矩阵FieldDR必须有3行。)", "(译码矩阵FieldDR的列数必须等于旧种群染色体矩阵的列数。)")
SHRINK = E + "MutShrink must be in [0, 1]. (当输入参数MutShrink为一个数时，它必须在[0, 1]之间。)"
SHRINK_EL = (E + "Every element of MutShrink must be or bigger than 0 if MutShrink is an array. "
             "(当输入参数MutShrink是一个Numpy ndarray一维数组时，它的各个元素必须在[0, 1]之间。)")
G_EL = (E + "Every element of Gradient must be or bigger than 0 if Gradient is an array. "
        "(当输入参数Gradient是一个Numpy ndarray一维数组时，它的各个元素必须不小于0。)")
G_BIG = E + "Gradient must not be bigger than 2147483647. (输入参数Gradient不能大于2147483647。)"
G_TYPE = E + "The type of Gradient must be int or Numpy ndarray. (输入参数Gradient必须是int或者Numpy ndarray类型。)"
OWN = [
    ({"MutShrink": 1.5}, SHRINK),
    ({"MutShrink": -1}, SHRINK),
    ({"MutShrink": np.ones((2, L))}, E + "MutShrink must be a vector if MutShrink is an Numpy ndarray. "
                                         "(当MutShrink是Numpy ndarray类型时，MutShrink必须是一个一维数组。)"),
    ({"MutShrink": np.ones(L - 1)}, E + "MutShrink must be a vector which length is equal the length of chromosome. "
                                        "(当MutShrink是Numpy ndarray一维数组时，长度必须等于染色体长度。)"),
    ({"MutShrink": np.array([0.5, 1.2, 0.0, 0.0])}, SHRINK_EL),
    ({"MutShrink": np.array([0.5, -0.2, 0.0, 0.0])}, SHRINK_EL),
    ({"MutShrink": "0.5"}, E + "The type of MutShrink must be int, float or Numpy ndarray. "
                               "(输入参数MutShrink必须是float, int或者Numpy ndarray类型。)"),
    ({"Gradient": -1}, E + "Gradient must be or bigger than 0. (当输入参数Gradient为一个数时，它必须不小于0。)"),
    ({"Gradient": np.ones((1, L), dtype=int)}, E + "Gradient must be a vector if Gradient is an Numpy ndarray. "
                                                   "(当Gradient是Numpy ndarray类型时，Gradient必须是一个一维数组。)"),
    ({"Gradient": np.ones(L + 1, dtype=int)}, E + "Gradient must be a vector which length is equal the length of "
                                                  "chromosome. (当Gradient是Numpy ndarray一维数组时，长度必须等于染色体长度。)"),
    ({"Gradient": np.array([1, 0, 3, 4])}, G_EL),
    ({"Gradient": np.array([1.0, 0.9, 3.0, 4.0])}, G_EL),
    ({"Gradient": 3.0}, G_TYPE),
    ({"Gradient": np.int64(3)}, G_TYPE),
    # counts beyond int32 are refused before the conversion could wrap them
    ({"Gradient": 2**31}, G_BIG),
    ({"Gradient": np.array([1, 2**31, 1, 1])}, G_BIG),
    ({"Gradient": np.array([1.0, 3e9, 1.0, 1.0])}, G_BIG),
    ({"Gradient": np.array([1, 2**32 + 5, 1, 1])}, G_BIG),
    ({"Gradient": np.array([1, -2**32 + 5, 1, 1])}, G_EL),
    ({"Gradient": np.array([1.0, math.nan, 1.0, 1.0])}, G_EL),
]


def call(kw):
    return call_with(pertbreed, X3, FIELD, kw)


@pytest.mark.parametrize("kw,err", list(COMMON.values()) + pm_cases("pertbreed", L) + OWN)
def test_checks_draw_no_seed(seeds, kw, err):
    with pytest.raises(RuntimeError) as e:
        call(kw)
    assert str(e.value) == err
    assert seeds[0] == []


ORDER = [COMMON["enc"], COMMON["fdr"], COMMON["par"], COMMON["rows"], pm_cases("pertbreed", L)[0], OWN[0], OWN[7],
         COMMON["fix"]]


@pytest.mark.parametrize("k", range(len(ORDER)))
def test_check_order(seeds, k):
    """With every later fault present too, the earlier check speaks."""
    with pytest.raises(RuntimeError) as e:
        call(faults_from(ORDER, k))
    assert str(e.value) == ORDER[k][1]


def test_accepted_edges(seeds):
    """A scalar Gradient 0 passes, 2147483647 too; NaN MutShrink and Pm pass."""
    X = np.array([[3.0, 1.0, 2.0, 2.0]])
    for kw in ({"Gradient": 0}, {"Gradient": 2**31 - 1, "Pm": 0.0}, {"MutShrink": math.nan},
               {"Pm": np.array([math.nan] * L)}, {"MutShrink": np.array([0, 1, math.nan, 0.5])}):
        assert pertbreed("RI", X, FIELD, **kw).shape == (1, L)


@pytest.mark.parametrize("pop,exc", NOT_A_MATRIX)
def test_population_must_be_a_matrix_of_int_dimensions(seeds, pop, exc):
    with pytest.raises(exc):
        pertbreed("RI", pop, FIELD)
    assert seeds[0] == []


def test_no_genes_or_rows(seeds):
    no_genes_or_rows(pertbreed)


# ------------------------------------------------ result, seed, arguments --

def test_result_types_and_the_guarded_int32_result(seeds):
    result_types(pertbreed, "pertbreed")


def test_one_seed_and_arguments_untouched(seeds):
    calls, _ = seeds
    X, F = population(5), FIELD.copy()
    pm, shrink, grad = np.full(L, 0.7), np.array([0.1, 0.2, 0.3, 0.4]), np.array([3, 2, 1, 4])
    keep = [a.copy() for a in (X, F, pm, shrink, grad)]
    pertbreed("RI", X, F, pm, shrink, grad, 3, True)
    pertbreed("RI", X.T.copy().T, F, pm, Parallel=None)
    assert calls == one_seed_each(2)
    for a, b in zip((X, F, pm, shrink, grad), keep):
        same(a, b)
    assert pertbreed.__doc__.startswith("pertbreed : function - ")
    assert "(Mutation of Breeder Genetic Algorithm)" in pertbreed.__doc__


# -------------------------------------------------------------- invariant --

@settings(max_examples=150, deadline=None)
@given(repair_cases(), st.integers(0, 30))
def test_every_rule_lands_inside_the_bounds(case, gradient):
    """The span never exceeds the range, so every repair rule brings a gene
    back within [lb, ub]."""
    X, F, factor, fix, delta = case
    np.random.seed(delta % 2**32)
    inside(pertbreed("RI", X, F, None, factor / 3, gradient, fix), F)


@glibc_only
def test_parallel_seeds_past_the_int32_range(seeds):
    """randDelta + i beyond 2^31 - 1 is taken as an unsigned 32-bit seed."""
    _, given = seeds
    given.append(2147483646)
    X = population(4, 3)
    same(pertbreed("RI", X, FIELD, 0.9, 0.5, 3, 1, True),
         pertbreed_model(X, FIELD, 0.9, 0.5, 3, 1, 2147483646, True))
