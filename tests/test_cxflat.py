"""Uniform crossover: exact results against the plain Python model in
_mixpick_model (C library srand()/rand()), complementary children, the
first-child kernels shared with mixpick, and cxflat's default rate (its
messages are its row in test_cxframe)."""

import numpy as np
import pytest
from hypothesis import given, settings

from _mixpick_model import (ANY_CASE, EXACT_TABLE, GROUPS, call, check_exact, check_list, check_long_rows,
                            check_many_rows_global, check_rate_boundary, expected, population, seed_of,
                            source_rows)
from morvex.core.cxflat import cxflat
from morvex.core.mixpick import mixpick
from models import glibc_only

pytestmark = glibc_only


def run(pop, rate, half_n, gene_id, parallel, numpy_seed=5, fn=cxflat):
    return call(fn, pop, rate, half_n, gene_id, parallel, numpy_seed)


@pytest.mark.parametrize("dtype, half_n, groups, parallel", EXACT_TABLE)
def test_exact_against_model_and_generator_continues(dtype, half_n, groups, parallel):
    check_exact(cxflat, population(7, 7, dtype), 0.4, half_n, GROUPS[groups], parallel, 5)


@pytest.mark.parametrize("half_n", [False, True, 2])
@pytest.mark.parametrize("grouped", [False, True])
def test_rows_longer_than_a_poll_match_the_model(half_n, grouped):
    check_long_rows(cxflat, half_n, grouped)


@settings(max_examples=60, deadline=None)
@given(**ANY_CASE)
def test_exact_against_model_any_shape(nind, lind, rate, half_n, ids, parallel, numpy_seed):
    gene_id = None if ids is None else np.array(ids[:lind])
    check_exact(cxflat, population(nind, lind, np.int32), rate, half_n, gene_id, parallel, numpy_seed)


@pytest.mark.parametrize("groups", ["none", "interleaved"])
@pytest.mark.parametrize("parallel", [False, True])
def test_children_are_complementary(groups, parallel):
    pop = population(21, 7, np.float64)
    out = run(pop, 0.5, False, GROUPS[groups], parallel)
    a, b, c1, c2 = pop[:10], pop[10:20], out[:10], out[10:20]
    swapped = c1 == b
    assert swapped.any() and (~swapped).any()
    np.testing.assert_array_equal(c1, np.where(swapped, b, a))
    np.testing.assert_array_equal(c2, np.where(swapped, a, b))
    np.testing.assert_array_equal(out[20], pop[20])  # odd last row copied


@pytest.mark.parametrize("groups", ["none", "interleaved", "one group"])
@pytest.mark.parametrize("parallel", [False, True])
def test_first_child_kernels_are_mixpicks_and_give_the_first_half(groups, parallel):
    pop = population(9, 7, np.int32)
    gid = GROUPS[groups]
    half = run(pop, 0.45, True, gid, parallel)
    np.testing.assert_array_equal(half, run(pop, 0.45, False, gid, parallel)[:4])
    np.testing.assert_array_equal(half, run(pop, 0.45, True, gid, parallel, fn=mixpick))


@pytest.mark.parametrize("groups", ["none", "interleaved", "one group"])
def test_rate_0_keeps_and_rate_1_swaps_every_pair(groups):
    pop = population(7, 7, np.float64)
    gid = GROUPS[groups]
    np.testing.assert_array_equal(run(pop, 0, False, gid, False), pop)
    np.testing.assert_array_equal(run(pop, 0, True, gid, True), pop[:3])
    np.testing.assert_array_equal(run(pop, 1, False, gid, True), np.vstack([pop[3:6], pop[0:3], pop[6:]]))
    np.testing.assert_array_equal(run(pop, 1, True, gid, False), pop[3:6])


def test_gene_groups_are_swapped_or_kept_whole():
    gid = np.array([2, 0, 2, 1, 0, 2, 1, 1, 3])
    pop = population(30, 9, np.float64)
    out = run(pop, 0.3, False, gid, False)
    rows = source_rows(out, 9)
    for child in rows:
        for g in np.unique(gid):
            assert len(set(child[gid == g])) == 1
    assert (rows[:15] != np.arange(15)[:, None]).any()


def test_one_chromosome_group_swaps_pairs_whole():
    pop = population(40, 7, np.float64)
    out = run(pop, 0.2, False, GROUPS["one group"], True)
    for k in range(20):
        assert (out[k] == pop[k]).all() or (out[k] == pop[k + 20]).all()


def test_global_mode_ignores_the_rate_and_reuses_the_generator_across_rows():
    pop = population(6, 8, np.float64)
    out = run(pop, 0.0, 6, None, False)
    np.testing.assert_array_equal(run(pop, 1.0, 6, None, False), out)
    np.testing.assert_array_equal((out - 1) // 3 % 8, np.tile(np.arange(8), (6, 1)))
    # seeded once: unlike mixpick's plain global rows, only row 0 matches Parallel True
    par = run(pop, 0.5, 6, None, True)
    np.testing.assert_array_equal(out[0], par[0])
    assert (out[1:] != par[1:]).any()
    np.testing.assert_array_equal(run(pop, 0.5, 6, None, True, fn=mixpick), par)


@pytest.mark.parametrize("half_n", [False, 4])
@pytest.mark.parametrize("parallel", [False, True])
def test_all_distinct_ids_match_plain(half_n, parallel):
    pop = population(8, 7, np.int32)
    np.testing.assert_array_equal(
        run(pop, 0.5, half_n, GROUPS["distinct"], parallel), run(pop, 0.5, half_n, None, parallel)
    )


def test_list_swaps_whole_chromosomes_complementarily():
    check_list(cxflat, np.float32, 9)



@pytest.mark.parametrize("dtype", [np.float64, np.int32])
@pytest.mark.parametrize("gene_id", [None, np.array([3])])
def test_rate_equal_to_the_draw_gives_no_event(dtype, gene_id):
    check_rate_boundary(cxflat, dtype, gene_id)


@pytest.mark.parametrize("parallel", [False, True])
def test_global_rows_among_many_source_rows(parallel):
    check_many_rows_global(cxflat, parallel)

# ------------------------------------------------------------ frame row --
# (messages, check order, defaults and help title: the cxflat row of test_cxframe)

def test_default_rate_is_one_half():
    pop = population(8, 9, np.float64)
    np.random.seed(11)
    np.testing.assert_array_equal(cxflat(pop), expected("cxflat", pop, 0.5, False, None, False, seed_of(11)))
