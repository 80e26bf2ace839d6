"""Discrete recombination (mixpick) and uniform crossover (cxflat) written out
plainly, position by position with per-position done flags and a scan of the
whole row for every gene group: the reference the compiled kernels are checked
against.  Draws come from the C library's own srand()/rand().  Also the
populations, gene-ID cases and exact checks that test_mixpick and test_cxflat
share."""
import itertools

import numpy as np
from hypothesis import strategies as st

from models import libc, population as _population, result_rows, seed_of, seeded, uniform


def _settle(j, flags, ids, pc, take, keep):
    """One child's decision at position j: on an event the whole group of j
    (every position with j's ID not yet done) is taken, else j alone is kept."""
    if ids is not None and flags[j]:
        return
    if pc > uniform():
        members = [j] if ids is None else [p for p in range(len(ids)) if ids[p] == ids[j] and not flags[p]]
        for p in members:
            take(p)
            if ids is not None:
                flags[p] = 1
    else:
        keep(j)


def _ids(gene_id, lind):
    return None if gene_id is None else [int(v) for v in np.asarray(gene_id).astype(np.int32)[:lind]]


def pairwise(pop, pc, kids, gene_id, parallel, delta):
    """kids: "both" (mixpick, each child draws for itself), "mirror" (cxflat,
    one draw for both) or "first" (the first-child kernels of both modules)."""
    nind, lind = pop.shape
    half = nind // 2
    ids = _ids(gene_id, lind)
    out = np.empty((half if kids == "first" else nind, lind), pop.dtype)
    for k in seeded(delta, parallel, half):
        a, b, c1 = pop[k], pop[k + half], out[k]
        c2 = None if kids == "first" else out[k + half]
        f1, f2 = [0] * lind, [0] * lind

        def take1(p):
            c1[p] = b[p]
            if kids == "mirror":
                c2[p] = a[p]

        def keep1(p):
            c1[p] = a[p]
            if kids == "mirror":
                c2[p] = b[p]

        def take2(p):
            c2[p] = a[p]

        def keep2(p):
            c2[p] = b[p]

        for j in range(lind):
            _settle(j, f1, ids, pc, take1, keep1)
            if kids == "both":
                _settle(j, f2, ids, pc, take2, keep2)
    if kids != "first" and nind % 2:
        out[nind - 1] = pop[nind - 1]
    return out


def global_rows(pop, num, gene_id, parallel, delta, restart):
    """restart: the plain rows reseed with delta + k under either Parallel (mixpick)."""
    nind, lind = pop.shape
    ids = _ids(gene_id, lind)
    out = np.empty((num, lind), pop.dtype)
    for k in seeded(delta, parallel or (restart and ids is None and num > 0), num):
        flags = [0] * lind
        for j in range(lind):
            if ids is None:
                out[k, j] = pop[libc.rand() % nind, j]
            elif not flags[j]:
                r = libc.rand() % nind
                for p in range(lind):
                    if ids[p] == ids[j] and not flags[p]:
                        out[k, p] = pop[r, p]
                        flags[p] = 1
    return out


def expected(module, pop, pc, half_n, gene_id, parallel, delta):
    """What module ("mixpick" or "cxflat") returns for a population of two or
    more rows and at least one column (pop already float64 or int32)."""
    if half_n is True:
        return pairwise(pop, pc, "first", gene_id, parallel, delta)
    if half_n is False or half_n is None:
        return pairwise(pop, pc, "both" if module == "mixpick" else "mirror", gene_id, parallel, delta)
    return global_rows(pop, result_rows(pop.shape[0], half_n), gene_id, parallel, delta, module == "mixpick")


# ------------------------------------------------ shared by the two test files --

def population(nind, lind, dtype):
    """Every gene distinct, so a gene names the row it came from: (gene - 1) // 3 // lind."""
    return _population(nind, lind, dtype, offset=1, step=3)


def source_rows(out, lind):
    """The source row of every gene of a result drawn from population(_, lind, _)."""
    return (out - 1) // 3 // lind


GROUPS = {
    "none": None,
    "interleaved": np.array([5, 7, 5, -1, 7, 5, 0]),
    "one group": np.full(7, 3),
    "distinct": np.array([9, 8, 7, 6, 5, 4, 3]),
}

# (dtype, Half_N, gene-ID case, Parallel) on a 7 x 7 population.
EXACT_TABLE = list(itertools.product([np.float64, np.int32, np.int64], [False, True, 2, 99], GROUPS, [False, True]))

# Any small shape, rate, pairing and gene groups.
ANY_CASE = dict(
    nind=st.integers(2, 9),
    lind=st.integers(1, 9),
    rate=st.sampled_from([0.0, 0.1, 0.5, 0.93, 1.0, float("nan")]),
    half_n=st.one_of(st.booleans(), st.integers(1, 12)),
    ids=st.one_of(st.none(), st.lists(st.integers(-2, 3), min_size=9, max_size=9)),
    parallel=st.booleans(),
    numpy_seed=st.integers(0, 2**32 - 1),
)


def call(fn, pop, rate, half_n, gene_id, parallel, numpy_seed):
    np.random.seed(numpy_seed)
    return fn(pop, rate, half_n, gene_id, parallel)


def check_exact(fn, pop, rate, half_n, gene_id, parallel, numpy_seed):
    """fn's result equals the model's, and the C generator is left where the model leaves it."""
    got = call(fn, pop, rate, half_n, gene_id, parallel, numpy_seed)
    after = [libc.rand() for _ in range(3)]
    conv = pop.astype(np.int32) if pop.dtype == np.int64 else pop
    want = expected(fn.__name__, conv, rate, half_n, gene_id, parallel, seed_of(numpy_seed))
    assert [libc.rand() for _ in range(3)] == after
    assert got.dtype == conv.dtype
    np.testing.assert_array_equal(got, want)


def check_list(fn, second_dtype, numpy_seed):
    """A list of matrices: the model crosses the row-index matrix, and every
    chromosome comes whole from the row it names, in its own element type."""
    a = population(6, 3, np.float64)
    b = population(6, 2, second_dtype) + 1000
    out = call(fn, [a, b], 0.5, False, None, False, numpy_seed)
    index = np.tile(np.arange(6, dtype=np.int32)[:, None], (1, 2))
    index = expected(fn.__name__, index, 0.5, False, None, False, seed_of(numpy_seed))
    np.testing.assert_array_equal(out[0], a[index[:, 0]])
    np.testing.assert_array_equal(out[1], b[index[:, 1]])
    assert out[1].dtype == second_dtype


def check_rate_boundary(fn, dtype, gene_id):
    """An event is rate > rand() * 2^-31, strictly: a rate equal to the pair's
    first draw gives none, the next double above it one (first child only)."""
    pop = np.array([[1], [2]], dtype)
    libc.srand(seed_of(4))
    at = libc.rand() * 2.0**-31
    for rate, swapped in ((np.nextafter(at, 0), False), (at, False), (np.nextafter(at, 1), True)):
        out = call(fn, pop, rate, True, gene_id, False, 4)
        assert out[0, 0] == (2 if swapped else 1), rate


def check_long_rows(fn, half_n, grouped):
    """Rows longer than a poll's worth of draws, crossed in pieces: the genes
    one by one, or three gene groups walked and then written."""
    lind = 40_000 if grouped else 70_000
    gene_id = np.arange(lind) % 3 if grouped else None
    for parallel in (False, True):
        check_exact(fn, population(3, lind, np.int32), 0.5, half_n, gene_id, parallel, 3)


def check_many_rows_global(fn, parallel):
    """Global rows drawn among more than 2^16 source rows (rand() mod Nind)."""
    for numpy_seed in range(3):
        check_exact(fn, population(2**17 + 3, 2, np.float64), 0.5, 4, None, parallel, numpy_seed)
        check_exact(fn, population(2**17 + 3, 2, np.int32), 0.5, 4, np.array([1, 1]), parallel, numpy_seed)

