"""pertpower: results against the model drawn from the C generator (matrix and
one-row kernels); the repair before the step; guarded columns; the checks in
their order; result types; one seed draw; untouched arguments."""
import math

import numpy as np
import pytest
from hypothesis import given, settings

from _genewise_model import (FIELD, LONG, L, NOT_A_MATRIX, call, common_cases, faults_from, inside,
                             long_rows_as_whole_rows, no_genes_or_rows,
                             pertpower_model, pm_cases, population, result_types, rows_independent, same)
from _realmut_model import SEED, repair_cases, seeds  # noqa: F401
from models import glibc_only, one_seed_each
from morvex.core.pertpower import pertpower

E = "error in pertpower: "


@glibc_only
@pytest.mark.parametrize("nind", [1, 7])
@pytest.mark.parametrize("pm,disi,fix,parallel", [
    (None, None, 1, False),
    (0.9, 20, 2, True),
    (0.9, 0, 3, False),
    (np.array([0.5, 1.0, 0.7, 1.0]), np.array([0.0, 5.0, 100.0, 1.0]), 4, True),
    (True, 2.5, 4, False),
    (1, math.nan, 1, True),
])
def test_matches_model(seeds, nind, pm, disi, fix, parallel):
    X = population(nind, fix)
    got = pertpower("RI", X, FIELD, pm, disi, fix, parallel)
    want = pertpower_model(X, FIELD, 1.0 / L if pm is None else pm, 20.0 if disi is None else disi, fix, SEED,
                           parallel)
    same(got, want)


def test_one_row_with_parallel_reseeds_before_every_gene(seeds):
    """Gene j of a one-row population depends only on randDelta + j; without
    Parallel one row comes out as the first row of a matrix would."""
    _, given = seeds
    F = np.array([[0.0] * 5, [1.0] * 5, [0.0] * 5])
    X = np.full((1, 5), 0.5)
    given += [100, 100, 100]
    row = pertpower("RI", X, F, 1.0, 1, 1, True)
    assert len(set(row[0].tolist())) == 5
    np.testing.assert_array_equal(pertpower("RI", X[:, :1], F[:, :1], 1.0, 1, 1, True)[0, 0], row[0, 0])
    assert pertpower("RI", np.vstack([X, X]), F, 1.0, 1, 1, True)[0].tolist() != row[0].tolist()
    for j in range(1, 5):
        given.append(100 + j)
        np.testing.assert_array_equal(pertpower("RI", X[:, :1], F[:, :1], 1.0, 1, 1, True)[0, 0], row[0, j])
    given += [100, 100]
    same(pertpower("RI", X, F, 1.0, 1, 1, False), pertpower("RI", np.vstack([X, X]), F, 1.0, 1, 1, False)[:1])


def test_repair_comes_before_the_step(seeds):
    """Pm 0: only the repair of the old value; Pm 1 with a huge index: the
    step from the repaired value is tiny, and the step is never repaired."""
    F = np.array([[0.0, 0.0], [10.0, 10.0], [0.0, 1.0]])
    X = np.array([[-3.0, 12.4], [13.0, 3.4]])
    same(pertpower("RI", X, F, 0.0, 20, 1), np.array([[0.0, 10.0], [10.0, 3.0]]))
    same(pertpower("RI", X, F, 0.0, 20, 2), np.array([[7.0, 1.0], [3.0, 3.0]]))
    got = pertpower("RI", np.array([[-3.0, 4.0]] * 50), F, 1.0, 1e6, 1)
    assert np.all(np.abs(got[:, 0]) < 1e-3) and np.all(got[:, 1] == 4.0)


def test_equal_bounds(seeds):
    """A continuous column with lb = ub is lb and draws nothing; a discrete
    one draws, may mutate, and rounds to its bound."""
    F = np.array([[2.0, 0.0, 3.0], [2.0, 10.0, 3.0], [0.0, 0.0, 1.0]])
    X = np.array([[7.0, 4.0, -9.0]] * 20)
    got = pertpower("RI", X, F, 1.0, 1, 4)
    np.testing.assert_array_equal(got[:, [0, 2]], [[2.0, 3.0]] * 20)
    np.testing.assert_array_equal(got[:, 1:], pertpower("RI", X[:, 1:], F[:, 1:], 1.0, 1, 4))


def test_parallel_rows_depend_on_seed_and_row(seeds):
    # two rows, so that the matrix kernel runs
    rows_independent(pertpower, seeds, (0.9, 5, 1), lambda X, i: np.vstack([X[i], X[i]]))


@glibc_only
def test_long_rows_come_out_as_whole_rows(seeds):
    long_rows_as_whole_rows(seeds, pertpower, population(2 * LONG), (
        FIELD, np.array([0.5, 1.0, 0.7, 1.0]), np.array([0.0, 5.0, 100.0, 1.0]), 4))


@glibc_only
def test_one_row_reseeded_per_gene_over_many_poll_blocks(seeds):
    # A reseeding weighs hundreds of steps: ten thousand genes span several
    # blocks, gene j of the row still as row j of a one-column matrix.
    _, given = seeds
    n = 10_000
    F = np.tile(FIELD[:, :1], n)
    X = population(1, 5)[:, :1].repeat(n, axis=1) + np.linspace(-2.0, 2.0, n)
    given += [100, 100]
    same(pertpower("RI", X, F, 0.9, 3.0, 4, True)[0], pertpower("RI", X.T, F[:, :1], 0.9, 3.0, 4, True)[:, 0])


# ----------------------------------------------------------------- checks --

X3 = np.zeros((3, L))
COMMON = common_cases("pertpower", L, "FieldDR must be a Numpy ndarray in 'pertpower'. (译码矩阵FieldDR必须是numpy的array类型。)",
                      "(译码矩阵FieldDR必须有3行。)", "(译码矩阵FieldDR的列数必须等于旧种群染色体矩阵的列数。)")
DISI_TYPE = E + "The type of DisI must be int, float or Numpy ndarray. (输入参数DisI必须是float, int或者Numpy ndarray类型。)"
OWN = [
    ({"DisI": -1}, E + "DisI must be or bigger than 0. (当输入参数DisI为一个数时，它必须不小于0。)"),
    ({"DisI": np.ones((1, L))}, E + "DisI must be a vector if DisI is an Numpy ndarray. "
                                    "(当DisI是Numpy ndarray类型时，DisI必须是一个一维数组。)"),
    ({"DisI": np.ones(L - 1)}, E + "DisI must be a vector which length is equal the length of chromosome. "
                                   "(当DisI是Numpy ndarray一维数组时，长度必须等于染色体长度。)"),
    ({"DisI": np.array([1, -1, 0, 0])}, E + "Every element of DisI must be or bigger than 0 if DisI is an array. "
                                            "(当输入参数DisI是一个Numpy ndarray一维数组时，它的各个元素必须不小于0。)"),
    ({"DisI": np.int64(3)}, DISI_TYPE),
    ({"DisI": "20"}, DISI_TYPE),
]


@pytest.mark.parametrize("kw,err", list(COMMON.values()) + pm_cases("pertpower", L) + OWN)
def test_checks_draw_no_seed(seeds, kw, err):
    with pytest.raises(RuntimeError) as e:
        call(pertpower, X3, FIELD, kw)
    assert str(e.value) == err
    assert seeds[0] == []


ORDER = [COMMON["enc"], COMMON["par"], COMMON["fdr"], COMMON["rows"], pm_cases("pertpower", L)[0], OWN[0],
         COMMON["fix"]]


@pytest.mark.parametrize("k", range(len(ORDER)))
def test_check_order(seeds, k):
    with pytest.raises(RuntimeError) as e:
        call(pertpower, X3, FIELD, faults_from(ORDER, k))
    assert str(e.value) == ORDER[k][1]


@pytest.mark.parametrize("pop,exc", NOT_A_MATRIX)
def test_population_must_be_a_matrix_of_int_dimensions(seeds, pop, exc):
    with pytest.raises(exc):
        pertpower("RI", pop, FIELD)
    assert seeds[0] == []


def test_no_genes_or_rows(seeds):
    no_genes_or_rows(pertpower)


# ------------------------------------------------ result, seed, arguments --

def test_result_types_and_the_guarded_int32_result(seeds):
    result_types(pertpower, "pertpower")


def test_one_seed_and_arguments_untouched(seeds):
    calls, _ = seeds
    X, F = population(5), FIELD.copy()
    pm, disi = np.full(L, 0.7), np.array([1.0, 2.0, 3.0, 4.0])
    keep = [a.copy() for a in (X, F, pm, disi)]
    pertpower("RI", X, F, pm, disi, 3, True, "ignored")
    pertpower("RI", X, F, pm, params7=object())
    assert calls == one_seed_each(2)
    for a, b in zip((X, F, pm, disi), keep):
        same(a, b)
    assert pertpower.__doc__.startswith("pertpower : function - 多项式变异算子(Polynomial mutation)")


# -------------------------------------------------------------- invariant --

@settings(max_examples=150, deadline=None)
@given(repair_cases())
def test_the_step_stays_inside_the_repaired_bounds(case):
    """The repaired value lies within the bounds and the polynomial step
    keeps it there (up to rounding)."""
    X, F, factor, fix, delta = case
    np.random.seed(delta % 2**32)
    inside(pertpower("RI", X, F, 0.8, factor * 10, fix), F, 1e-9 * (np.ptp(F[:2], axis=0) + 1))
