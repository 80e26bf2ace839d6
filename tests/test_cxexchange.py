"""Shuffle (cxriffle), exponential (cxrun) and shuffled exponential (cxriffrun)
crossover: each kernel against a small model drawing from the C library's own
srand()/rand(), plus the invariants, rates, gene groups, messages and check
orders that set the three apart.  The frame's shared behaviour is tested once
with the frame."""
import math

import numpy as np
import pytest

from morvex.core.cxriffle import cxriffle
from morvex.core.cxriffrun import cxriffrun
from morvex.core.cxrun import cxrun

from models import crossover_model, glibc_only, libc, parents, rand, result_rows, seed_of, uniform, units_of

pytestmark = glibc_only


# ------------------------------------------------------------------ model --

def shuffled(n):
    order = list(range(n))
    for i in range(n):
        j = i + rand() % (n - i)
        order[i], order[j] = order[j], order[i]
    return order


def run_length(rate, n):
    if rate == 1:
        return n
    if rate == 0:
        return 1
    u = uniform()
    q = (-math.inf if u == 0 else math.log(u)) / math.log(rate)
    c = math.ceil(q) if math.isfinite(q) else q
    if c >= n:
        return n
    if c < n:
        return int(c)
    return 0


def riffle_cut(U):
    order = shuffled(U)
    if U < 2:  # no cut keeps and exchanges: nothing is exchanged
        return []
    return order[rand() % (U - 1) + 1:]


def riffle_pair(U, rate):
    return riffle_cut(U) if rate > uniform() else []


def riffle_row(U, rate, nind):
    p1, p2 = parents(nind)
    return p1, p2, riffle_cut(U)


def run_pair(U, rate):
    s = rand() % U
    return [(s + t) % U for t in range(run_length(rate, U))]


def run_row(U, rate, nind):
    p1, p2 = parents(nind)
    return p1, p2, run_pair(U, rate)


def riffrun_pair(U, rate):
    order = shuffled(U)
    s = rand() % U
    return [order[(s + t) % U] for t in range(run_length(rate, U))]


def riffrun_row(U, rate, nind):
    order = shuffled(U)
    p1, p2 = parents(nind)
    s = rand() % U
    return p1, p2, [order[(s + t) % U] for t in range(run_length(rate, U))]


# name: (function, pair draws, row draws, single group copied without draws,
#        global mode uses the rate, Parallel message, checks Parallel first)
SPACE = "(传入参数Parallel必须是None, True或者False。)"
NOSPACE = "(传入参数Parallel必须是None,True或者False。)"
MODULES = {
    "cxriffle": (cxriffle, riffle_pair, riffle_row, True, False, NOSPACE, False),
    "cxrun": (cxrun, run_pair, run_row, False, True, SPACE, False),
    "cxriffrun": (cxriffrun, riffrun_pair, riffrun_row, False, True, NOSPACE, True),
}
NAMES = list(MODULES)


def model(name, src, rate, half_n, gene_id, parallel, seed):
    _, pair, row, single_copies, global_rate, _, _ = MODULES[name]
    nind, L = src.shape
    units = units_of(L, gene_id)
    U = len(units)
    if gene_id is not None and single_copies and U < 2:
        return src[:result_rows(nind, half_n)].copy()
    # the global kernels of a module without a rate there get none (NaN)
    rate_g = rate if global_rate else float("nan")

    def child(own, other, ex):
        c = own.copy()
        taken = [p for u in ex for p in units[u]]
        c[taken] = other[taken]
        return c

    def one_pair(a, b):
        ex = pair(U, rate)
        return child(a, b, ex), child(b, a, ex)

    def one_row():
        p1, p2, ex = row(U, rate_g, nind)
        return child(src[p1], src[p2], ex)

    return crossover_model(src, half_n, parallel, seed, one_pair, one_row)


def call_and_model(name, src, rate, half_n, gene_id, parallel, numpy_seed=11):
    """The module's result and the model's, each with the next rand() after it."""
    fn = MODULES[name][0]
    gid = None if gene_id is None else np.array(gene_id)
    np.random.seed(numpy_seed)
    libc.srand(4242)
    got = fn(src, rate, half_n, gid, parallel)
    got_next = rand()
    seed = seed_of(numpy_seed)
    libc.srand(4242)
    src_c = np.ascontiguousarray(src)
    if src_c.dtype == np.int64:
        src_c = src_c.astype(np.int32)
    want = model(name, src_c, rate, half_n, gene_id, parallel, seed)
    want_next = rand()
    return got, want, got_next, want_next


# ------------------------------------------------------ exact against model --

GROUPINGS = {
    "plain": None,
    "interleaved": [2, 1, 2, 1, 0, 0, 7],
    "negative": [5, -1, 5, -1, 3, 3, 3],
    "one-group": [4] * 7,
    "ascending": list(range(7)),
}
MODES = {"both": False, "half": True, "global3": 3, "global-clamped": 99}


@pytest.mark.parametrize("name", NAMES)
@pytest.mark.parametrize("grouping", list(GROUPINGS))
@pytest.mark.parametrize("mode", list(MODES))
def test_kernels_match_model(name, grouping, mode):
    src = np.arange(5 * 7, dtype=float).reshape(5, 7) * 1.5
    for dtype in (np.float64, np.int32, np.int64):
        for parallel in (False, True):
            for rate in (0.0, 0.3, 0.8, 1.0, float("nan")):
                got, want, gn, wn = call_and_model(name, src.astype(dtype), rate, MODES[mode],
                                                   GROUPINGS[grouping], parallel)
                assert got.dtype == (np.float64 if dtype == np.float64 else np.int32)
                np.testing.assert_array_equal(got, want, err_msg=f"{dtype} P={parallel} rate={rate}")
                assert gn == wn, "the C generator is left where the model leaves it"


@pytest.mark.parametrize("name", ["cxriffle", "cxriffrun"])
@pytest.mark.parametrize("lind,half_n", [(1000, False), (777, 3), (65, True), (2, False), (40_000, False),
                                         (40_000, 2)])
def test_long_shuffles_match_model(name, lind, half_n):
    """A shuffle takes a remainder by every divisor from Lind down to 1: long
    chromosomes reach divisors that short ones do not, and a crossing longer
    than a poll's worth of draws shuffles and exchanges in pieces."""
    src = np.arange(5 * lind, dtype=np.int32).reshape(5, lind)
    for parallel in (False, True):
        got, want, gn, wn = call_and_model(name, src, 0.9, half_n, None, parallel, numpy_seed=lind)
        np.testing.assert_array_equal(got, want)
        assert gn == wn
    gid = np.arange(lind) % 250 * 7 - 3  # up to 250 groups, interleaved
    got, want, gn, wn = call_and_model(name, src, 0.9, half_n, gid, False, numpy_seed=lind)
    np.testing.assert_array_equal(got, want)
    assert gn == wn


@pytest.mark.parametrize("nind,lind,half_n,varied", [
    (21, 1000, False, True), (21, 777, True, True), (40, 40, 40, True),  # every kind of run
    (2, 300, 2, False), (2, 17, False, False), (1001, 20, 700, False),   # edge divisors, many rows
    (3, 140_000, False, False),                                           # crossed in pieces
])
def test_long_and_wrapping_runs_match_model(monkeypatch, nind, lind, half_n, varied):
    """cxrun writes a long run as segments of the row, split where the run
    wraps around the row's end, and a short one gene by gene: long rows at
    high rates give both, wrapped and not; many rows give other divisors."""
    runs = []

    def recorded_pair(U, rate):
        runs.append(run_pair(U, rate))
        return runs[-1]

    def recorded_row(U, rate, nind):
        p1, p2, run = run_row(U, rate, nind)
        runs.append(run)
        return p1, p2, run

    monkeypatch.setitem(MODULES, "cxrun", (cxrun, recorded_pair, recorded_row) + MODULES["cxrun"][3:])
    src = np.arange(nind * lind).reshape(nind, lind)
    for dtype in (np.int32, np.float64):
        for rate in (0.9, 0.99, 1.0):
            for parallel in (False, True):
                got, want, gn, wn = call_and_model("cxrun", src.astype(dtype), rate, half_n, None, parallel,
                                                   numpy_seed=lind + nind)
                np.testing.assert_array_equal(got, want, err_msg=f"{dtype} P={parallel} rate={rate}")
                assert gn == wn
    if varied:  # long runs wrapped and not, whole rows, short runs
        long_runs = [r for r in runs if 16 < len(r) < lind]
        assert any(r[-1] < r[0] for r in long_runs) and any(r[-1] > r[0] for r in long_runs)
        assert any(len(r) == lind for r in runs) and any(len(r) <= 16 for r in runs)


@pytest.mark.parametrize("name", NAMES)
@pytest.mark.parametrize("half_n", [False, True, 2])
def test_list_path_crosses_whole_chromosomes_by_the_model(name, half_n):
    mats = [np.arange(12.0).reshape(4, 3), np.arange(8).reshape(4, 2) * 10, np.arange(4, dtype=np.float32).reshape(4, 1)]
    indices = np.tile(np.arange(4, dtype=np.int32)[:, None], (1, 3))
    for rate in (0.0, 0.5, 1.0):
        for parallel in (False, True):
            np.random.seed(5)
            got = MODULES[name][0](mats, rate, half_n, "ignored", parallel)
            seed = seed_of(5)
            picked = model(name, indices, rate, half_n, None, parallel, seed)
            assert len(got) == 3
            for j, m in enumerate(mats):
                assert got[j].dtype == m.dtype
                np.testing.assert_array_equal(got[j], m[picked[:, j]])


# ------------------------------------------------- invariants of each kind --

def exchanged(src, out, h):
    """Per pair: the positions where child A took parent B's gene; checks that
    every gene stays at its position and child B is A's complement."""
    res = []
    for k in range(h):
        a, b = src[k], src[k + h]
        ca, cb = out[k], out[k + h]
        assert np.all((ca == a) | (ca == b))
        np.testing.assert_array_equal(np.where(ca == a, b, a), cb)
        res.append(np.flatnonzero(ca != a))
    return res


@pytest.fixture
def distinct_pop():
    rng = np.random.RandomState(0)
    return rng.permutation(400 * 12).reshape(400, 12).astype(float)


def test_riffle_keeps_and_exchanges_at_least_one_position(distinct_pop):
    np.random.seed(1)
    sizes = [len(e) for e in exchanged(distinct_pop, cxriffle(distinct_pop, 1.0), 200)]
    assert min(sizes) >= 1 and max(sizes) <= 11
    assert max(sizes) > 6  # not a fixed cut: shuffled positions, any number of them


def test_riffle_rate_decides_crossing(distinct_pop):
    np.random.seed(1)
    np.testing.assert_array_equal(cxriffle(distinct_pop, 0.0), distinct_pop)
    np.testing.assert_array_equal(cxriffle(distinct_pop, float("nan")), distinct_pop)
    crossed = [len(e) > 0 for e in exchanged(distinct_pop, cxriffle(distinct_pop, 0.5), 200)]
    assert 0 < sum(crossed) < 200


def test_riffle_two_genes_exchange_exactly_one():
    pop = np.arange(40.0).reshape(20, 2)
    np.random.seed(2)
    assert [len(e) for e in exchanged(pop, cxriffle(pop, 1.0), 10)] == [1] * 10


@pytest.mark.parametrize("name", ["cxrun", "cxriffrun"])
def test_run_rates_one_zero_nan(name, distinct_pop):
    fn = MODULES[name][0]
    np.random.seed(3)
    out = fn(distinct_pop, 1.0)
    np.testing.assert_array_equal(out[:200], distinct_pop[200:])  # parents swapped
    np.testing.assert_array_equal(out[200:], distinct_pop[:200])
    assert [len(e) for e in exchanged(distinct_pop, fn(distinct_pop, 0.0), 200)] == [1] * 200
    np.testing.assert_array_equal(fn(distinct_pop, float("nan")), distinct_pop)
    # global mode: rate 1 copies the second parent, NaN the first
    rows = {tuple(r) for r in distinct_pop}
    for rate in (1.0, float("nan")):
        assert all(tuple(r) in rows for r in fn(distinct_pop, rate, 50))


def test_cxrun_exchanges_a_circular_run_growing_with_the_rate(distinct_pop):
    means = []
    for rate in (0.0, 0.25, 0.5, 0.75, 0.95):
        np.random.seed(4)
        runs = exchanged(distinct_pop, cxrun(distinct_pop, rate), 200)
        for e in runs:  # positions s, s+1, ... mod L
            L = 12
            s = next(p for p in e if (p - 1) % L not in e) if len(e) < L else 0
            assert sorted(e) == sorted((s + t) % L for t in range(len(e)))
        means.append(np.mean([len(e) for e in runs]))
    assert means == sorted(means) and len(set(means)) == len(means)


def test_cxriffrun_runs_are_scattered_and_grow_with_the_rate(distinct_pop):
    means, contiguous = [], 0
    for rate in (0.0, 0.5, 0.9):
        np.random.seed(4)
        runs = exchanged(distinct_pop, cxriffrun(distinct_pop, rate), 200)
        means.append(np.mean([len(e) for e in runs]))
        contiguous += sum(1 for e in runs if 1 < len(e) < 12 and np.all(np.diff(e) == 1))
    assert means == sorted(means) and len(set(means)) == 3
    assert contiguous < 20  # a shuffled run is rarely a block of neighbours


@pytest.mark.parametrize("name", NAMES)
def test_gene_groups_move_whole(name):
    gid = np.array([3, 1, 3, 2, 1, 2, 3, 0])
    pop = np.arange(300 * 8, dtype=np.int32).reshape(300, 8)
    np.random.seed(6)
    for half_n in (False, 40):
        out = MODULES[name][0](pop, 0.5, half_n, gid)
        for r in range(out.shape[0]):
            src_rows = out[r] // 8  # the source row of every gene
            for g in np.unique(gid):
                assert len(set(src_rows[gid == g])) == 1
            np.testing.assert_array_equal(out[r] % 8, np.arange(8))


def test_riffle_single_group_copies_without_touching_the_generator():
    pop = np.arange(12.0).reshape(4, 3)
    for half_n, rows in ((False, 4), (True, 2), (3, 3)):
        libc.srand(99)
        expected_next = rand()
        libc.srand(99)
        np.testing.assert_array_equal(cxriffle(pop, 1.0, half_n, np.array([7, 7, 7])), pop[:rows])
        assert rand() == expected_next


# --------------------------------------------------------- mended faults --

@pytest.mark.parametrize("parallel", [False, True])
@pytest.mark.parametrize("half_n", [False, True, 3])
def test_riffle_with_one_gene_exchanges_nothing_after_its_draws(parallel, half_n):
    pop = np.arange(5.0)[:, None]
    got, want, gn, wn = call_and_model("cxriffle", pop, 1.0, half_n, None, parallel)
    np.testing.assert_array_equal(got, want)
    assert gn == wn  # u and the one shuffle draw are made, the cut is not
    if half_n is False:
        np.testing.assert_array_equal(got, pop)
    # a list of one matrix: children are copies of their parents, a global
    # row is its first parent
    mats = [np.arange(10.0).reshape(5, 2)]
    np.random.seed(5)
    out = cxriffle(mats, 1.0, half_n, None, parallel)[0]
    seed = seed_of(5)
    picked = model("cxriffle", np.arange(5, dtype=np.int32)[:, None], 1.0, half_n, None, parallel, seed)
    np.testing.assert_array_equal(out, mats[0][picked[:, 0]])
    if isinstance(half_n, bool):
        np.testing.assert_array_equal(out, mats[0][: out.shape[0]])


@pytest.mark.parametrize("name", NAMES)
@pytest.mark.parametrize("chrom,gid,exc", [
    (np.arange(4.0), None, ValueError),                    # one dimension
    (np.zeros((2, 2, 2)), None, ValueError),               # three dimensions
    (np.arange(6.0).reshape(3, 2), np.array([1]), ValueError),  # GeneID shorter than Lind
    (np.arange(6.0).reshape(3, 2), [1, 2], AttributeError),     # GeneID not an array
    (np.arange(6.0).reshape(3, 2), np.ones((2, 1)), ValueError),  # GeneID not 1-D
])
def test_degenerate_input_raises_clear_exceptions(name, chrom, gid, exc):
    with pytest.raises(exc):
        MODULES[name][0](chrom, 0.5, False, gid)


@pytest.mark.parametrize("name", NAMES)
def test_zero_columns_and_zero_rows(name):
    fn = MODULES[name][0]
    for half_n in (False, True, 2):
        assert fn(np.zeros((4, 0)), 0.5, half_n).shape[1] == 0
        assert fn(np.zeros((0, 3)), 0.5, half_n).shape == (0, 3)


@pytest.mark.parametrize("name", NAMES)
def test_callers_gene_ids_stay_as_they_were(name):
    gid = np.array([2, 0, 1, 0, 2, 1], dtype=np.int32)
    pop = np.arange(24.0).reshape(4, 6)
    np.random.seed(8)
    first = MODULES[name][0](pop, 0.5, False, gid)
    np.testing.assert_array_equal(gid, [2, 0, 1, 0, 2, 1])
    np.random.seed(8)
    np.testing.assert_array_equal(MODULES[name][0](pop, 0.5, False, gid), first)


# ------------------------------------------------ messages, order, defaults --

def msg(name, text):
    return f"error in {name}: {text}"


XOVR_MSG = "XOVR must be in [0,1]. (交叉概率XOVR必须在[0, 1]之间。)"
HALF_MSG = "Half_N error. (传入参数Half_N有误，详见API文档。)"
LIST_MSG = "There must be one or more Chroms in OldChroms list. (OldChroms所包含的染色体矩阵个数不能为0。)"


def parallel_msg(name):
    return msg(name, "Parallel must be None, True or False. " + MODULES[name][5])


@pytest.mark.parametrize("name", NAMES)
@pytest.mark.parametrize("kwargs,which", [
    ({"XOVR": 1.5}, "rate"), ({"XOVR": -0.1}, "rate"),
    ({"Parallel": 1}, "parallel"), ({"Parallel": np.bool_(True)}, "parallel"),
    ({"Half_N": 0}, "half"), ({"Half_N": 2.0}, "half"), ({"Half_N": np.int64(3)}, "half"),
    ({"XOVR": 2, "Parallel": 1}, "first"), ({"Parallel": 0, "Half_N": -1}, "parallel"),
    ({"XOVR": 2, "Half_N": 0}, "rate"),
])
def test_messages_and_their_order_leave_numpy_untouched(name, kwargs, which):
    parallel_first = MODULES[name][6]
    if which == "first":
        which = "parallel" if parallel_first else "rate"
    expected = {"rate": msg(name, XOVR_MSG), "parallel": parallel_msg(name), "half": msg(name, HALF_MSG)}[which]
    np.random.seed(3)
    with pytest.raises(RuntimeError) as e:
        MODULES[name][0](np.zeros((4, 3)), **kwargs)
    assert str(e.value) == expected
    after = np.random.randint(1000)
    np.random.seed(3)
    assert np.random.randint(1000) == after


@pytest.mark.parametrize("name", NAMES)
def test_empty_list_message_after_the_seed_draw(name):
    np.random.seed(3)
    with pytest.raises(RuntimeError) as e:
        MODULES[name][0]([])
    assert str(e.value) == msg(name, LIST_MSG)
    after = np.random.randint(1000)
    np.random.seed(3)
    np.random.randint(2, 2147483647)
    assert np.random.randint(1000) == after


@pytest.mark.parametrize("name", NAMES)
def test_defaults_and_keywords(name):
    fn = MODULES[name][0]
    pop = np.arange(60.0).reshape(10, 6)
    np.random.seed(9)
    ref = fn(pop, 0.7, False, None, False)
    for call in (lambda: fn(pop), lambda: fn(pop, None, None, None, None),
                 lambda: fn(Parallel=None, GeneID=None, Half_N=None, XOVR=None, OldChrom=pop)):
        np.random.seed(9)
        np.testing.assert_array_equal(call(), ref)
    with pytest.raises(TypeError):
        fn(pop, RecOpt=0.5)
    with pytest.raises(TypeError):
        fn(pop, "0.5")


@pytest.mark.parametrize("name,title", [
    ("cxriffle", "cxriffle : function - 洗牌交叉(Shuffle crossover)"),
    ("cxrun", "cxrun : function - 指数交叉(Exponential crossover)"),
    ("cxriffrun", "cxriffrun : function - 洗牌指数交叉(Shuffled exponential crossover)"),
])
def test_help_text(name, title):
    doc = MODULES[name][0].__doc__
    assert doc.splitlines()[0] == title
    assert doc.rstrip().endswith("Core version: 2.7")
    assert f"NewChrom = {name}(OldChrom, XOVR, Half_N, GeneID, Parallel)" in doc
    # only the shuffle crossover ignores the rate in global mode
    assert ("全局交叉时XOVR不起作用" in doc) == (name == "cxriffle")


@pytest.mark.parametrize("name", NAMES)
@pytest.mark.parametrize("half_n", [False, True, 4])
def test_one_gene_per_group_is_the_plain_kernel(name, half_n):
    pop = np.arange(42, dtype=np.int32).reshape(6, 7)
    outs = []
    for gid in (None, np.arange(7) * 3 - 5):
        np.random.seed(12)
        outs.append(MODULES[name][0](pop, 0.6, half_n, gid, True))
    np.testing.assert_array_equal(outs[0], outs[1])
