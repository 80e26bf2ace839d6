"""Discrete recombination: exact results against the plain Python model in
_mixpick_model (C library srand()/rand()), the exchange pattern and its edge
cases, and mixpick's default rate, keyword and help text (its messages are
its row in test_cxframe)."""

import numpy as np
import pytest
from hypothesis import given, settings

from _mixpick_model import (ANY_CASE, EXACT_TABLE, GROUPS, call, check_exact, check_list, check_long_rows,
                            check_many_rows_global, check_rate_boundary, expected, population, seed_of,
                            source_rows)
from morvex.core.mixpick import mixpick
from models import glibc_only

pytestmark = glibc_only


def run(pop, rate, half_n, gene_id, parallel, numpy_seed=7):
    return call(mixpick, pop, rate, half_n, gene_id, parallel, numpy_seed)


@pytest.mark.parametrize("dtype, half_n, groups, parallel", EXACT_TABLE)
def test_exact_against_model_and_generator_continues(dtype, half_n, groups, parallel):
    check_exact(mixpick, population(7, 7, dtype), 0.4, half_n, GROUPS[groups], parallel, 7)


@pytest.mark.parametrize("half_n", [False, True, 2])
@pytest.mark.parametrize("grouped", [False, True])
def test_rows_longer_than_a_poll_match_the_model(half_n, grouped):
    check_long_rows(mixpick, half_n, grouped)


@settings(max_examples=60, deadline=None)
@given(**ANY_CASE)
def test_exact_against_model_any_shape(nind, lind, rate, half_n, ids, parallel, numpy_seed):
    gene_id = None if ids is None else np.array(ids[:lind])
    check_exact(mixpick, population(nind, lind, np.float64), rate, half_n, gene_id, parallel, numpy_seed)


@pytest.mark.parametrize("groups", ["none", "interleaved", "one group"])
@pytest.mark.parametrize("parallel", [False, True])
def test_rate_0_keeps_and_rate_1_exchanges_every_pair(groups, parallel):
    pop = population(7, 7, np.float64)
    gid = GROUPS[groups]
    np.testing.assert_array_equal(run(pop, 0, False, gid, parallel), pop)
    np.testing.assert_array_equal(run(pop, 0, True, gid, parallel), pop[:3])
    swapped = np.vstack([pop[3:6], pop[0:3], pop[6:]])
    np.testing.assert_array_equal(run(pop, 1, False, gid, parallel), swapped)
    np.testing.assert_array_equal(run(pop, 1, True, gid, parallel), pop[3:6])


def test_nan_rate_behaves_like_rate_0():
    pop = population(6, 7, np.int32)
    np.testing.assert_array_equal(run(pop, float("nan"), False, GROUPS["interleaved"], False), pop)


def test_children_decide_independently():
    """Unlike uniform crossover, both children may hold the same parent's gene."""
    pop = population(40, 10, np.float64)
    out = run(pop, 0.5, False, None, False)
    a, b = pop[:20], pop[20:]
    both_from_a = (out[:20] == a) & (out[20:] == a)
    both_from_b = (out[:20] == b) & (out[20:] == b)
    assert both_from_a.any() and both_from_b.any()


@pytest.mark.parametrize("half_n", [False, True])
def test_gene_groups_come_whole_from_one_parent(half_n):
    gid = np.array([2, 0, 2, 1, 0, 2, 1, 1, 3])
    pop = population(30, 9, np.float64)
    out = run(pop, 0.3, half_n, gid, False)
    parent_row = source_rows(out, 9)
    for child in parent_row:
        for g in np.unique(gid):
            assert len(set(child[gid == g])) == 1
    assert (parent_row[:15] != np.arange(15)[:, None]).any()  # some groups did move


def test_gene_id_interleaved_group_overwrites_earlier_member():
    """IDs 5, 7, 5: a late event at position 2 also takes position 0."""
    pop = population(2, 3, np.float64)
    gid = np.array([5, 7, 5])
    for s in range(200):
        out = run(pop, 0.5, True, gid, False, s)
        assert (out[0, [0, 2]] == pop[0, [0, 2]]).all() or (out[0, [0, 2]] == pop[1, [0, 2]]).all()


def test_global_rows_draw_genes_from_any_row_and_ignore_the_rate():
    pop = population(6, 8, np.int32)
    out = run(pop, 0.1, 6, None, False)
    rows = source_rows(out, 8)
    np.testing.assert_array_equal((out - 1) // 3 % 8, np.tile(np.arange(8), (6, 1)))  # genes keep their column
    assert len(np.unique(rows)) > 1
    np.testing.assert_array_equal(run(pop, 0.9, 6, None, False), out)
    # the plain global rows restart the generator at every row: Parallel changes nothing
    np.testing.assert_array_equal(run(pop, 0.1, 6, None, True), out)


def test_global_gene_groups_agree_across_parallel_in_the_first_row_only():
    pop = population(9, 7, np.float64)
    gid = GROUPS["interleaved"]
    serial, par = run(pop, 0.5, 9, gid, False), run(pop, 0.5, 9, gid, True)
    np.testing.assert_array_equal(serial[0], par[0])
    assert (serial[1:] != par[1:]).any()
    rows = source_rows(serial, 7)
    for row in rows:
        for g in np.unique(gid):
            assert len(set(row[gid == g])) == 1


def test_global_all_distinct_ids_match_plain_under_parallel():
    pop = population(5, 7, np.float64)
    np.testing.assert_array_equal(run(pop, 0.5, 4, GROUPS["distinct"], True), run(pop, 0.5, 4, None, True))


def test_pairwise_all_distinct_ids_match_plain():
    pop = population(8, 7, np.int32)
    for parallel in (False, True):
        np.testing.assert_array_equal(
            run(pop, 0.5, False, GROUPS["distinct"], parallel), run(pop, 0.5, False, None, parallel)
        )


def test_list_takes_whole_chromosomes():
    check_list(mixpick, np.int64, 3)



@pytest.mark.parametrize("dtype", [np.float64, np.int32])
@pytest.mark.parametrize("gene_id", [None, np.array([3])])
def test_rate_equal_to_the_draw_gives_no_event(dtype, gene_id):
    check_rate_boundary(mixpick, dtype, gene_id)


@pytest.mark.parametrize("parallel", [False, True])
def test_global_rows_among_many_source_rows(parallel):
    check_many_rows_global(mixpick, parallel)

# ------------------------------------------------------------ frame row --
# (messages, check order, defaults and help title: the mixpick row of test_cxframe)

def test_default_rate_is_one_half_and_the_keyword_is_recopt():
    pop = population(8, 9, np.float64)
    np.random.seed(11)
    np.testing.assert_array_equal(mixpick(pop), expected("mixpick", pop, 0.5, False, None, False, seed_of(11)))
    with pytest.raises(TypeError, match="unexpected keyword argument 'XOVR'"):
        mixpick(pop, XOVR=0.5)


def test_help_text_speaks_of_recombination():
    doc = mixpick.__doc__
    assert "mixpick(OldChrom, RecOpt, Half_N, GeneID, Parallel)" in doc
    assert "XOVR" not in doc and "均匀交叉" in doc
