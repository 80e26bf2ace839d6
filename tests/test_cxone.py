"""Single-point crossover: exact results against a small Python model drawing
from the C library's own srand()/rand(), the exchange pattern, the per-module
messages and defaults, and the crossings that have no cut (one gene, one
matrix in a list).  The frame itself is tested in test_cxframe."""

import numpy as np
import pytest
from hypothesis import given, settings, strategies as st

from morvex.core.cxone import cxone
from models import (CROSSOVER_CALLS, assert_crossover_matches_model, crossover_model, glibc_only, libc, parents,
                    population, result_rows, seed_of, uniform, units_of)

pytestmark = glibc_only


def tail_positions(units):
    """The positions behind a fresh cut; no cut exists with fewer than two
    units, and then nothing is exchanged."""
    if len(units) < 2:
        return []
    c = libc.rand() % (len(units) - 1)
    return [p for u in units[c + 1:] for p in u]


def exchange(a, b, tail):
    ca, cb = a.copy(), b.copy()
    ca[tail], cb[tail] = b[tail], a[tail]
    return ca, cb


def model(pop, pc, half_n, gene_id, parallel, delta):
    nind, lind = pop.shape
    units = units_of(lind, gene_id)
    if gene_id is not None and len(units) < 2:
        return pop[:result_rows(nind, half_n)].copy()  # a single group: no seeding, no draw

    def pair(a, b):
        return exchange(a, b, tail_positions(units) if pc > uniform() else [])

    def row():
        p1, p2 = parents(nind)
        return exchange(pop[p1], pop[p2], tail_positions(units))[0]

    return crossover_model(pop, half_n, parallel, delta, pair, row)


def crossed(pop, numpy_seed, *args, **kw):
    np.random.seed(numpy_seed)
    return cxone(pop, *args, **kw)


CASES = [
    # nind, lind, rate, Half_N, GeneID, Parallel
    (6, 5, 0.7, False, None, False),
    (7, 5, 0.7, False, None, True),
    (7, 8, 1.0, True, None, False),
    (8, 6, 0.5, True, None, True),
    (6, 2, 1.0, False, None, False),
    (5, 6, 0.9, False, [2, 0, 1, 0, 2, 1], False),
    (9, 6, 0.9, True, [2, 0, 1, 0, 2, 1], True),
    (6, 4, 1.0, False, [5, 2, 5, 2], True),
    (5, 7, 0.7, 3, None, False),
    (5, 7, 0.0, 5, None, True),
    (4, 6, 0.7, 10, [1, 1, 1, 2, 2, 3], False),
    (12, 6, 0.0, 12, [3, 1, 2, 3, 1, 2], True),
    (6, 1, 1.0, False, None, False),
    (5, 1, 1.0, 4, None, True),
    (6, 3, 1.0, False, [4, 4, 4], False),
]


@pytest.mark.parametrize("dtype", [np.float64, np.int32, np.int64])
@pytest.mark.parametrize("nind,lind,rate,half_n,gid,par", CASES)
def test_matches_model(dtype, nind, lind, rate, half_n, gid, par):
    pop = population(nind, lind, dtype)
    gene_id = None if gid is None else np.array(gid)
    libc.srand(12345)  # a known state, for the single-group case that leaves it alone
    out = crossed(pop, 11, rate, half_n, gene_id, par)
    after = [libc.rand() for _ in range(3)]  # the generator continues after the last draw
    libc.srand(12345)
    ref = model(pop.astype(out.dtype), rate, half_n, gene_id, par, seed_of(11))
    assert out.dtype == (np.float64 if dtype == np.float64 else np.int32)
    np.testing.assert_array_equal(out, ref)
    assert [libc.rand() for _ in range(3)] == after


@pytest.mark.parametrize("dtype", [np.float64, np.int32])
@pytest.mark.parametrize("nind,lind,half_n", [(9, 300, False), (7, 129, True), (6, 1000, 6), (1001, 2, 60),
                                              (4, 140_000, False), (3, 270_000, True), (3, 270_000, 3)])
def test_long_rows_and_many_rows_match_model(dtype, nind, lind, half_n):
    """Head and tail are copied as segments of the row; a row longer than a
    poll's worth of copies is crossed in pieces."""
    pop = population(nind, lind, dtype)
    for par in (False, True):
        assert_crossover_matches_model(cxone, model, pop, lind + nind, 0.8, half_n, None, par)


@settings(max_examples=150, deadline=None)
@given(**CROSSOVER_CALLS)
def test_matches_model_property(nind, lind, rate, half_n, groups, par, numpy_seed):
    if nind == 1:
        return  # the one-row copy belongs to the frame
    gene_id = None if groups is None else np.array(groups[:lind])
    pop = population(nind, lind, np.int32)
    assert_crossover_matches_model(cxone, model, pop, numpy_seed, rate, half_n, gene_id, par)


@settings(max_examples=60, deadline=None)
@given(nind=st.integers(2, 9), lind=st.integers(2, 9), half_n=st.one_of(st.booleans(), st.integers(1, 12)),
       groups=st.one_of(st.none(), st.lists(st.integers(0, 3), min_size=9, max_size=9)),
       par=st.booleans(), numpy_seed=st.integers(0, 2**32 - 1))
def test_one_cut_between_whole_units(nind, lind, half_n, groups, par, numpy_seed):
    pop = population(nind, lind)
    gene_id = None if groups is None else np.array(groups[:lind])
    units = units_of(lind, gene_id)
    out = crossed(pop, numpy_seed, 1.0, half_n, gene_id, par)
    half = nind // 2
    for r, child in enumerate(out):
        src = (child // 10).astype(int) // lind  # the parent row of every gene
        assert np.all((child // 10).astype(int) % lind == np.arange(lind))  # genes stay in place
        taken = []
        for u in units:  # every unit whole from one parent
            assert len(set(src[u])) == 1
            taken.append(src[u][0])
        if len(units) < 2:
            continue
        switches = [i for i in range(1, len(taken)) if taken[i] != taken[i - 1]]
        if isinstance(half_n, bool) and r == 2 * half:  # the odd last row, copied
            assert switches == [] and taken[0] == r
            continue
        assert len(switches) == 1  # a head from the first parent, a tail from the second
        if isinstance(half_n, bool):
            assert taken[0] == r and taken[-1] == (r + half if r < half else r - half)


def test_edge_patterns():
    pop = population(4, 4)
    # IDs out of order: groups {1, 3} (ID 2) and {0, 2} (ID 5); the larger ID is the tail
    gid = np.array([5, 2, 5, 2])
    out = crossed(pop, 5, 1.0, False, gid)
    swapped = [0, 2]
    np.testing.assert_array_equal(out[0][swapped], pop[2][swapped])
    np.testing.assert_array_equal(out[0][[1, 3]], pop[0][[1, 3]])
    np.testing.assert_array_equal(gid, [5, 2, 5, 2])  # the caller's GeneID is left as it was
    # Lind 2: only the last gene moves
    pop2 = population(6, 2)
    out = crossed(pop2, 5, 1.0)
    np.testing.assert_array_equal(out[:, 0], pop2[:, 0])
    np.testing.assert_array_equal(out[:, 1], pop2[[3, 4, 5, 0, 1, 2], 1])


@pytest.mark.parametrize("half_n", [False, True, 4])
@pytest.mark.parametrize("par", [False, True])
def test_increasing_gene_ids_equal_plain_kernel(half_n, par):
    pop = population(7, 6, np.int32)
    plain = crossed(pop, 8, 0.6, half_n, None, par)
    np.testing.assert_array_equal(crossed(pop, 8, 0.6, half_n, np.arange(6) * 3 - 4, par), plain)


def test_single_group_copies_and_leaves_generator_alone():
    pop = population(5, 3)
    for half_n, rows in ((False, 5), (True, 2), (3, 3)):
        libc.srand(99)
        expected = [libc.rand() for _ in range(2)]
        libc.srand(99)
        out = crossed(pop, 2, 1.0, half_n, np.array([7, 7, 7]), True)
        np.testing.assert_array_equal(out, pop[:rows])
        assert [libc.rand() for _ in range(2)] == expected


def test_no_cut_exchanges_nothing():
    """One gene, or a list of one matrix: the children are their parents and a
    global row is its first parent; the draws before the cut are made."""
    pop = population(6, 1)
    np.testing.assert_array_equal(crossed(pop, 4, 1.0), pop)
    np.testing.assert_array_equal(crossed(pop, 4, 1.0, True), pop[:3])
    after = [libc.rand() for _ in range(2)]
    libc.srand(seed_of(4))
    [libc.rand() for _ in range(3)]  # u of each of the three pairs, no cut
    assert [libc.rand() for _ in range(2)] == after

    out = crossed(pop, 4, 1.0, 6)
    libc.srand(seed_of(4))
    firsts = []
    for _ in range(6):
        firsts.append(libc.rand() % 6)
        libc.rand()  # the second parent's draw
    np.testing.assert_array_equal(out[:, 0], pop[firsts, 0])

    chroms = [population(6, 3), population(6, 2, np.int32, 1)]
    one = crossed(chroms[:1], 4, 1.0, 3)
    np.testing.assert_array_equal(one[0], chroms[0][firsts[:3]])


def test_list_of_two_matrices_exchanges_the_second():
    chroms = [population(6, 3), population(6, 2, np.int32, 1)]
    out = crossed(chroms, 6, 1.0)
    np.testing.assert_array_equal(out[0], chroms[0])
    np.testing.assert_array_equal(out[1], chroms[1][[3, 4, 5, 0, 1, 2]])
    assert out[1].dtype == np.int32


def test_rates_zero_nan_one_and_global_mode_ignores_rate():
    pop = population(10, 6)
    for rate in (0.0, float("nan")):
        np.testing.assert_array_equal(crossed(pop, 3, rate), pop)
    out = crossed(pop, 3, 1.0)
    for k in range(5):  # every pair crossed: the last gene always moves
        assert out[k, -1] == pop[k + 5, -1] and out[k, 0] == pop[k, 0]
    np.testing.assert_array_equal(crossed(pop, 3, 0.0, 7), crossed(pop, 3, 1.0, 7))


def test_parallel_pairs_independent_of_population_size():
    big, small = population(10, 6), population(10, 6)[[0, 1, 5, 6]]
    a = crossed(big, 21, 0.8, False, None, True)
    b = crossed(small, 21, 0.8, False, None, True)
    # pair k joins rows k and k + half in both; with Parallel its draws depend on k alone
    np.testing.assert_array_equal(a[[0, 1, 5, 6]], b)
