"""pertflat: every form of Alpha, Pm and Middle against the model drawn from the
C generator; the radius rules, the midpoint centre, guarded columns; the
checks in their order; the refused radii; result types; one seed draw;
untouched arguments."""
import math

import numpy as np
import pytest
from hypothesis import given, settings
from hypothesis import strategies as st

from _genewise_model import (FIELD, LONG, L, NOT_A_MATRIX, call, common_cases, faults_from, inside,
                             long_rows_as_whole_rows, no_genes_or_rows,
                             pertflat_model, pm_cases, population, result_types, rows_independent, same)
from _realmut_model import SEED, repair_cases, seeds  # noqa: F401
from models import glibc_only, one_seed_each
from morvex.core.pertflat import pertflat

E = "error in pertflat: "


@glibc_only
@pytest.mark.parametrize("pm,alpha,middle,fix,parallel", [
    (None, False, False, 1, False),
    (0.9, True, False, 2, False),
    (0.9, True, True, 4, True),
    (0.8, False, True, 3, False),
    (np.array([0.5, 1.0, 0.7, 1.0]), 2.0, False, 3, False),
    (1.0, 0.1, True, 4, True),
    (True, np.array([0.5, 3.0, 0.0, 1.0]), True, 1, False),
    (0.8, np.array([1, 0, 2, 1]), False, 4, True),
    (1, math.nan, False, 1, False),
])
def test_matches_model(seeds, pm, alpha, middle, fix, parallel):
    X = population(7, fix)
    got = pertflat("RI", X, FIELD, pm, alpha, middle, fix, parallel)
    want = pertflat_model(X, FIELD, 1.0 / L if pm is None else pm, alpha, middle, fix, SEED, parallel)
    same(got, want)


def test_middle_centres_on_the_midpoint(seeds):
    """Bounds 10 and 20, radius half the range: mutated genes spread over the
    whole domain (they are not all pulled to the lower bound)."""
    F = np.array([[10.0], [20.0], [0.0]])
    got = pertflat("RI", np.full((400, 1), 11.0), F, 1.0, False, True, 1)[:, 0]
    assert got.min() >= 10.0 and got.max() < 20.0
    assert np.mean(got == 10.0) < 0.01 and got.mean() == pytest.approx(15.0, abs=0.5)


def test_scalar_radius_zero_and_the_discrete_half(seeds):
    """Alpha 0: a continuous gene keeps its value; a discrete one takes the
    radius 0.5: 4.3 becomes a draw from [3.8, 4.8), rounded to 4 or 5."""
    F = np.array([[0.0, 0.0], [10.0, 10.0], [0.0, 1.0]])
    X = np.array([[3.3, 4.3]] * 300)
    got = pertflat("RI", X, F, 1.0, 0)
    np.testing.assert_array_equal(got[:, 0], 3.3)
    assert set(np.unique(got[:, 1])) == {4.0, 5.0}


def test_scalar_radius_is_single_precision(seeds):
    F = np.array([[0.0], [10.0], [0.0]])
    X = np.full((50, 1), 5.0)
    assert pertflat("RI", X, F, 1.0, 0.1).tolist() == pertflat("RI", X, F, 1.0, float(np.float32(0.1))).tolist()
    assert pertflat("RI", X, F, 1.0, 0.1).tolist() != pertflat("RI", X, F, 1.0, np.array([0.1])).tolist()


def test_automatic_radius_on_a_bound_keeps_the_value(seeds):
    F = np.array([[0.0, 0.0], [10.0, 10.0], [0.0, 1.0]])
    X = np.array([[0.0, 10.0], [10.0, 0.0]] * 20)
    same(pertflat("RI", X, F, 1.0, True), X)


def test_equal_bounds(seeds):
    """A continuous column with lb = ub is lb and draws nothing (the other
    columns come out as without it); a discrete one draws but is its bound."""
    F = np.array([[2.0, 0.0, 3.0], [2.0, 10.0, 3.0], [0.0, 0.0, 1.0]])
    X = np.array([[7.0, 4.0, -9.0]] * 20)
    got = pertflat("RI", X, F, 1.0, True, False, 4)
    np.testing.assert_array_equal(got[:, [0, 2]], [[2.0, 3.0]] * 20)
    np.testing.assert_array_equal(got[:, 1:], pertflat("RI", X[:, 1:], F[:, 1:], 1.0, True, False, 4))


def test_pm_zero_still_repairs_and_rounds(seeds):
    X = np.array([[-3.0, 7.0, 2.4, 9.0], [4.0, -1.0, 7.2, 2.0]])
    same(pertflat("RI", X, FIELD, 0), np.array([[0.0, 5.0, 2.0, 2.0], [4.0, -1.0, 6.0, 2.0]]))


def test_parallel_rows_depend_on_seed_and_row(seeds):
    rows_independent(pertflat, seeds, (0.9, True, False, 1))


@glibc_only
@pytest.mark.parametrize("alpha,middle", [(True, False), (np.array([0.5, 2.0, 1.0, 0.0]), True)])
def test_long_rows_come_out_as_whole_rows(seeds, alpha, middle):
    long_rows_as_whole_rows(seeds, pertflat, population(2 * LONG), (FIELD, np.array([0.5, 1.0, 0.7, 0.9]), alpha,
                                                                    middle, 4))


# ----------------------------------------------------------------- checks --

X3 = np.zeros((3, L))
COMMON = common_cases("pertflat", L, "FieldDR must be an array. (区域描述器FieldDR必须是Numpy ndarray类型矩阵。)",
                      "(区域描述器FieldDR必须有3行。)", "(区域描述器FieldDR的列数必须等于旧种群的列数。)")
ILLEGAL = E + "Alpha illegal. (输入参数Alpha不合法，详见pertflat帮助文档。)"
MIDDLE = E + "Middle must be None, True or False. (传入参数Middle必须是None,True或者False。)"
OWN = [
    ({"Middle": 1}, MIDDLE),
    ({"Middle": np.bool_(True)}, MIDDLE),
    ({"Alpha": -0.5}, E + "Alpha must not be smaller than 0 when it is a scalar. (当输入参数Alpha是个标量时，它必须不小于0。)"),
    ({"Alpha": np.ones((1, L))}, ILLEGAL),
    ({"Alpha": np.ones(L + 1)}, ILLEGAL),
    ({"Alpha": np.array(1.0)}, ILLEGAL),
    ({"Alpha": np.array([1.0, -1.0, 0.0, 0.0])}, E + "All elements of Alpha must not be smaller than 0 when it is a array. "
                                                     "(当输入参数Alpha是个Numpy ndarray一维数组时，它的所有元素必须不小于0。)"),
    ({"Alpha": np.int64(1)}, ILLEGAL),
    ({"Alpha": np.float32(1)}, ILLEGAL),
    ({"Alpha": [1.0] * L}, ILLEGAL),
    # radii that would make every mutated gene NaN
    ({"Alpha": math.inf}, ILLEGAL),
    ({"Alpha": 1e39}, ILLEGAL),
    ({"Alpha": np.array([1.0, math.inf, 0.0, 0.0])}, ILLEGAL),
    ({"Alpha": np.array([1.0, 1e308, 0.0, 0.0])}, ILLEGAL),
]


@pytest.mark.parametrize("kw,err", list(COMMON.values()) + pm_cases("pertflat", L) + OWN)
def test_checks_draw_no_seed(seeds, kw, err):
    with pytest.raises(RuntimeError) as e:
        call(pertflat, X3, FIELD, kw)
    assert str(e.value) == err
    assert seeds[0] == []


ORDER = [COMMON["enc"], COMMON["par"], COMMON["fix"], COMMON["fdr"], COMMON["rows"], pm_cases("pertflat", L)[0],
         OWN[0], OWN[2]]


@pytest.mark.parametrize("k", range(len(ORDER)))
def test_check_order(seeds, k):
    with pytest.raises(RuntimeError) as e:
        call(pertflat, X3, FIELD, faults_from(ORDER, k))
    assert str(e.value) == ORDER[k][1]


def test_accepted_radii(seeds):
    """NaN radii pass (and turn mutated genes NaN); the largest finite
    single-precision radius and an int pass."""
    X = np.full((2, L), 1.0)
    assert np.isnan(pertflat("RI", X, FIELD, 1.0, math.nan)[:, :2]).all()
    assert np.isnan(pertflat("RI", X, FIELD, 1.0, np.full(L, math.nan))[:, :2]).all()
    for alpha in (float(np.finfo(np.float32).max), 3, np.float64(2.5), np.array([1e307, 0, 1, 2])):
        assert pertflat("RI", X, FIELD, 1.0, alpha).shape == (2, L)


@pytest.mark.parametrize("pop,exc", NOT_A_MATRIX)
def test_population_must_be_a_matrix_of_int_dimensions(seeds, pop, exc):
    with pytest.raises(exc):
        pertflat("RI", pop, FIELD)
    assert seeds[0] == []


def test_no_genes_or_rows(seeds):
    no_genes_or_rows(pertflat)


# ------------------------------------------------ result, seed, arguments --

def test_result_types_and_the_guarded_int32_result(seeds):
    result_types(pertflat, "pertflat", (True,))


def test_one_seed_and_arguments_untouched(seeds):
    calls, _ = seeds
    X, F = population(5), FIELD.copy()
    pm, alpha = np.full(L, 0.7), np.array([1.0, 2.0, 3.0, 4.0])
    keep = [a.copy() for a in (X, F, pm, alpha)]
    pertflat("RI", X, F, pm, alpha, True, 3, True)
    pertflat("RI", X, F, pm, True)
    assert calls == one_seed_each(2)
    for a, b in zip((X, F, pm, alpha), keep):
        same(a, b)
    assert pertflat.__doc__.startswith("pertflat : function - 均匀变异算子(Uniform mutation)")


# -------------------------------------------------------------- invariant --

@settings(max_examples=150, deadline=None)
@given(repair_cases(), st.booleans())
def test_every_rule_lands_inside_the_bounds(case, middle):
    X, F, factor, fix, delta = case
    np.random.seed(delta % 2**32)
    inside(pertflat("RI", X, F, 0.7, factor * 10, middle, fix), F)
    inside(pertflat("RI", X, F, 0.7, factor > 1.5, middle, fix), F)
