"""pertshift, pertreverse, pertexch: rows against models drawing from the C
generator (random repair in write order on "RI"); outcomes fixed whatever the
draws; invariants; the short-row return; argument forms, messages and their
order; the mended faults; one seed draw; untouched arguments."""
import math

import numpy as np
import pytest
from hypothesis import given, settings
from hypothesis import strategies as st

from _realmut_model import SEED, seeds  # noqa: F401
from _realmut_model import columns, finish, ri_result
from models import glibc_only, libc, one_seed_each, seeded, uniform
from morvex.core import _polled
from morvex.core.pertexch import pertexch
from morvex.core.pertreverse import pertreverse
from morvex.core.pertshift import pertshift

# Continuous, discrete, continuous with lb = ub, discrete, continuous.
FIELD = np.array([[0.0, -3.0, 2.0, 0.0, -1.0],
                  [10.0, 3.0, 2.0, 9.0, 1.0],
                  [0.0, 1.0, 0.0, 1.0, 0.0]])


def ri_population(nind, seed=0):
    rng = np.random.default_rng(seed)
    X = rng.uniform(-5.0, 12.0, size=(nind, FIELD.shape[1]))
    X[0, 0] = np.nan
    return X


def perm_population(nind, lind, seed=0):
    rng = np.random.default_rng(seed)
    return np.array([rng.permutation(lind) for _ in range(nind)], dtype=np.int32).reshape(nind, lind)


def same(a, b):
    assert a.dtype == b.dtype and a.shape == b.shape
    np.testing.assert_array_equal(a, b)


# ------------------------------------------------------------------ models --

def two_distinct(k):
    a = libc.rand() % k
    return a, (a + 1 + libc.rand() % (k - 1)) % k


def drawn_length(N, q, lo, hi):
    return min(max(math.ceil((N - math.sqrt(q)) * 0.5), lo), hi)


class Row:
    """One result row; put_all(values, order) writes the columns of `order`,
    in that order, from values[j] (put(j, x) one column), through random
    repair when the row belongs to an "RI" population: one draw per repaired
    gene, in the order of the writes."""

    def __init__(self, lind, cols):
        self.v = np.zeros(lind, np.float64 if cols else np.int64)
        self.cols = cols

    def put(self, j, x):
        self.write(np.array([j]), np.array([x]))

    def put_all(self, values, order):
        order = np.asarray(order, dtype=np.intp)
        self.write(order, np.asarray(values)[order])

    def write(self, order, x):
        if self.cols is None:
            self.v[order] = x
            return
        lbs, ubs, vts, rng = (c[order] for c in self.cols)
        guarded = rng <= 1e-15
        redrawn = ~guarded & ((x > ubs) | (x < lbs))
        v = np.where(guarded, lbs, x)
        v[redrawn] = lbs[redrawn] + rng[redrawn] * np.array([uniform() for _ in range(np.count_nonzero(redrawn))])
        v[vts == 1] = [finish(e, 1) for e in v[vts == 1]]
        self.v[order] = v


def shift_row(row, old, L, max_len, fixed, pr):
    N = 2.0 * L + 1
    n = max_len if fixed else drawn_length(N, ((-uniform()) * (max_len * (2 * L + 1 - max_len))) * 4 + N * N,
                                           0, max_len)
    s, t = two_distinct(L - n + 1)
    rest, seg = np.concatenate([old[:s], old[s + n:]]), old[s:s + n]
    row.put_all(np.concatenate([rest[:t], seg]), np.arange(t))
    if pr > uniform():
        seg = seg[::-1]
    row.put_all(np.concatenate([rest[:t], seg, rest[t:]]), np.arange(t, L))


def reverse_row(row, old, L, max_len, fixed, _):
    N = 2.0 * L + 1
    n = max_len if fixed else drawn_length(N, ((uniform() * ((2 * L - max_len) * (max_len - 1))) + 2 * L) * -4
                                           + N * N, 1, max_len)
    s = libc.rand() % (L + 1 - n)
    new = np.concatenate([old[:s], old[s:s + n][::-1], old[s + n:]])
    row.put_all(new, np.r_[s:s + n, 0:s, s + n:L])


def model(op, X, F, pm, length=None, pr=0.0, delta=SEED, parallel=False):
    """op: "shift", "reverse" or "exch"; F None for the int32 paths; length
    an int (largest) or a one-element list (fixed), already clamped."""
    X = np.asarray(X)
    nind, L = X.shape
    cols = None if F is None else [np.array(c) for c in columns(F)]
    fixed = isinstance(length, list)
    max_len = length[0] if fixed else length
    out = []
    for i in seeded(delta, parallel, nind):
        old = X[i].astype(np.int64 if cols is None else np.float64)
        row = Row(L, cols)
        if op == "exch":
            row.put_all(old, np.arange(L))
            if pm > uniform():
                a, b = two_distinct(L)
                row.put(a, old[b])
                row.put(b, old[a])
        elif pm > uniform():
            (shift_row if op == "shift" else reverse_row)(row, old, L, max_len, fixed, pr)
        else:
            row.put_all(old, np.arange(L))
        out.append(row.v)
    if cols is None:
        return np.array(out, dtype=np.int32).reshape(nind, L)
    return ri_result(np.array(out, dtype=np.float64).reshape(nind, L), cols[2])


def call(op, enc, X, F, pm=None, length=None, pr=0, parallel=False):
    if op == "shift":
        return pertshift(enc, X, F, pm, length, pr, parallel)
    if op == "reverse":
        return pertreverse(enc, X, F, pm, length, parallel)
    return pertexch(enc, X, F, pm, parallel)


# ------------------------------------------------------ against the model --

@glibc_only
@pytest.mark.parametrize("parallel", [False, True])
@pytest.mark.parametrize("op,length,clamped,pr", [
    ("shift", None, 4, 0.5),
    ("shift", 2, 2, 0.0),
    ("shift", [3], [3], 1.0),
    ("shift", [9], [4], 0.3),
    ("reverse", None, 5, 0),
    ("reverse", 3, 3, 0),
    ("reverse", [2], [2], 0),
    ("reverse", [7], [5], 0),
    ("exch", None, None, 0),
])
def test_ri_rows_match_model(seeds, op, length, clamped, pr, parallel):
    X = ri_population(12)
    got = call(op, "RI", X, FIELD, 0.7, length, pr, parallel)
    same(got, model(op, X, FIELD, 0.7, clamped, pr, parallel=parallel))


@glibc_only
@pytest.mark.parametrize("parallel", [False, True])
@pytest.mark.parametrize("op,length,clamped", [
    ("shift", None, 6), ("shift", [2], [2]), ("reverse", None, 7), ("reverse", [4], [4]), ("exch", None, None)])
def test_int_rows_match_model(seeds, op, length, clamped, parallel):
    X = perm_population(15, 7)
    got = call(op, "P", X, np.zeros((3, 7)), 0.6, length, 0.5, parallel)
    same(got, model(op, X, None, 0.6, clamped, 0.5, parallel=parallel))


@glibc_only
@pytest.mark.parametrize("op,length,pr,parallel", [
    ("shift", [_polled.STEPS_PER_POLL // 3], 0.5, False),  # the reversal drawn between two runs of repair draws
    ("shift", None, 1.0, True),
    ("reverse", [_polled.STEPS_PER_POLL // 2], 0, False),
    ("reverse", None, 0, True),
    ("exch", None, 0, True),
])
def test_rows_longer_than_a_poll_block_match_model(seeds, op, length, pr, parallel):
    # A row of more genes than a block of the polled loop has steps is written
    # in pieces: the writes, the repair draws in their order and the draws
    # between them are those of the whole row.  Columns of FIELD's first
    # bounds and its degenerate ones, one gene in 500 outside its bounds.
    L = _polled.STEPS_PER_POLL + 5
    F = np.tile(FIELD[:, [0, 2]], L // 2 + 1)[:, :L]
    X = F[0] + (F[1] - F[0]) * np.random.default_rng(4).uniform(-0.001, 1.001, (2, L))
    got = call(op, "RI", X, F, 1.0, length, pr, parallel)
    same(got, model(op, X, F, 1.0, L - 1 if length is None else length, pr, parallel=parallel))


@glibc_only
def test_all_discrete_ri_gives_int32(seeds):
    F = np.array([[0.0, 0, 0, 0], [5.0, 5, 5, 5], [1.0, 1, 1, 1.7]])
    X = np.array([[1.0, 2.5, -2.5, 7.0], [4.0, 3.0, 2.0, 1.0]])
    got = pertreverse("RI", X, F, 1, [4])
    assert got.dtype == np.int32
    same(got, model("reverse", X, F, 1.0, [4]))


# --------------------------------------------- outcomes fixed by the rules --

@pytest.mark.parametrize("enc,F", [("P", np.zeros((3, 2))), ("BG", None),
                                   ("RI", np.array([[0.0, 0.0], [9.0, 9.0], [0.0, 0.0]]))])
def test_two_genes_swap(enc, F):
    X = np.array([[1, 0], [3, 4], [7, 2]])
    want = X[:, ::-1]
    np.testing.assert_array_equal(pertexch(enc, X, F), want)
    for length in (None, 1, 2, 100, [1], [5], True):
        np.testing.assert_array_equal(pertshift(enc, X, F, None, length), want)


def test_whole_length_inversion_reverses_every_row():
    X = perm_population(6, 9)
    np.testing.assert_array_equal(pertreverse("P", X, np.zeros((3, 9)), None, [9]), X[:, ::-1])
    np.testing.assert_array_equal(pertreverse("P", X, np.zeros((3, 9)), 1.0, [50]), X[:, ::-1])


def one_segment_moved(old, new):
    L = len(old)
    for n in range(0, L):
        for s in range(L - n + 1):
            rest, seg = old[:s] + old[s + n:], old[s:s + n]
            for t in range(L - n + 1):
                if rest[:t] + seg + rest[t:] == new or rest[:t] + seg[::-1] + rest[t:] == new:
                    return True
    return False


def one_segment_reversed(old, new):
    diff = [j for j in range(len(old)) if old[j] != new[j]]
    if not diff:
        return True
    a, b = diff[0], diff[-1] + 1
    return new[a:b] == old[a:b][::-1]


@settings(max_examples=40, deadline=None)
@given(st.integers(2, 9), st.integers(1, 6), st.integers(0, 2**31 - 1), st.booleans(),
       st.sampled_from(["shift", "reverse", "exch"]))
def test_permutations_stay_permutations_with_one_change(lind, nind, seed, parallel, op):
    X = perm_population(nind, lind, seed)
    np.random.seed(seed)
    got = call(op, "P", X, np.zeros((3, lind)), 1.0, None, 0.5, parallel)
    for old, new in zip(X.tolist(), got.tolist()):
        assert sorted(new) == sorted(old)
        if op == "shift":
            assert one_segment_moved(old, new)
        elif op == "reverse":
            assert one_segment_reversed(old, new)
        else:
            assert sum(o != n for o, n in zip(old, new)) == 2


@settings(max_examples=25, deadline=None)
@given(st.integers(2, 30), st.integers(0, 2**31 - 1), st.sampled_from(["shift", "reverse", "exch"]))
def test_bits_keep_their_ones(lind, seed, op):
    rng = np.random.default_rng(seed)
    X = rng.integers(0, 2, (5, lind)).astype(np.float64)
    got = call(op, "BG", X, None, 1.0, None, 0.5)
    assert got.dtype == np.int32
    np.testing.assert_array_equal(got.sum(axis=1), X.sum(axis=1))


@settings(max_examples=25, deadline=None)
@given(st.integers(0, 2**31 - 1), st.sampled_from(["shift", "reverse", "exch"]))
def test_ri_genes_within_bounds_and_whole_on_discrete_columns(seed, op):
    X = ri_population(8, seed)[1:]
    got = call(op, "RI", X, FIELD, 0.8, None, 0.5)
    assert got.dtype == np.float64
    lb, ub, vt = FIELD
    w = np.where(vt == 1, 0.499999, 0.0)
    assert np.all(got >= lb - w) and np.all(got <= ub + w)
    disc = got[:, vt == 1]
    np.testing.assert_array_equal(disc, np.round(disc))
    assert np.all(disc >= lb[vt == 1]) and np.all(disc <= ub[vt == 1])
    np.testing.assert_array_equal(got[:, 2], 2.0)


@pytest.mark.parametrize("op", ["shift", "reverse"])
def test_long_permutation_row_stays_a_permutation(op):
    # Lengths near 50,000 genes: the drawn-length products exceed 32 bits;
    # formed in 32 bits they wrap negative and every segment comes out empty.
    L = 50_000
    X = np.tile(np.arange(L, dtype=np.int32), (30, 1))
    np.random.seed(3)
    got = call(op, "P", X, np.zeros((3, L)), 1.0, None)
    np.testing.assert_array_equal(np.sort(got, axis=1), X)
    assert np.all(np.any(got != X, axis=1))


# ------------------------------------------------------ the short-row return --

@pytest.mark.parametrize("op", ["shift", "reverse", "exch"])
@pytest.mark.parametrize("X", [np.array([[0.5], [2.0]]), np.zeros((3, 0)), np.zeros((0, 1), dtype=np.int64)])
def test_short_rows_come_back_themselves_without_a_seed(seeds, op, X):
    calls, _ = seeds
    assert call(op, "RI", X, None, 5, 0) is X
    assert call(op, "P", X, "junk", -1, [0]) is X
    assert calls == []


@pytest.mark.parametrize("op,fn,par_msg,enc_msg", [
    ("shift", pertshift, "error in pertshift: Parallel must be None, True or False. (传入参数Parallel必须是None,True或者False。)",
     "error in pertshift: Encoding must be RI, BG or P. (染色体编码必须是是RI, BG 或P。)"),
    ("reverse", pertreverse,
     "error in pertreverse: Parallel must be None, True or False. (传入参数Parallel必须是None,True或者False。)",
     "error in pertreverse: Encoding must be RI, BG or P. (染色体编码必须是是RI, BG 或P。)"),
    ("exch", pertexch, "error in pertexch: Parallel must be None, True or False. (传入参数Parallel必须是None, True或者False。)",
     "error in pertexch: Encoding must be RI, BG or P. (染色体编码必须是RI, BG 或P。)"),
])
def test_parallel_then_encoding_even_for_short_rows(op, fn, par_msg, enc_msg):
    X = np.zeros((2, 1))
    for bad in (1, 0, np.bool_(True)):
        with pytest.raises(RuntimeError) as e:
            fn("RI", X, None, Parallel=bad)
        assert str(e.value) == par_msg
    with pytest.raises(RuntimeError) as e:
        fn("ri", X, None, Parallel=2)
    assert str(e.value) == par_msg
    for bad in ("ri", b"RI", None, 3):
        with pytest.raises(RuntimeError) as e:
            fn(bad, X, None)
        assert str(e.value) == enc_msg


# --------------------------------------------------------- FieldDR checks --

FDR_MSGS = {
    "shift": ("error in pertshift: FieldDR must be an array. (译码矩阵FieldDR必须是Numpy ndarray类型矩阵。)",
              "error in pertshift: FieldDR must be a matrix with 3 rows. (译码矩阵必须有3行。)",
              "error in pertshift: FieldDR and OldChrom disagree. (译码矩阵的列数必须等于种群的列数。)"),
    "reverse": ("error in pertreverse: FieldDR must be an array. (译码矩阵FieldDR必须是Numpy ndarray类型矩阵。)",
                "error in pertreverse: FieldDR must be a matrix with 3 rows. (译码矩阵必须有3行。)",
                "error in pertreverse: FieldDR and OldChrom disagree. (译码矩阵的列数必须等于种群的列数。)"),
    "exch": ("error in pertexch: FieldDR must be an array. (区域描述器FieldDR必须是Numpy ndarray类型矩阵。)",
             "error in pertexch: FieldDR must be a matrix with 3 rows. (区域描述器必须有3行。)",
             "error in pertexch: FieldDR and OldChrom disagree. (区域描述器的列数必须等于种群的列数。)"),
}


@pytest.mark.parametrize("op", ["shift", "reverse", "exch"])
@pytest.mark.parametrize("enc", ["RI", "P"])
def test_fielddr_checks_in_order(seeds, op, enc):
    calls, _ = seeds
    arr, rows, cols = FDR_MSGS[op]
    X = np.zeros((2, 4))
    for F, msg in [(None, arr), ([[0] * 4] * 3, arr), (np.zeros((2, 4)), rows), (np.zeros((3, 5)), cols),
                   (np.zeros((2, 5)), rows)]:
        with pytest.raises(RuntimeError) as e:
            call(op, enc, X, F, "bad" if op == "exch" else 5, "bad")
        assert str(e.value) == msg
    for F, text in [(np.zeros(4), "need more than 1 value to unpack"),
                    (np.zeros((3, 4, 0)), r"too many values to unpack \(expected 2\)")]:
        with pytest.raises(ValueError, match=text):
            call(op, enc, X, F)
    assert calls == []
    # "BG" never looks at it; "P" validates it only.
    assert call(op, "BG", X, None).dtype == np.int32
    assert call(op, "P", X, np.full((3, 4), np.nan)).dtype == np.int32


@pytest.mark.parametrize("op", ["shift", "reverse", "exch"])
def test_population_must_be_2d(op):
    for X, text in [(np.zeros(5), "need more than 1 value to unpack"),
                    (np.zeros((3, 4, 0)), r"too many values to unpack \(expected 2\)"),
                    (np.zeros((2, 3, 4)), r"too many values to unpack \(expected 2\)")]:
        with pytest.raises(ValueError, match=text):
            call(op, "BG", X, None)
    with pytest.raises(AttributeError):
        call(op, "BG", [[0, 1], [1, 0]], None)

    class Huge:
        shape = (1, 2**31)

    with pytest.raises(OverflowError, match="value too large to convert to int"):
        call(op, "BG", Huge(), None)

    class Imitation:
        shape = (2, 3)

    with pytest.raises((TypeError, ValueError)):
        call(op, "BG", Imitation(), None)


# ------------------------------------------------------ the length argument --

SHIFT_SCALAR = ("error in pertshift: When MoveLen is a scalar, it must be a integer bigger than 0. "
                "(当MoveLen是一个标量时，它必须是大于0的整数。)")
SHIFT_LIST = ("error in pertshift: When MoveLen is a list, it must have only one element which is a integer that "
              "bigger than 0. (当MoveLen是个list列表时，它必须只包含一个元素且该元素是个大于0的整数。)")
SHIFT_ILLEGAL = "error in pertshift: MoveLen illegal. (输入参数MoveLen不合法，详见help(pertshift)帮助文档。)"
REV_SCALAR = ("error in pertreverse: When InvertLen is a scalar, it must be a integer bigger than 1. "
              "(当InvertLen是一个标量时，它必须是大于1的整数。)")
REV_LIST = ("error in pertreverse: When InvertLen is a list, it must have only one element which is a integer that "
            "bigger than 1. (当InvertLen是个list列表时，它必须只包含一个元素且该元素是个大于1的整数。)")
REV_ILLEGAL = "error in pertreverse: InvertLen illegal. (输入参数InvertLen不合法，详见help(pertreverse)帮助文档。)"


@pytest.mark.parametrize("op,length,msg", [
    ("shift", 0, SHIFT_SCALAR), ("shift", False, SHIFT_SCALAR), ("shift", -3, SHIFT_SCALAR),
    ("shift", [0], SHIFT_LIST), ("shift", [True], SHIFT_LIST), ("shift", [2.0], SHIFT_LIST),
    ("shift", [], SHIFT_LIST), ("shift", [1, 2], SHIFT_LIST), ("shift", [np.int64(2)], SHIFT_LIST),
    ("shift", 2.0, SHIFT_ILLEGAL), ("shift", (2,), SHIFT_ILLEGAL), ("shift", np.int64(2), SHIFT_ILLEGAL),
    ("shift", "2", SHIFT_ILLEGAL), ("shift", np.array([2]), SHIFT_ILLEGAL),
    ("reverse", 1, REV_SCALAR), ("reverse", True, REV_SCALAR), ("reverse", False, REV_SCALAR),
    ("reverse", -4, REV_SCALAR), ("reverse", [1], REV_LIST), ("reverse", [True], REV_LIST),
    ("reverse", [], REV_LIST), ("reverse", [2, 3], REV_LIST), ("reverse", [2.0], REV_LIST),
    ("reverse", [np.int64(3)], REV_LIST), ("reverse", 3.0, REV_ILLEGAL), ("reverse", (3,), REV_ILLEGAL),
    ("reverse", np.int64(3), REV_ILLEGAL), ("reverse", "3", REV_ILLEGAL), ("reverse", np.array([3]), REV_ILLEGAL),
])
def test_length_messages(seeds, op, length, msg):
    calls, _ = seeds
    with pytest.raises(RuntimeError) as e:
        call(op, "BG", np.zeros((2, 5)), None, "bad", length)
    assert str(e.value) == msg
    assert calls == []


def test_length_forms_that_pass():
    X = np.arange(5, dtype=np.int32)[None, :].repeat(4, axis=0)
    # A huge largest length is clamped; True is a largest length of 1.
    np.random.seed(1)
    a = pertshift("P", X, np.zeros((3, 5)), 1, 2**70)
    np.random.seed(1)
    b = pertshift("P", X, np.zeros((3, 5)), 1, 4)
    same(a, b)
    np.random.seed(1)
    a = pertreverse("P", X, np.zeros((3, 5)), 1, [2**70])
    same(a, X[:, ::-1])

    class Lengths(list):
        pass

    np.random.seed(1)
    same(pertreverse("BG", X, None, 1, Lengths([5])), X[:, ::-1])


# ---------------------------------------------------------------- Pm and Pr --

def _pm_messages(name):
    return (f"error in {name}: The type of Pm must be int or float. (变异概率Pm必须是float或int类型。)",
            f"error in {name}: Pm must be in [0, 1]. (变异概率Pm必须在[0, 1]之间。)")


@pytest.mark.parametrize("op,name", [("shift", "pertshift"), ("reverse", "pertreverse")])
def test_pm_checks(seeds, op, name):
    type_msg, range_msg = _pm_messages(name)
    X = np.zeros((2, 4))
    for pm, msg in [(np.int64(1), type_msg), (np.float32(0.5), type_msg), ("0.5", type_msg), ([1], type_msg),
                    (-0.1, range_msg), (1.5, range_msg), (2, range_msg)]:
        with pytest.raises(RuntimeError) as e:
            call(op, "BG", X, None, pm)
        assert str(e.value) == msg
    assert seeds[0] == []
    for pm in (None, True, False, 0, 0.5, np.float64(0.3), math.nan):
        assert call(op, "BG", X, None, pm).dtype == np.int32


def test_pr_checks(seeds):
    X = np.zeros((2, 4))
    for pr, msg in [
            (np.int32(0), "error in pertshift: The type of Pr must be int or float. (逆转概率Pr必须是float或int类型。)"),
            ("0", "error in pertshift: The type of Pr must be int or float. (逆转概率Pr必须是float或int类型。)"),
            (1.01, "error in pertshift: Pr must be in [0, 1]. (逆转概率Pr必须在[0, 1]之间。)"),
            (-1, "error in pertshift: Pr must be in [0, 1]. (逆转概率Pr必须在[0, 1]之间。)")]:
        with pytest.raises(RuntimeError) as e:
            pertshift("BG", X, None, 1, None, pr)
        assert str(e.value) == msg
    # The length is checked before Pm, Pm before Pr.
    with pytest.raises(RuntimeError, match="MoveLen illegal"):
        pertshift("BG", X, None, 5, 2.0, 5)
    with pytest.raises(RuntimeError, match="Pm must be in"):
        pertshift("BG", X, None, 5, None, 5)
    assert seeds[0] == []


@glibc_only
def test_pr_none_is_zero(seeds):
    X = perm_population(10, 8)
    same(pertshift("P", X, np.zeros((3, 8)), 1, None, None), pertshift("P", X, np.zeros((3, 8)), 1, None))


@glibc_only
def test_pertexch_pm_by_float_conversion(seeds):
    X = perm_population(20, 6)
    F = np.zeros((3, 6))
    same(pertexch("P", X, F, "0.0"), X)
    same(pertexch("P", X, F, b"-3"), X)
    same(pertexch("P", X, F, math.nan), X)
    same(pertexch("P", X, F, "0.4"), model("exch", X, None, 0.4))
    same(pertexch("P", X, F, np.array(1.5)), model("exch", X, None, 1.5))
    with pytest.raises(TypeError):
        pertexch("P", X, F, [0.5])
    with pytest.raises(ValueError):
        pertexch("P", X, F, "half")


@glibc_only
def test_nan_pm_copies_but_still_repairs(seeds):
    X = ri_population(4)
    for op in ("shift", "reverse", "exch"):
        got = call(op, "RI", X, FIELD, math.nan)
        same(got, model(op, X, FIELD, math.nan, 4 if op == "shift" else 5))
        np.testing.assert_array_equal(got[:, 2], 2.0)


# --------------------------------------------------- seeds and Parallel --

@pytest.mark.parametrize("op", ["shift", "reverse", "exch"])
@pytest.mark.parametrize("enc,F", [("RI", FIELD), ("BG", None)])
def test_one_seed_draw_per_call(seeds, op, enc, F):
    calls, _ = seeds
    got = call(op, enc, np.zeros((0, 5)), F)
    assert got.shape == (0, 5)
    assert got.dtype == (np.float64 if enc == "RI" else np.int32)
    call(op, enc, np.ones((3, 5)), F)
    assert calls == one_seed_each(2)


@pytest.mark.parametrize("op", ["shift", "reverse", "exch"])
def test_parallel_rows_independent(seeds, op):
    _, given = seeds
    X = ri_population(6)
    Y = X.copy()
    Y[[0, 2, 5]] = ri_population(3, seed=9)
    given += [777, 777]
    a = call(op, "RI", X, FIELD, 0.9, None, 0.5, True)
    b = call(op, "RI", Y, FIELD, 0.9, None, 0.5, True)
    same(a[[1, 3, 4]], b[[1, 3, 4]])
    P = perm_population(6, 9)
    Q = P.copy()
    Q[0] = P[0][::-1]
    given += [5, 5]
    a = call(op, "P", P, np.zeros((3, 9)), 1.0, None, 0.5, True)
    b = call(op, "P", Q, np.zeros((3, 9)), 1.0, None, 0.5, True)
    same(a[1:], b[1:])


# ------------------------------------------------- results and arguments --

@pytest.mark.parametrize("op", ["shift", "reverse", "exch"])
def test_result_type_and_untouched_arguments(seeds, op):
    F = np.array([[0, 0, 0], [4, 4, 4], [1, 1.9, 1]], dtype=np.float64)
    Fc = F.copy()
    X = np.asfortranarray(np.array([[1, 2, 3], [4, 0, 1]], dtype=np.int64))
    Xc = X.copy()
    got = call(op, "RI", X, F)
    assert got.dtype == np.int32
    same(F, Fc)
    same(X, Xc)
    assert X.flags.f_contiguous and not X.flags.c_contiguous
    F[2, 1] = 0.5
    assert call(op, "RI", X, F).dtype == np.float64
    seeds[1].extend([99, 99])
    same(call(op, "RI", X, F), call(op, "RI", np.ascontiguousarray(X).astype(float), F))


@pytest.mark.parametrize("op", ["shift", "reverse", "exch"])
@pytest.mark.parametrize("bad", [np.nan, np.inf, -np.inf])
def test_all_discrete_refuses_nan_and_infinity(op, bad):
    # A degenerate column repairs any value; a column of positive range keeps
    # NaN, and an all-discrete result holds no NaN.
    F = np.array([[0.0, 0, 0], [5.0, 5, 5], [1.0, 1, 1]])
    X = np.array([[1.0, 2.0, 3.0], [2.0, bad, 1.0]])
    if np.isnan(bad):
        with pytest.raises(ValueError, match="cannot be returned as int32"):
            call(op, "RI", X, F)
    else:
        got = call(op, "RI", X, F)  # infinities are outside: redrawn
        assert got.dtype == np.int32 and np.all((got >= 0) & (got <= 5))


def test_truncated_genes_on_int_paths():
    X = np.array([[0.7, 1.2, 0.0], [1.9, 0.1, 0.3]])
    got = pertexch("BG", X, None, 0)
    same(got, np.array([[0, 1, 0], [1, 0, 0]], dtype=np.int32))


@pytest.mark.parametrize("fn,n", [(pertshift, 8), (pertreverse, 8), (pertexch, 8)])
def test_argument_binding(fn, n):
    name = fn.__name__
    X = np.zeros((2, 3))
    with pytest.raises(TypeError, match=rf"{name}\(\) takes at least 3 positional arguments \(2 given\)"):
        fn("BG", X)
    with pytest.raises(TypeError, match=rf"{name}\(\) takes at most 8 positional arguments \(9 given\)"):
        fn("BG", X, None, 1, None, False, None, None, None)
    with pytest.raises(TypeError, match="unexpected keyword argument 'Bogus'"):
        fn("BG", X, None, Bogus=1)
    with pytest.raises(TypeError, match="multiple values for keyword argument 'Encoding'"):
        fn("BG", X, None, Encoding="BG")
    assert fn(Encoding="BG", OldChrom=X, FieldDR=None, Parallel=None, params7=object()).shape == (2, 3)
    assert fn.__doc__.splitlines()[0].startswith(name + " : function")
    assert fn.__doc__.endswith("Core version: 2.7")
