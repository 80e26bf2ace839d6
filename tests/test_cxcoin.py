"""Binomial crossover: exact results against a small Python model drawing from
the C library's own srand()/rand() (gene groups walked plainly, with a done
flag per position and a scan of the whole row per group), the exchange
pattern, the seeding of the float64 pairwise kernels, and the per-module
messages and defaults.  The frame itself is tested in test_cxframe."""

import numpy as np
import pytest
from hypothesis import given, settings, strategies as st

from morvex.core.cxcoin import cxcoin
from models import crossover_model, glibc_only, libc, parents, plus_index, population, seed_of, uniform

pytestmark = glibc_only


def binomial(a, b, pc, ids):
    """One crossing: (a with the chosen genes of b, b with the same genes of a)."""
    lind = len(a)
    ca, cb = a.copy(), b.copy()

    def take(p):
        ca[p], cb[p] = b[p], a[p]

    jr = libc.rand() % lind
    if ids is None:
        take(jr)
        for j in list(range(jr + 1, lind)) + list(range(jr)):
            if pc > uniform():
                take(j)
        return ca, cb
    done = [False] * lind
    for j in range(lind):
        if done[j]:
            continue
        u = uniform()  # drawn at jr too
        if j == jr or pc > u:
            for p in range(lind):
                if ids[p] == ids[j] and not done[p]:
                    take(p)
                    done[p] = True
        else:
            ca[j], cb[j] = a[j], b[j]
    return ca, cb


def model(pop, pc, half_n, gene_id, parallel, delta):
    nind, lind = pop.shape
    ids = None if gene_id is None else [int(v) for v in np.asarray(gene_id).astype(np.int32)[:lind]]
    is_global = not isinstance(half_n, bool)
    # the float64 pairwise kernels seed pair k with (k + 2) * randDelta
    scaled = not is_global and pop.dtype == np.float64
    seed_rule = (lambda d, k: (k + 2) * d) if scaled else plus_index

    def row():
        p1, p2 = parents(nind)
        return binomial(pop[p1], pop[p2], pc, ids)[0]

    return crossover_model(pop, half_n, parallel, delta, lambda a, b: binomial(a, b, pc, ids), row, seed_rule)


def crossed(pop, numpy_seed, *args, **kw):
    np.random.seed(numpy_seed)
    return cxcoin(pop, *args, **kw)


# a numpy seed whose randDelta makes (k + 2) * randDelta overflow 32 bits at once
BIG = next(s for s in range(1000) if seed_of(s) > 2**31 // 2 + 1000)

CASES = [
    # nind, lind, rate, Half_N, GeneID, Parallel
    (6, 5, 0.7, False, None, False),
    (7, 5, 0.4, False, None, True),
    (7, 8, 0.5, True, None, False),
    (8, 6, 0.5, True, None, True),
    (6, 1, 0.5, False, None, True),
    (5, 6, 0.3, False, [2, 0, 1, 0, 2, 1], False),
    (9, 6, 0.3, True, [2, 0, 1, 0, 2, 1], True),
    (6, 4, 1.0, False, [5, 7, 5, 7], True),
    (6, 3, 0.2, False, [4, 4, 4], True),
    (5, 7, 0.7, 3, None, False),
    (5, 7, 0.2, 5, None, True),
    (4, 6, 0.7, 10, [1, 1, 1, 2, 2, 3], False),
    (12, 6, 0.0, 12, [3, 1, 2, 3, 1, 2], True),
]


@pytest.mark.parametrize("numpy_seed", [11, BIG])
@pytest.mark.parametrize("dtype", [np.float64, np.int32, np.int64])
@pytest.mark.parametrize("nind,lind,rate,half_n,gid,par", CASES)
def test_matches_model(numpy_seed, dtype, nind, lind, rate, half_n, gid, par):
    pop = population(nind, lind, dtype)
    gene_id = None if gid is None else np.array(gid)
    out = crossed(pop, numpy_seed, rate, half_n, gene_id, par)
    after = [libc.rand() for _ in range(3)]  # the generator continues after the last draw
    ref = model(pop.astype(out.dtype), rate, half_n, gene_id, par, seed_of(numpy_seed))
    assert out.dtype == (np.float64 if dtype == np.float64 else np.int32)
    np.testing.assert_array_equal(out, ref)
    assert [libc.rand() for _ in range(3)] == after


@pytest.mark.parametrize("lind,groups", [(70_000, None), (40_000, 3)])
@pytest.mark.parametrize("half_n", [False, True, 2])
def test_rows_longer_than_a_poll_are_crossed_in_pieces_as_the_model_crosses_them_whole(lind, groups, half_n):
    pop = population(3, lind)
    gene_id = None if groups is None else np.arange(lind) % groups
    for par in (False, True):
        out = crossed(pop, 5, 0.3, half_n, gene_id, par)
        np.testing.assert_array_equal(out, model(pop, 0.3, half_n, gene_id, par, seed_of(5)))


@settings(max_examples=150, deadline=None)
@given(
    nind=st.integers(0, 9), lind=st.integers(1, 7),
    rate=st.sampled_from([0.0, 0.3, 0.7, 1.0, float("nan")]),
    half_n=st.one_of(st.booleans(), st.integers(1, 12)),
    groups=st.one_of(st.none(), st.lists(st.integers(-3, 3), min_size=7, max_size=7)),
    par=st.booleans(), dtype=st.sampled_from([np.float64, np.int32]), numpy_seed=st.integers(0, 2**32 - 1),
)
def test_matches_model_property(nind, lind, rate, half_n, groups, par, dtype, numpy_seed):
    if nind == 1:
        return  # the one-row copy belongs to the frame
    pop = population(nind, lind, dtype)
    gene_id = None if groups is None else np.array(groups[:lind])
    out = crossed(pop, numpy_seed, rate, half_n, gene_id, par)
    np.testing.assert_array_equal(out, model(pop, rate, half_n, gene_id, par, seed_of(numpy_seed)))


@settings(max_examples=60, deadline=None)
@given(nind=st.integers(2, 9), lind=st.integers(1, 9), rate=st.sampled_from([0.0, 0.4, 1.0]),
       half_n=st.one_of(st.booleans(), st.integers(1, 12)),
       groups=st.lists(st.integers(0, 3), min_size=9, max_size=9),
       par=st.booleans(), numpy_seed=st.integers(0, 2**32 - 1))
def test_groups_move_whole_and_complementary(nind, lind, rate, half_n, groups, par, numpy_seed):
    pop = population(nind, lind)
    gene_id = np.array(groups[:lind])
    out = crossed(pop, numpy_seed, rate, half_n, gene_id, par)
    half = nind // 2
    src = (out // 10).astype(int) // lind  # the parent row of every gene
    assert np.all((out // 10).astype(int) % lind == np.arange(lind))  # genes stay in place
    for r, row in enumerate(src):
        for v in np.unique(gene_id):  # a group comes whole from one parent
            assert len(set(row[gene_id == v])) == 1
        assert len(set(row)) <= 2
        if isinstance(half_n, bool) and r < half:
            assert (row == r + half).any()  # the forced group always moves
            if not half_n:  # the second child takes exactly what the first leaves
                np.testing.assert_array_equal(row == r, src[r + half] == r + half)
        if rate == 1.0 and isinstance(half_n, bool) and r < 2 * half:
            assert np.all(row == (r + half if r < half else r - half))


def test_float64_pairwise_seed_is_scaled_in_32_bits():
    delta = seed_of(BIG)
    pop = population(4, 5)
    out = crossed(pop, BIG, 0.5, True, None, True)
    for k in range(2):
        libc.srand((k + 2) * delta % 2**32)
        np.testing.assert_array_equal(out[k], binomial(pop[k], pop[k + 2], 0.5, None)[0])
    # int32 and the global kernels reseed with randDelta + k instead
    ints = crossed(pop.astype(np.int32), BIG, 0.5, True, None, True)
    libc.srand(delta)
    np.testing.assert_array_equal(ints[0], binomial(pop[0], pop[2], 0.5, None)[0].astype(np.int32))


@pytest.mark.parametrize("dtype", [np.float64, np.int32])
@pytest.mark.parametrize("gid", [None, [0, 1]])
def test_rate_equal_to_the_draw_gives_no_event(dtype, gid):
    """The position other than jr moves when rate > rand() * 2^-31, strictly."""
    pop = population(2, 2, dtype)
    libc.srand(seed_of(4))
    r = [libc.rand() for _ in range(3)]
    jr = r[0] % 2
    at = (r[1] if gid is None or jr == 1 else r[2]) * 2.0**-31  # the draw of position 1 - jr
    for rate, moved in ((np.nextafter(at, 0), False), (at, False), (np.nextafter(at, 1), True)):
        child = crossed(pop, 4, rate, True, None if gid is None else np.array(gid))[0]
        assert child[jr] == pop[1, jr]
        assert child[1 - jr] == pop[1 if moved else 0, 1 - jr], rate


def test_lind_one_swaps_pairs_and_global_rows_are_second_parents():
    pop = population(6, 1)
    for gid in (None, np.array([3])):
        np.testing.assert_array_equal(crossed(pop, 2, 0.0, False, gid), pop[[3, 4, 5, 0, 1, 2]])
        np.testing.assert_array_equal(crossed(pop, 2, 0.0, True, gid), pop[3:])
    out = crossed(pop, 2, 0.0, 6)
    libc.srand(seed_of(2))
    for k in range(6):
        p1 = libc.rand() % 6
        p2 = (p1 + 1 + libc.rand() % 5) % 6
        libc.rand()  # jr
        assert out[k, 0] == pop[p2, 0]


def test_rate_zero_moves_only_the_forced_position_and_global_mode_uses_the_rate():
    pop = population(8, 6)
    for rate in (0.0, float("nan")):
        out = crossed(pop, 5, rate)
        assert np.all((out != pop).sum(axis=1) == 1)
        rows = crossed(pop, 5, rate, 8)
        src = (rows // 10).astype(int) // 6
        assert all(len(set(r)) == 2 and max(np.bincount(r)) == 5 for r in src)
    rows = crossed(pop, 5, 1.0, 8)
    assert all(len(set(r)) == 1 for r in (rows // 10).astype(int) // 6)  # whole copies of p2


def test_one_group_swaps_whole_parents():
    pop = population(7, 4)
    out = crossed(pop, 6, 0.0, False, np.array([9, 9, 9, 9]))
    np.testing.assert_array_equal(out, pop[[3, 4, 5, 0, 1, 2, 6]])


def test_interleaved_group_overwrites_a_position_written_alone():
    # IDs 5, 7, 5: position 0 of group 5 may keep its own gene and be
    # overwritten when position 2 draws an event; group 5 always ends whole
    pop = population(2, 3)
    gid = np.array([5, 7, 5])
    seen = set()
    for s in range(200):
        child = crossed(pop, s, 0.5, True, gid)[0]
        src = (child // 10).astype(int) // 3
        assert src[0] == src[2]
        seen.add(tuple(src))
    assert seen == {(0, 1, 0), (1, 0, 1), (1, 1, 1)}  # group 5 or 7 forced, the other by chance
    np.testing.assert_array_equal(gid, [5, 7, 5])  # IDs are only read


def test_parallel_pairs_independent_of_population_size_and_type_seeds_differ():
    big, small = population(10, 6), population(10, 6)[[0, 1, 5, 6]]
    a = crossed(big, 21, 0.5, False, None, True)
    np.testing.assert_array_equal(a[[0, 1, 5, 6]], crossed(small, 21, 0.5, False, None, True))
    ints = crossed(big.astype(np.int32), 21, 0.5, False, None, True)
    assert not np.array_equal(a, ints)


@pytest.mark.parametrize("half_n,par", [(False, True), (True, False), (4, False), (5, True)])
def test_list_crosses_the_index_matrix_with_the_int32_kernels(half_n, par):
    """Float64 matrices in a list still take the int32 kernels' seeds, and the
    global kernel gets the rate."""
    chroms = [population(5, 2), population(5, 3, np.int32, 1), population(5, 1, np.float64, 2)]
    out = crossed(chroms, 13, 0.4, half_n, None, par)
    indices = np.tile(np.arange(5, dtype=np.int32)[:, None], (1, 3))
    picked = model(indices, 0.4, half_n, None, par, seed_of(13))
    for j, m in enumerate(chroms):
        np.testing.assert_array_equal(out[j], m[picked[:, j]])
        assert out[j].dtype == m.dtype
