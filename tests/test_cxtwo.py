"""Two-point crossover: exact results against a small Python model that draws
from the C library's own srand()/rand(), plus the invariants of the operator."""

import numpy as np
import pytest
from hypothesis import given, settings, strategies as st

from morvex.core.cxtwo import cxtwo

from models import (CROSSOVER_CALLS, assert_crossover_matches_model, crossover_model, glibc_only, libc, parents,
                    population, result_rows, seed_of, uniform, units_of)

pytestmark = glibc_only


def cut_child(own, other, units, lo, hi):
    child = own.copy()
    taken = [p for u in units[lo:hi + 1] for p in u]
    child[taken] = other[taken]
    return child


def model(pop, pc, half_n, gene_id, parallel, delta):
    """cxtwo on a 2-D population of two or more rows (float64 or int32)."""
    nind, lind = pop.shape
    units = units_of(lind, gene_id)
    n = len(units)
    if gene_id is not None and n < 2:  # a single group: no seeding, no draw
        return pop[:result_rows(nind, half_n)].copy()

    def cuts():
        x, y = libc.rand() % n, libc.rand() % n
        return min(x, y), max(x, y)

    def pair(a, b):
        if not pc > uniform():
            return a, b
        lo, hi = cuts()
        return cut_child(a, b, units, lo, hi), cut_child(b, a, units, lo, hi)

    def row():
        p1, p2 = parents(nind)
        return cut_child(pop[p1], pop[p2], units, *cuts())

    return crossover_model(pop, half_n, parallel, delta, pair, row)


def crossed(pop, numpy_seed, *args):
    np.random.seed(numpy_seed)
    return cxtwo(pop, *args)


CASES = [
    # nind, lind, rate, Half_N, GeneID, Parallel
    (6, 5, 0.7, False, None, False),
    (7, 5, 0.7, False, None, True),
    (7, 8, 1.0, True, None, False),
    (8, 6, 0.5, True, None, True),
    (5, 6, 0.9, False, [2, 0, 1, 0, 2, 1], False),
    (9, 6, 0.9, True, [2, 0, 1, 0, 2, 1], True),
    (6, 4, 1.0, False, [5, -1, 5, -1], True),
    (6, 4, 1.0, None, [5, -1, 5, -1], False),
    (5, 7, 0.7, 3, None, False),
    (5, 7, 0.7, 3, None, True),
    (4, 6, 0.7, 10, [1, 1, 1, 2, 2, 3], False),
    (12, 6, 0.0, 12, [3, 1, 2, 3, 1, 2], True),
    (2, 1, 1.0, False, None, False),
    (3, 3, 1.0, 5, None, False),
]


@pytest.mark.parametrize("dtype", [np.float64, np.int32, np.int64])
@pytest.mark.parametrize("nind,lind,rate,half_n,gid,par", CASES)
def test_matches_model(dtype, nind, lind, rate, half_n, gid, par):
    pop = population(nind, lind, dtype)
    gene_id = None if gid is None else np.array(gid)
    out = crossed(pop, 11, rate, half_n, gene_id, par)
    # the C generator continues right after the kernel's last draw
    after = [libc.rand() for _ in range(3)]
    ref = model(pop.astype(out.dtype), rate, half_n, gene_id, par, seed_of(11))
    assert out.dtype == (np.float64 if dtype == np.float64 else np.int32)
    np.testing.assert_array_equal(out, ref)
    if gid is None or len(set(gid)) > 1:
        assert [libc.rand() for _ in range(3)] == after


@pytest.mark.parametrize("dtype", [np.float64, np.int32])
@pytest.mark.parametrize("nind,lind,half_n,groups", [
    (9, 65, False, None), (7, 129, True, None), (6, 300, 6, None), (400, 3, 400, None), (1001, 2, 50, None),
    # longer than a poll's worth of copies: crossed in pieces
    (4, 140_000, False, None), (3, 270_000, True, None), (3, 270_000, 3, None),
    # more gene IDs than a poll's worth: sorted and grouped between polls, the groups exchanged in pieces
    (4, 1_100_000, False, 3),
])
def test_long_rows_and_many_rows_match_model(dtype, nind, lind, half_n, groups):
    """Long rows are copied segment by segment and short ones whole; many rows
    reach divisors that small populations do not."""
    pop = population(nind, lind, dtype)
    gene_id = None if groups is None else np.arange(lind)[::-1] % groups
    for par in (False, True):
        assert_crossover_matches_model(cxtwo, model, pop, lind + nind, 1.0, half_n, gene_id, par)


@settings(max_examples=150, deadline=None)
@given(**CROSSOVER_CALLS)
def test_matches_model_property(nind, lind, rate, half_n, groups, par, numpy_seed):
    if nind == 1:
        return  # the one-row copy has its own test
    gene_id = None if groups is None else np.array(groups[:lind])
    pop = population(nind, lind, np.int32)
    assert_crossover_matches_model(cxtwo, model, pop, numpy_seed, rate, half_n, gene_id, par)


@settings(max_examples=60, deadline=None)
@given(nind=st.integers(2, 9), lind=st.integers(1, 9), half_n=st.one_of(st.booleans(), st.integers(1, 12)),
       groups=st.one_of(st.none(), st.lists(st.integers(0, 3), min_size=9, max_size=9)),
       par=st.booleans(), numpy_seed=st.integers(0, 2**32 - 1))
def test_children_take_each_gene_or_group_from_a_parent(nind, lind, half_n, groups, par, numpy_seed):
    pop = population(nind, lind)
    gene_id = None if groups is None else np.array(groups[:lind])
    out = crossed(pop, numpy_seed, 1.0, half_n, gene_id, par)
    ids = np.arange(lind) if gene_id is None else gene_id
    half = nind // 2
    for r, child in enumerate(out):
        # gene j of row i is 10 * (i * lind + j): recover the parent row of every gene
        src = (child // 10).astype(int) // lind
        assert np.all((child // 10).astype(int) % lind == np.arange(lind))  # genes stay in place
        if half_n is True or half_n is False:
            k = r % half if r < 2 * half else r
            allowed = {k, k + half} if r < 2 * half else {r}
            assert set(src) <= allowed
        else:
            assert len(set(src)) <= 2
        for v in np.unique(ids):  # a group comes whole from one parent
            assert len(set(src[ids == v])) == 1
        # two-point: the exchanged groups (by ascending ID) form one run
        taken = [src[ids == v][0] for v in np.unique(ids)]
        changes = sum(taken[i] != taken[i + 1] for i in range(len(taken) - 1))
        assert changes <= 2


def test_rate_zero_and_nan_copy_and_rate_one_always_crosses():
    pop = population(10, 6)
    for rate in (0.0, float("nan")):
        np.testing.assert_array_equal(crossed(pop, 3, rate), pop)
    out = crossed(pop, 3, 1.0)
    # every pair crossed: each child holds at least one gene of its partner
    for k in range(5):
        assert not np.array_equal(out[k], pop[k]) and not np.array_equal(out[k + 5], pop[k + 5])


def test_lind_one_swaps_rows_of_crossing_pairs():
    pop = population(6, 1)
    np.testing.assert_array_equal(crossed(pop, 5, 1.0), pop[[3, 4, 5, 0, 1, 2]])


def test_global_with_two_rows_takes_the_other_row_as_second_parent():
    pop = population(2, 1)
    # one gene: every child is its second parent, the row its first parent is not
    out = crossed(pop, 8, 0.7, 2)
    libc.srand(seed_of(8))
    p1 = libc.rand() % 2
    assert out[0, 0] == pop[1 - p1, 0]


def test_parallel_pairs_depend_on_index_only():
    a0, a1, b0, b1, x, y = population(6, 9)
    four = np.array([a0, a1, b0, b1])
    six = np.array([a0, a1, x, b0, b1, y])
    r4 = crossed(four, 21, 0.8, False, None, True)
    r6 = crossed(six, 21, 0.8, False, None, True)
    np.testing.assert_array_equal(r4[:2], r6[:2])
    np.testing.assert_array_equal(r4[2:], r6[3:5])


def test_distinct_ids_in_order_equal_the_plain_kernel():
    pop = population(9, 6)
    for half_n in (False, True, 4):
        for par in (False, True):
            plain = crossed(pop, 4, 0.9, half_n, None, par)
            grouped = crossed(pop, 4, 0.9, half_n, np.arange(6), par)
            np.testing.assert_array_equal(plain, grouped)


@pytest.mark.parametrize("half_n,rows", [(False, 7), (True, 3), (5, 5)])
def test_single_group_copies_rows_without_touching_the_c_generator(half_n, rows):
    pop = population(7, 4)
    libc.srand(4242)
    out = crossed(pop, 2, 1.0, half_n, np.full(4, 9))
    np.testing.assert_array_equal(out, pop[:rows])
    nxt = libc.rand()
    libc.srand(4242)
    assert nxt == libc.rand()


def test_one_group_of_one_gene_copies_while_plain_swaps():
    pop = population(4, 1)
    np.testing.assert_array_equal(crossed(pop, 6, 1.0, False, np.array([0])), pop)
    np.testing.assert_array_equal(crossed(pop, 6, 1.0), pop[[2, 3, 0, 1]])


def test_list_path_crosses_whole_chromosomes_like_the_index_model():
    nind, chroms = 7, 3
    mats = [population(nind, 2, np.float64, 1), population(nind, 4, np.int64, 2), population(nind, 3, np.float32, 3)]
    copies = [m.copy() for m in mats]
    for half_n, par in ((False, False), (True, True), (5, False)):
        out = crossed(mats, 13, 0.9, half_n, "ignored", par)
        idx = np.tile(np.arange(nind, dtype=np.int32)[:, None], (1, chroms))
        pick = model(idx, 0.9, half_n, None, par, seed_of(13))
        assert isinstance(out, list) and len(out) == chroms
        for j in range(chroms):
            assert out[j].dtype == mats[j].dtype
            np.testing.assert_array_equal(out[j], mats[j][pick[:, j]])
    for m, c in zip(mats, copies):
        np.testing.assert_array_equal(m, c)


def test_caller_arrays_unchanged_and_noncontiguous_input_read_like_a_copy():
    base = population(8, 10)
    view = base[::2, ::3]  # not C-contiguous
    frozen = base.copy()
    gid = np.array([3, 1, 2, 3], dtype=np.int32)
    out = crossed(view, 9, 0.9, False, gid)
    np.testing.assert_array_equal(base, frozen)
    np.testing.assert_array_equal(gid, [3, 1, 2, 3])
    np.testing.assert_array_equal(out, crossed(np.ascontiguousarray(view), 9, 0.9, False, gid))
    fortran = np.asfortranarray(population(6, 5, np.int32))
    np.testing.assert_array_equal(crossed(fortran, 9, 0.9), crossed(np.ascontiguousarray(fortran), 9, 0.9))


def test_int32_population_is_read_in_place_and_result_is_new():
    pop = population(6, 5, np.int32)
    out = crossed(pop, 1, 1.0)
    assert out is not pop and not np.shares_memory(out, pop)
    np.testing.assert_array_equal(pop, population(6, 5, np.int32))
