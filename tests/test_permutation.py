"""cxmatch, cxorder and pertperm: crossover and mutation of permutation rows.

Exact results are checked against small Python models that draw from the C
library's own srand()/rand(); invariants (no repeated value, values from the
parents) are checked on random populations.
"""
import ctypes
import os

import numpy as np
import pytest
from hypothesis import given, settings
from hypothesis import strategies as st

from morvex.core.cxmatch import cxmatch
from morvex.core.cxorder import cxorder
from morvex.core.pertperm import pertperm

from models import Lie, crossover_model, glibc_only, libc, parents, run_python, seed_of, unaligned
from morvex.core import _polled

pytestmark = glibc_only

U = 2.0**-31


def srand(s):
    libc.srand(ctypes.c_uint(s % 2**32))


# ------------------------------------------------------------------ models --

def pmx(a, b, positions):
    """Both partially matched children of a and b, swap steps at `positions`."""
    c1, c2 = list(a), list(b)
    at1, at2 = {v: i for i, v in enumerate(c1)}, {v: i for i, v in enumerate(c2)}  # where each value sits
    for j in positions:
        x, y = c1[j], c2[j]
        if y in at1:
            c1[at1[y]] = x
            at1[x] = at1[y]
        else:
            del at1[x]
        c1[j] = y
        at1[y] = j
        if x in at2:
            c2[at2[x]] = y
            at2[y] = at2[x]
        else:
            del at2[y]
        c2[j] = x
        at2[x] = j
    return c1, c2


def ox(k, d, lo, hi):
    """The order-crossover child of keeping parent k and donor d."""
    L = len(k)
    child = [None] * L
    child[lo:hi + 1] = k[lo:hi + 1]
    kept = set(k[lo:hi + 1])
    rest = [v for v in d if v not in kept]
    free = list(range(lo)) + list(range(hi + 1, L))
    for pos, v in zip(free, rest):
        child[pos] = v
    return child


def model_pairwise(P, delta, parallel, first_only, make):
    """make(a, b) -> (child1, child2) drawing from libc; the pair loop."""
    return crossover_model(np.asarray(P, dtype=np.int32), bool(first_only), parallel, delta,
                           lambda a, b: make(list(a), list(b)), None)


def cxmatch_model(P, pc, delta, parallel=False, half=False, method=1, global_rows=None):
    P = np.asarray(P)
    n, L = P.shape
    if global_rows is not None:
        out = []
        srand(delta)
        for m in range(global_rows):
            if parallel:
                srand(delta + m)
            p1, p2 = parents(n)
            a, b = list(P[p1]), list(P[p2])
            if L == 1:
                out.append(b)
                continue
            if method == 1:
                lo, hi = sorted(parents(L))
                out.append(pmx(a, b, range(lo, hi + 1))[0])
            else:
                out.append(pmx(a, b, range(L))[0])
        return np.array(out, dtype=np.int32)

    def make(a, b):
        if method == 1:
            if not pc > libc.rand() * U:
                return a, b
            if L == 1:
                return b, a
            lo, hi = sorted(parents(L))
            return pmx(a, b, range(lo, hi + 1))
        if L == 1:
            return b, a
        return pmx(a, b, [j for j in range(L) if pc > libc.rand() * U])

    return model_pairwise(P, delta, parallel, half, make)


def cxorder_model(P, pc, delta, parallel=False, half=False, global_rows=None):
    P = np.asarray(P)
    n, L = P.shape
    if global_rows is not None:
        out = []
        srand(delta)
        if not parallel:
            libc.rand()
        for m in range(global_rows):
            if parallel:
                srand(delta + m)
            p1, p2 = parents(n)
            if L < 2:
                out.append(list(P[p1]))
                continue
            lo, hi = sorted(parents(L))
            out.append(ox(list(P[p1]), list(P[p2]), lo, hi))
        return np.array(out, dtype=np.int32)

    def make(a, b):
        if not pc > libc.rand() * U:
            return a, b
        if L == 1:
            return b, a
        lo, hi = sorted(parents(L))
        return ox(a, b, lo, hi), ox(b, a, lo, hi)

    return model_pairwise(P, delta, parallel, half, make)


def pertperm_model(P, lb, ub, pm, mutn, delta, parallel=False):
    out = np.array(P, dtype=np.int32)
    R = ub - lb + 1
    srand(delta)
    for i, row in enumerate(out):
        if parallel:
            srand(delta + i)
        if not pm > libc.rand() * U or R < 2:
            continue
        for _ in range(mutn):
            k = libc.rand() % len(row)
            v = int(row[k]) - lb
            w = (v + 1 + libc.rand() % (R - 1)) % R
            hits = np.flatnonzero(row == lb + w)
            if hits.size:
                t = hits[0]
                row[k], row[t] = row[t], row[k]
            else:
                row[k] = lb + w
    return out


def perm_population(rng, n, L, lb=0, extra=0):
    return np.array([rng.permutation(L + extra)[:L] + lb for _ in range(n)], dtype=np.int32)


def assert_no_repeats(C):
    for row in C:
        assert len(set(row.tolist())) == len(row)


# ------------------------------------------------------- exact vs model --

CASES = [
    dict(half=False), dict(half=True), dict(parallel=True), dict(half=True, parallel=True),
]


@pytest.mark.parametrize("method", [1, 2])
@pytest.mark.parametrize("kw", CASES)
@pytest.mark.parametrize("shape,extra", [((9, 7), 0), ((6, 5), 4), ((4, 1), 0)])
def test_cxmatch_pairwise_matches_model(method, kw, shape, extra):
    n, L = shape
    if L == 1 and not kw.get("half"):
        return  # returned unchanged; covered by the early-return test
    P = perm_population(np.random.default_rng(L + n), n, L, lb=3, extra=extra)
    np.random.seed(5)
    got = cxmatch(P, 0.6, kw.get("half", False), method, kw.get("parallel", False))
    want = cxmatch_model(P, 0.6, seed_of(5), kw.get("parallel", False), kw.get("half", False), method)
    np.testing.assert_array_equal(got, want)
    assert got.dtype == np.int32


@pytest.mark.parametrize("method", [1, 2])
@pytest.mark.parametrize("parallel", [False, True])
@pytest.mark.parametrize("L", [1, 6])
def test_cxmatch_global_matches_model(method, parallel, L):
    P = perm_population(np.random.default_rng(1), 5, L, extra=2)
    np.random.seed(8)
    got = cxmatch(P, None, 7, method, parallel)
    assert got.shape == (5, L)  # Half_N above Nind gives Nind rows
    np.testing.assert_array_equal(got, cxmatch_model(P, 0.7, seed_of(8), parallel, global_rows=5, method=method))


@pytest.mark.parametrize("kw", CASES)
@pytest.mark.parametrize("shape,extra", [((9, 7), 0), ((6, 5), 4), ((4, 1), 0)])
def test_cxorder_pairwise_matches_model(kw, shape, extra):
    n, L = shape
    if L == 1 and not kw.get("half"):
        return
    P = perm_population(np.random.default_rng(L * n), n, L, lb=-2, extra=extra)
    np.random.seed(11)
    got = cxorder(P, 0.6, kw.get("half", False), kw.get("parallel", False))
    want = cxorder_model(P, 0.6, seed_of(11), kw.get("parallel", False), kw.get("half", False))
    np.testing.assert_array_equal(got, want)


@pytest.mark.parametrize("parallel", [False, True])
@pytest.mark.parametrize("L", [1, 6])
def test_cxorder_global_matches_model(parallel, L):
    P = perm_population(np.random.default_rng(2), 5, L, extra=3)
    np.random.seed(9)
    got = cxorder(P, 0.7, 3, parallel)
    np.testing.assert_array_equal(got, cxorder_model(P, 0.7, seed_of(9), parallel, global_rows=3))


@pytest.mark.parametrize("parallel", [False, True])
@pytest.mark.parametrize("mutn,extra", [(1, 0), (3, 0), (4, 5), (50, 2)])
def test_pertperm_matches_model(parallel, mutn, extra):
    P = perm_population(np.random.default_rng(mutn), 8, 6, lb=10, extra=extra)
    F = np.array([[10.0] * 6, [15.0 + extra] * 6, [1.0] * 6])
    np.random.seed(4)
    got = pertperm("P", P, F, 0.7, mutn, parallel)
    want = pertperm_model(P, 10, 15 + extra, 0.7, min(mutn, 6), seed_of(4), parallel)
    np.testing.assert_array_equal(got, want)
    assert_no_repeats(got)


# Rows longer than a poll's worth of work: each crossing made in pieces.
LONG_ROWS = {
    # name: (Lind, the call, the model), both with Half_N h and Parallel
    "cxmatch-two-point": (25_000, lambda P, h, par: cxmatch(P, 0.9, h, 1, par),
                          lambda P, h, par: cxmatch_model(P, 0.9, seed_of(6), par, h is True, 1, rows_of(h))),
    "cxmatch-uniform": (25_000, lambda P, h, par: cxmatch(P, 0.9, h, 2, par),
                        lambda P, h, par: cxmatch_model(P, 0.9, seed_of(6), par, h is True, 2, rows_of(h))),
    "cxorder": (90_000, lambda P, h, par: cxorder(P, 0.9, h, par),
                lambda P, h, par: cxorder_model(P, 0.9, seed_of(6), par, h is True, rows_of(h))),
}


def rows_of(half_n):
    return None if isinstance(half_n, bool) else half_n


@pytest.mark.parametrize("name", list(LONG_ROWS))
@pytest.mark.parametrize("half_n", [False, True, 4])
def test_rows_longer_than_a_poll_match_the_model(name, half_n):
    lind, call, model = LONG_ROWS[name]
    # rows of different values: a value a crossing leaves in a map would show in the next one
    P = perm_population(np.random.default_rng(7), 9, lind, lb=-9, extra=lind)
    for parallel in (False, True):
        np.random.seed(6)
        np.testing.assert_array_equal(call(P, half_n, parallel), model(P, half_n, parallel))


@pytest.mark.parametrize("fn", [cxmatch, cxorder])
def test_a_row_longer_than_a_poll_is_checked_to_its_end(fn):
    # the second row is checked once the first row's values are cleared, in pieces
    P = np.array([np.arange(600_000), np.arange(600_000)[::-1]], dtype=np.int32)
    np.testing.assert_array_equal(fn(P, 0.0), P)
    P[1, -1] = P[1, 0]  # a repeat in the row's last piece
    with pytest.raises(RuntimeError, match="Chromosome error"):
        fn(P, 0.0)


# ------------------------------------- a handler rewrites the population --

# The caller's own rows rewritten by a signal handler, which runs at the
# call's polls: at its k-th run (k = 2, 3, 5, 8, one call each) every gene
# becomes 10**9.  A call returns rows that permute the values it was handed
# (its rows were copied before the rewrite) or refuses them as it refuses
# rows that repeat a value, and the process then crosses a fresh population
# as before.  One child process per case, so that a crash fails the case.
REWRITE_SCRIPT = r"""
import signal, sys
import numpy as np
from morvex.core.cxmatch import cxmatch
from morvex.core.cxorder import cxorder
from morvex.core.pertperm import pertperm

F = np.array([[0.0] * 10, [9.0] * 10, [1.0] * 10])
CASES = {
    "cxmatch": (lambda P: P, lambda P: cxmatch(P, 1.0)),
    "cxmatch uniform, first children": (lambda P: P, lambda P: cxmatch(P, 1.0, True, 2)),
    "cxorder": (lambda P: P, lambda P: cxorder(P, 1.0)),
    "cxorder global": (lambda P: P, lambda P: cxorder(P, 1.0, 150000)),
    "pertperm, ndarray subclass": (lambda P: P.view(type("Sub", (np.ndarray,), {})),
                                   lambda P: pertperm("P", P, F, 1.0, 3)),
}
layout, call = CASES[sys.argv[1]]


def population():
    return layout(np.tile(np.arange(10, dtype=np.int32), (200000, 1)))


def assert_permutations(out):
    assert out.dtype == np.int32 and out.shape[1] == 10
    assert (np.sort(out, axis=1) == np.arange(10)).all()


for k in (2, 3, 5, 8):
    P, runs = population(), [0]

    def rewrite(signum, frame):
        runs[0] += 1
        if runs[0] == k:
            P[:] = 10**9

    signal.signal(signal.SIGALRM, rewrite)
    signal.setitimer(signal.ITIMER_REAL, 0.0005, 0.0005)
    try:
        assert_permutations(call(P))
        print(k, "crossed", flush=True)
    except RuntimeError as e:
        assert "Chromosome error" in str(e), e
        print(k, "refused", flush=True)
    finally:
        signal.setitimer(signal.ITIMER_REAL, 0, 0)
assert_permutations(call(population()))
print("passed", flush=True)
"""


@pytest.mark.parametrize("case", ["cxmatch", "cxmatch uniform, first children", "cxorder", "cxorder global",
                                  "pertperm, ndarray subclass"])
def test_population_rewritten_by_a_signal_handler_mid_call(case):
    r = run_python("-c", REWRITE_SCRIPT, case)
    assert r.returncode == 0 and r.stdout.endswith("passed\n"), (
        f"exit {r.returncode}\n{r.stdout[-1000:]}\n{r.stderr[-3000:]}")


# numpy's min and max of an ndarray subclass are its own methods: numpy's path
Subclass = type("Subclass", (np.ndarray,), {})


def _long(dtype, last, step=1):
    """Two long rows, the last value set to `last`: its extremes taken in
    pieces (a strided view with step 2)."""
    n = 2**20 + 8
    P = np.tile(np.arange(n * step, dtype=dtype), (2, 1))[:, ::step]
    P[1, -1] = last
    return P


EXTREMES = {
    "int8": lambda: np.array([[-3, 1, 0], [0, -3, 1]], np.int8),
    "uint16": lambda: np.array([[7, 5, 6], [6, 7, 5]], np.uint16),
    "bool": lambda: np.array([[True, False], [False, True]]),
    "float32": lambda: np.array([[0.5, 1.5, 2.75], [2.5, 0.25, 1.5]], np.float32),
    "beyond-int32": lambda: np.array([[0, 1, 2**40], [1, 0, 2]], np.int64),
    "beyond-int64": lambda: np.array([[0, 1, 2**63], [1, 0, 2]], np.uint64),
    "nan": lambda: np.array([[0.0, 1.0, 2.0], [1.0, np.nan, 2.0]]),
    "inf": lambda: np.array([[0.0, 1.0, np.inf], [1.0, 0.0, 2.0]]),
    "-inf": lambda: np.array([[0.0, 1.0, -np.inf], [1.0, 0.0, 2.0]]),
    "reversed": lambda: perm_population(np.random.default_rng(1), 4, 5, lb=-2)[::-1, ::-1],
    "fortran": lambda: np.asfortranarray(perm_population(np.random.default_rng(2), 4, 5, lb=3)),
    "broadcast": lambda: np.broadcast_to(np.array([4, 2, 3], np.int16), (3, 3)),
    "unaligned": lambda: unaligned(perm_population(np.random.default_rng(3), 4, 5).astype(np.int64)),
    # converted to int32 from their own element type in one pass: truncated
    # toward zero, bools as 0 and 1, as numpy's astype
    "reversed-float64": lambda: np.array([[-1.5, 0.5, 1.9, 2.2], [2.7, 1.2, -1.1, 0.9]])[:, ::-1],
    "fortran-bool": lambda: np.asfortranarray([[True, False], [False, True], [True, False]]),
    "strided-uint64": lambda: np.array([[5, 6, 7, 8, 9, 10], [10, 9, 8, 7, 6, 5]], np.uint64)[:, ::2],
    "long-nan": lambda: _long(np.float64, np.nan),
    "long-strided-beyond-int32": lambda: _long(np.int64, 2**40, 2),
    "long-strided-below-all": lambda: _long(np.float32, -7.5, 2),
}


def _crossed(fn, P):
    """fn(P, 0.9) from a fixed seed, or its exception's type and message."""
    np.random.seed(3)
    try:
        return fn(P, 0.9).tolist()
    except Exception as e:  # noqa: BLE001
        return type(e), str(e)


@pytest.mark.parametrize("fn", [cxmatch, cxorder])
@pytest.mark.parametrize("case", list(EXTREMES))
def test_the_extremes_read_in_place_are_numpys(fn, case):
    """The value range of a plain array comes from one pass over it in place;
    the result or the error is that of numpy's min and max."""
    P = EXTREMES[case]()
    assert _crossed(fn, P) == _crossed(fn, P.view(Subclass))


@settings(max_examples=200, deadline=None)
@given(dtype=st.sampled_from([np.int8, np.int16, np.int32, np.int64, np.uint32, np.uint64, np.float32, np.float64]),
       n=st.integers(2, 70), offset=st.sampled_from([0, -50, 100, 2**31 - 60, 2**40]), seed=st.integers(0, 2**16),
       nan_at=st.none() | st.integers(0, 139))
def test_the_extremes_of_contiguous_rows_are_numpys(dtype, n, offset, seed, nan_at):
    """Contiguous rows of every length around the vector widths (16 and 32
    bytes, two vectors a step, then the rest one by one): the range, the
    crossing and the error are those of numpy's min and max."""
    info = np.iinfo(dtype) if np.issubdtype(dtype, np.integer) else None
    if info is not None and not (info.min <= offset - 1 and offset + n <= info.max):
        offset = 0 if info.min == 0 else -1
    rng = np.random.default_rng(seed)
    P = (np.array([rng.permutation(n), rng.permutation(n)]) + offset).astype(dtype)
    if nan_at is not None and info is None:
        P.flat[nan_at % P.size] = np.nan

    assert _crossed(cxorder, P) == _crossed(cxorder, P.view(Subclass))


@pytest.mark.parametrize("spread", [1, 1000])
@pytest.mark.parametrize("parallel", [False, True])
def test_pertperm_rows_longer_than_a_poll_block_match_model(parallel, spread):
    # genes placed in pieces between polls, then the changes, then the genes
    # taken out of the map of positions in pieces; the second row, of other
    # values, finds the map clean again (spread 1000: values too far apart
    # for a table)
    L = _polled.STEPS_PER_POLL + 5
    rng = np.random.default_rng(8)
    P = np.array([rng.permutation(L), rng.permutation(L) + L], dtype=np.int32) * spread
    ub = spread * (2 * L - 1.0)
    np.random.seed(4)
    got = pertperm("P", P, np.array([[0.0], [ub], [1.0]]), 1.0, 40, parallel)
    np.testing.assert_array_equal(got, pertperm_model(P, 0, int(ub), 1.0, 40, seed_of(4), parallel))


# ------------------------------------------------------ worked examples --

def test_pmx_and_ox_worked_examples():
    assert pmx([1, 2, 3], [2, 3, 1], [0, 1]) == ([2, 3, 1], [3, 1, 2])
    assert pmx([1, 2, 3], [2, 3, 1], [0, 1, 2]) == ([1, 3, 2], [3, 2, 1])
    assert pmx([1, 2, 3], [4, 5, 6], [0, 1]) == ([4, 5, 3], [1, 2, 6])
    assert ox([1, 2, 3, 4, 5], [5, 4, 3, 2, 1], 1, 2) == [5, 2, 3, 4, 1]
    assert ox([5, 4, 3, 2, 1], [1, 2, 3, 4, 5], 1, 2) == [1, 4, 3, 2, 5]
    assert ox([1, 2, 3, 4, 5], [2, 4, 6, 8, 9], 2, 3) == [2, 6, 3, 4, 8]
    assert ox([2, 4, 6, 8, 9], [1, 2, 3, 4, 5], 2, 3) == [1, 2, 6, 8, 3]


def _crossing_with_segment(fn, P, segment, **kw):
    """Some seed whose single pair crosses over `segment`; the result then."""
    L = P.shape[1]
    for s in range(400):
        delta = seed_of(s)
        srand(delta)
        if not 1.0 > libc.rand() * U:
            continue
        if tuple(sorted(parents(L))) == segment:
            np.random.seed(s)
            return fn(P, 1.0, **kw)
    pytest.fail("no seed draws that segment")


@pytest.mark.parametrize("fn,a,b,segment,children", [
    (cxmatch, [1, 2, 3], [2, 3, 1], (0, 1), ([2, 3, 1], [3, 1, 2])),
    (cxmatch, [1, 2, 3], [2, 3, 1], (0, 2), ([1, 3, 2], [3, 2, 1])),
    (cxmatch, [1, 2, 3], [4, 5, 6], (0, 1), ([4, 5, 3], [1, 2, 6])),
    (cxorder, [1, 2, 3, 4, 5], [5, 4, 3, 2, 1], (1, 2), ([5, 2, 3, 4, 1], [1, 4, 3, 2, 5])),
    (cxorder, [1, 2, 3, 4, 5], [2, 4, 6, 8, 9], (2, 3), ([2, 6, 3, 4, 8], [1, 2, 6, 8, 3])),
    (cxorder, [1, 2, 3], [4, 5, 6], (0, 1), ([1, 2, 4], [4, 5, 1])),
])
def test_worked_examples_through_the_modules(fn, a, b, segment, children):
    got = _crossing_with_segment(fn, np.array([a, b]), segment)
    np.testing.assert_array_equal(got, np.array(children))


# ----------------------------------------------------------- invariants --

@settings(max_examples=60, deadline=None)
@given(st.integers(2, 9), st.integers(2, 8), st.integers(0, 4), st.integers(-5, 5), st.integers(0, 2**31),
       st.sampled_from([False, True, 3]), st.sampled_from([1, 2]))
def test_children_free_of_repeats_with_values_from_parents(n, L, extra, lb, seed, half, method):
    P = perm_population(np.random.default_rng(seed), n, L, lb=lb, extra=extra)
    for C, pairs in ((cxmatch(P, 0.9, half, method), True), (cxorder(P, 0.9, half), True)):
        assert_no_repeats(C)
        if half is False:
            h = n // 2
            for k in range(h):
                parents = set(P[k].tolist()) | set(P[k + h].tolist())
                assert set(C[k].tolist()) <= parents and set(C[k + h].tolist()) <= parents


def test_half_rows_are_the_first_rows_of_the_full_result():
    P = perm_population(np.random.default_rng(3), 9, 8)
    for fn, args in ((cxmatch, (1,)), (cxmatch, (2,)), (cxorder, ())):
        np.random.seed(2)
        full = fn(P, 0.8, False, *args)
        np.random.seed(2)
        half = fn(P, 0.8, True, *args)
        np.testing.assert_array_equal(half, full[:4])
        np.testing.assert_array_equal(full[8], P[8])  # odd last row passes


def test_parallel_rows_depend_only_on_their_index():
    P = perm_population(np.random.default_rng(4), 10, 6)
    np.random.seed(3)
    a = cxmatch(P, 0.8, False, 1, True)
    np.random.seed(3)
    b = cxmatch(P[[0, 1, 2, 5, 6, 7]], 0.8, False, 1, True)
    np.testing.assert_array_equal(a[[0, 1, 2]], b[[0, 1, 2]])
    np.random.seed(3)
    full = pertperm("P", P, np.array([[0.0], [5.0], [1.0]]), 1, 2, True)
    np.random.seed(3)
    part = pertperm("P", P[:4], np.array([[0.0], [5.0], [1.0]]), 1, 2, True)
    np.testing.assert_array_equal(full[:4], part)


def test_rates_zero_one_and_nan():
    P = perm_population(np.random.default_rng(5), 6, 5)
    for fn, args in ((cxmatch, (False, 1)), (cxmatch, (False, 2)), (cxorder, (False,))):
        np.testing.assert_array_equal(fn(P, 0, *args), P)
    np.testing.assert_array_equal(cxorder(P, float("nan")), P)  # NaN never crosses
    np.random.seed(1)
    nan = cxmatch(P, float("nan"))
    np.random.seed(1)
    np.testing.assert_array_equal(nan, cxmatch(P, 0.7))  # NaN means 0.7 in cxmatch
    np.random.seed(1)
    np.testing.assert_array_equal(cxmatch(P, None), nan)


def test_one_gene_cases():
    P = np.array([[1], [2], [3], [4]], dtype=np.int32)
    np.testing.assert_array_equal(cxmatch(P, 1, True), [[3], [4]])
    np.testing.assert_array_equal(cxmatch(P, 0, True), [[1], [2]])
    np.testing.assert_array_equal(cxmatch(P, 0, True, 2), [[3], [4]])
    np.testing.assert_array_equal(cxorder(P, 1, True), [[3], [4]])
    for s in range(5):
        np.random.seed(s)
        g = cxmatch(P, 0.7, 4)
        np.random.seed(s)
        o = cxorder(P, 0.7, 4)
        d = seed_of(s)
        srand(d)
        p2 = [parents(4)[1] for _ in range(4)]
        srand(d)
        libc.rand()
        p1 = [parents(4)[0] for _ in range(4)]
        np.testing.assert_array_equal(g.ravel(), P.ravel()[p2])  # cxmatch: the second parent
        np.testing.assert_array_equal(o.ravel(), P.ravel()[p1])  # cxorder: the first parent


@pytest.mark.parametrize("fn", [cxmatch, cxorder])
def test_early_return_is_the_converted_input_without_a_draw(fn):
    one = np.array([[3, 1, 2]], dtype=np.int32)
    state = np.random.get_state()
    assert fn(one, 5) is one  # XOVR is not examined
    col = np.array([[1], [2], [3]], dtype=np.int32)
    assert fn(col, 5, False) is col
    f = fn(np.array([[1.9, 2.2, 3.0]]), 5)
    assert f.dtype == np.int32 and f.tolist() == [[1, 2, 3]]
    assert np.all(np.random.get_state()[1] == state[1])


def test_pertperm_behaviour():
    P = perm_population(np.random.default_rng(6), 50, 5)
    F = np.array([[0.0] * 5, [4.0] * 5, [1.0] * 5])
    np.testing.assert_array_equal(pertperm("P", P, F, 0), P)
    out = pertperm("P", P, F, 1, 3)
    assert out is not P and not np.array_equal(out, P)
    assert all(sorted(r) == [0, 1, 2, 3, 4] for r in out.tolist())  # whole range: exchanges only
    np.testing.assert_array_equal(pertperm("P", P, F, float("nan")), P)
    np.random.seed(0)
    a = pertperm("P", P, F, True)
    np.random.seed(0)
    np.testing.assert_array_equal(a, pertperm("P", P, F, 1.0))
    np.random.seed(0)
    b = pertperm("P", P, F, None, 10)
    np.random.seed(0)
    np.testing.assert_array_equal(b, pertperm("P", P, F, np.float64(0.2), 5))
    # floats in FieldDR truncate: 0.9 and 9.7 give 0..9
    Q = np.array([[0, 9, 5]], dtype=np.int32)
    out = pertperm("P", Q, np.array([[0.9], [9.7], [1.0]]), 1, 3)
    assert out.min() >= 0 and out.max() <= 9
    assert_no_repeats(out)


def test_pertperm_worked_example():
    # Lb 0, Ub 4: position 0 with r mod 4 = 1 turns (2, 0, 3) into (4, 0, 3);
    # position 2 with the same offset gives (2, 3, 0).
    for want_k, want in ((0, [4, 0, 3]), (2, [2, 3, 0])):
        for s in range(500):
            srand(seed_of(s))
            libc.rand()
            k = libc.rand() % 3
            r = libc.rand()
            if k == want_k and r % 4 == 1:
                np.random.seed(s)
                got = pertperm("P", np.array([[2, 0, 3]]), np.array([[0], [4], [1]]), 1, 1)
                assert got.tolist() == [want]
                break
        else:
            pytest.fail("no seed")


# ----------------------------------------------------------- messages --

def _err(name, text):
    return f"error in {name}: {text}"


PAR = "Parallel must be None, True or False. (传入参数Parallel必须是None,True或者False。)"
CHROM = "Chromosome error. (染色体不满足排列编码规则。)"
HALF = "Half_N error. (传入参数Half_N有误，详见API文档。)"
XOVR = "XOVR must be in [0,1]. (交叉概率XOVR必须在[0, 1]之间。)"
METHOD = "Method must be 1 or 2. (传入参数Method必须是1或者2。)"
GOOD = np.array([[1, 2, 3], [3, 1, 2]], dtype=np.int32)
DUP = np.array([[1, 1, 3], [3, 1, 2]], dtype=np.int32)


@pytest.mark.parametrize("args,msg", [
    ((GOOD, 0.5, False, 1, 1), PAR),
    ((GOOD, 0.5, False, 3, np.bool_(True)), PAR),  # Parallel before Method
    ((GOOD, 0.5, False, 0), METHOD),
    ((GOOD, 0.5, False, "1"), METHOD),
    ((DUP, 0.5, 0), CHROM),  # chromosome before Half_N
    ((DUP[:1], 0.5), CHROM),  # also for a one-row population
    ((GOOD, 0.5, 0), HALF), ((GOOD, 0.5, -1), HALF), ((GOOD, 0.5, 2.0), HALF), ((GOOD, 0.5, np.int64(2)), HALF),
    ((GOOD, -0.1), XOVR), ((GOOD, 1.5), XOVR),
])
def test_cxmatch_messages(args, msg):
    with pytest.raises(RuntimeError) as e:
        cxmatch(*args)
    assert str(e.value) == _err("cxmatch", msg)


@pytest.mark.parametrize("args,msg", [
    ((GOOD, 0.5, False, 1), PAR),
    ((DUP, 0.5, 0), CHROM),
    ((GOOD, 0.5, 0), HALF), ((GOOD, 0.5, 1.0), HALF),
    ((GOOD, -0.1), XOVR), ((GOOD, 1.5, 2), XOVR),
])
def test_cxorder_messages(args, msg):
    with pytest.raises(RuntimeError) as e:
        cxorder(*args)
    assert str(e.value) == _err("cxorder", msg)


F5 = np.array([[0.0] * 3, [4.0] * 3, [1.0] * 3])


@pytest.mark.parametrize("args,msg", [
    (("p", GOOD, F5), "Encoding must be P. (必须为排列编码。)"),
    (("RI", GOOD, F5, 0.5, 1, 1), "Encoding must be P. (必须为排列编码。)"),
    (("P", GOOD, F5, 0.5, 1, 1), "Parallel must be None, True or False. (传入参数Parallel必须是None, True或者False。)"),
    (("P", GOOD, F5, 0.5, None), "MutN must be an integer bigger than 0. (传入参数MutN必须是正整数。)"),
    (("P", GOOD, F5, 0.5, 0), "MutN must be an integer bigger than 0. (传入参数MutN必须是正整数。)"),
    (("P", GOOD, F5, 0.5, 2.0), "MutN must be an integer bigger than 0. (传入参数MutN必须是正整数。)"),
    (("P", GOOD, F5, 0.5, np.int64(1)), "MutN must be an integer bigger than 0. (传入参数MutN必须是正整数。)"),
    (("P", GOOD, np.array([[0], [1], [1]]), 0.5),
     "Lind must be or smaller than Ub - Lb + 1 for permutation, see the help. (编码长度Lind必须小于Ub - Lb + 1，详见help。)"),
    (("P", DUP, F5, "x"), CHROM),
    (("P", GOOD, F5, np.float32(0.5)), "The type of Pm must be int or float. (变异概率Pm必须是float或int类型。)"),
    (("P", GOOD, F5, "0.5"), "The type of Pm must be int or float. (变异概率Pm必须是float或int类型。)"),
    (("P", GOOD, F5, 1.5), "Pm must be in [0, 1]. (变异概率Pm必须在[0, 1]之间。)"),
])
def test_pertperm_messages(args, msg):
    with pytest.raises(RuntimeError) as e:
        pertperm(*args)
    assert str(e.value) == _err("pertperm", msg)


# ------------------------------------------------------- mended cases --

@pytest.mark.parametrize("fn,args", [
    (cxmatch, ()), (cxorder, ()),
    (pertperm, None),
])
@pytest.mark.parametrize("bad", [np.arange(4), np.zeros((2, 2, 2), dtype=np.int32)])
def test_not_two_dimensional_refused(fn, args, bad):
    with pytest.raises(ValueError):
        if args is None:
            fn("P", bad, F5)
        else:
            fn(bad)


def test_extreme_int32_genes_cross_correctly():
    lo, hi = -2**31, 2**31 - 1
    P = np.array([[lo, 0, hi, 5], [hi, 5, lo, 0], [0, lo, 5, hi], [5, hi, 0, lo]], dtype=np.int64)
    for fn, extra in ((cxmatch, (1,)), (cxmatch, (2,)), (cxorder, ())):
        np.random.seed(1)
        out = fn(P, 1.0, False, *extra)
        assert_no_repeats(out)
        assert all(sorted(r) == sorted(P[0].tolist()) for r in out.tolist())
    np.random.seed(1)
    want = cxmatch_model(P.astype(np.int32), 1.0, seed_of(1), method=2)
    np.random.seed(1)
    np.testing.assert_array_equal(cxmatch(P, 1.0, False, 2), want)
    F = np.array([[lo] * 4, [hi] * 4, [1] * 4], dtype=np.float64)
    out = pertperm("P", P, F, 1, 4)
    assert_no_repeats(out)


@pytest.mark.parametrize("bad", [
    np.array([[0, 1, 9]]), np.array([[0, 1, -1]]), np.array([[0.0, 1.0, np.nan]]),
    np.array([[0.0, 1.0, np.inf]]), np.array([[0, 1, 2**32 + 2]], dtype=np.int64),
])
def test_pertperm_gene_outside_fielddr_refused_before_the_draw(bad):
    state = np.random.get_state()[1].copy()
    with pytest.raises(RuntimeError, match="Chromosome error"):
        pertperm("P", bad, F5)
    assert np.array_equal(np.random.get_state()[1], state)


def test_pertperm_truncates_genes_toward_zero_when_judging_the_range():
    out = pertperm("P", np.array([[-0.5, 1.0, 4.9]]), F5, 1)
    assert out.dtype == np.int32 and set(out[0].tolist()) <= {0, 1, 2, 3, 4}


@pytest.mark.parametrize("mutn,same_as", [(Lie(10, 1), 3), (Lie(2, 9), 2)])
def test_pertperm_counts_the_changes_by_mutns_own_value(mutn, same_as):
    P = perm_population(np.random.default_rng(3), 6, 3)
    np.random.seed(5)
    want = pertperm("P", P, F5, 1.0, same_as)
    np.random.seed(5)
    np.testing.assert_array_equal(pertperm("P", P, F5, 1.0, mutn), want)


def test_pertperm_single_value_range():
    P = np.array([[7], [7]], dtype=np.int32)
    np.random.seed(0)
    out = pertperm("P", P, np.array([[7.0], [7.0], [1.0]]), 1)
    np.testing.assert_array_equal(out, P)
    after = libc.rand()  # the C generator continues after one draw per row
    srand(seed_of(0))
    libc.rand(), libc.rand()
    assert after == libc.rand()


def test_caller_arrays_unchanged():
    P = perm_population(np.random.default_rng(9), 6, 5)
    keep = P.copy()
    F = np.array([[0.0] * 5, [4.0] * 5, [1.0] * 5])
    Fkeep = F.copy()
    cxmatch(P, 1.0), cxmatch(P, 1.0, True, 2), cxorder(P, 1.0), cxorder(P, 1.0, 3), pertperm("P", P, F, 1, 3)
    np.testing.assert_array_equal(P, keep)
    np.testing.assert_array_equal(F, Fkeep)


def test_wide_value_range_uses_little_memory():
    P = np.array([[0, 2**31 - 1, -2**31 + 7], [-2**31 + 7, 0, 2**31 - 1]] * 2, dtype=np.int32)
    out = cxmatch(P, 1.0, False, 2)
    assert_no_repeats(out)
    out = cxorder(P, 1.0)
    assert_no_repeats(out)


# ------------------------------------------- every element type, one child --

# A property over every element type a caller may hand in: genes near the
# last integers that float16, float32 and float64 hold exactly, object arrays
# of str, int and big int, ints whose comparisons lie (models.Lie), bools and
# the integer types.  Each call returns rows that permute values of their
# parents, or refuses with the operator's error; never both a refusal of a
# population that is one of permutations (where numpy's min and max tell the
# truth) nor a result from one that is not.  The examples run in one child
# process, each printed before its call, so that a crash fails this test
# and names its case.
ELEMENT_TYPES_SCRIPT = r"""
import sys
import numpy as np
from hypothesis import HealthCheck, given, settings, strategies as st
from models import Lie
from morvex.core.cxmatch import cxmatch
from morvex.core.cxorder import cxorder
from morvex.core.pertperm import pertperm

INT32 = (-2**31, 2**31 - 1)
# element type: the values its genes are drawn around
BASES = {
    "float16": [0, 2048, -2048], "float32": [2**24, -2**24, 2**31], "float64": [2**53, -2**53, 2**31 - 2],
    "bool": [0], "int8": [125, -126], "uint8": [0, 253], "int32": [2**31 - 4, -2**31 + 2, 0],
    "int64": [2**31 - 3, -2**31 - 1, 2**33], "uint64": [0, 2**31 - 3, 2**63], "int": [0, 2**31 - 3, 2**40, 2**70],
    "str": [0], "Lie": [0, 10**6, -10**6],
}
# the decimals whose order as text differs from their order as numbers
WORDS = [1, 5, 9, 10, 40, 99, 100, 10**7, 123456789, 2**31 + 1]
HONEST = set(BASES) - {"str", "Lie"}  # numpy's min and max of them are the true extremes


def build(kind, rows, fakes):
    if kind == "str":
        return np.array([[str(v) for v in r] for r in rows], dtype=object)
    if kind == "int":
        return np.array(rows, dtype=object)
    if kind == "Lie":
        return np.array([[Lie(v, f) for v, f in zip(r, fr)] for r, fr in zip(rows, fakes)], dtype=object)
    if kind == "bool" or kind.startswith(("int", "uint")):
        info = np.iinfo(np.int8 if kind == "bool" else kind)
        lo, hi = (0, 1) if kind == "bool" else (int(info.min), int(info.max))
        rows = [[min(max(v, lo), hi) for v in r] for r in rows]
    return np.array(rows, dtype=kind)


@st.composite
def cases(draw):
    op = draw(st.sampled_from(["cxmatch", "cxorder", "pertperm"]))
    kind = draw(st.sampled_from(sorted(BASES)))
    L, N = draw(st.integers(1, 5)), draw(st.integers(1, 4))
    if kind == "str":
        pool = draw(st.lists(st.sampled_from(WORDS), min_size=L, max_size=L, unique=True))
    else:
        base = draw(st.sampled_from(BASES[kind]))
        pool = [base + d for d in draw(st.lists(st.integers(-4, 4), min_size=L, max_size=L, unique=True))]
    rows = [list(draw(st.permutations(pool))) for _ in range(N)]
    if draw(st.booleans()):  # one gene replaced: a repeat, or a value from elsewhere
        rows[draw(st.integers(0, N - 1))][draw(st.integers(0, L - 1))] = draw(st.sampled_from(pool + [pool[0] - 10**6]))
    fakes = [[draw(st.integers(-5, 5)) for _ in r] for r in rows]
    extra = dict(half=draw(st.sampled_from([False, True, 3])), method=draw(st.sampled_from([1, 2])),
                 mutn=draw(st.integers(1, 3)), lb=min(pool) + draw(st.integers(-2, 1)),
                 ub=max(pool) + draw(st.integers(-1, 2)))
    return op, kind, rows, fakes, extra


def call(op, P, e):
    if op == "pertperm":
        exact = all(abs(b) <= 2**53 for b in (e["lb"], e["ub"]))
        return pertperm("P", P, np.array([[e["lb"]], [e["ub"]], [1]], dtype=np.float64 if exact else object), 1.0,
                        e["mutn"])
    if op == "cxmatch":
        return cxmatch(P, 1.0, e["half"], e["method"])
    return cxorder(P, 1.0, e["half"])


@settings(max_examples=int(sys.argv[1]), database=None, deadline=None,
          suppress_health_check=list(HealthCheck))
@given(cases())
def every_element_type(case):
    op, kind, rows, fakes, e = case
    print(case, flush=True)
    with np.errstate(over="ignore"):
        P = build(kind, rows, fakes)
    truth = [[int(x) if np.isfinite(float(x)) else None for x in r] for r in P.tolist()]  # float16 may overflow
    lb, ub = (e["lb"], e["ub"]) if op == "pertperm" else INT32
    valid = (all(len(set(r)) == len(r) and all(v is not None and lb <= v <= ub for v in r) for r in truth) and
             (op != "pertperm" or (INT32[0] <= lb and ub <= INT32[1] and len(truth[0]) <= ub - lb + 1)))
    try:
        out = call(op, P, e)
    except (RuntimeError, OverflowError, TypeError) as err:
        assert not (valid and kind in HONEST), f"a population of permutations refused: {err!r}"
        if isinstance(err, RuntimeError):
            assert str(err).startswith(f"error in {op}: "), err
        if isinstance(err, TypeError):  # pertperm compares text genes with int bounds
            assert (op, kind) == ("pertperm", "str"), err
        return
    assert valid, f"{op} returned {out.tolist()} for {truth}"
    assert out.dtype == np.int32 and out.ndim == 2 and out.shape[1] == len(truth[0])
    # pertperm draws values of Lb..Ub; a crossover takes its parents'
    values = set(range(lb, ub + 1)) if op == "pertperm" else {v for r in truth for v in r}
    for r in out.tolist():
        assert len(set(r)) == len(r) and set(r) <= values, (r, truth)
        if op != "pertperm" and all(set(t) == values for t in truth):
            assert set(r) == values, (r, truth)


every_element_type()
print("passed", flush=True)
"""


def test_every_element_type_permutes_or_refuses_and_never_crashes():
    r = run_python("-c", ELEMENT_TYPES_SCRIPT, "600", path=[os.path.dirname(__file__)])
    assert r.returncode == 0 and r.stdout.endswith("passed\n"), (
        f"exit {r.returncode}; last cases:\n{r.stdout[-1500:]}\n{r.stderr[-3000:]}")
