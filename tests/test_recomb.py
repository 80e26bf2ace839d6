"""What the four real-valued recombination operators (mixray, mixmid,
mixgauss, mixsimbin) share: argument checks, messages and their order, the
early returns, the seed draw, pairing by Half_N, rates, Parallel seeding and
the refusal of populations that are not matrices.  Exact values and each
operator's own arguments: test_mixray, test_mixmid, test_mixgauss,
test_mixsimbin."""
import importlib
import sys
from collections import namedtuple

import numpy as np
import pytest

from _recomb_model import check_exact, population
from models import numpy_draws as seed_draws

pytestmark = pytest.mark.skipif(not sys.platform.startswith("linux"), reason="glibc generator")

Row = namedtuple("Row", "name rate rate_msg extra parallel_msg early title")

ROWS = [
    Row("mixray", "RecOpt", "error in mixray: RecOpt must be in [0,1]. (重组概率RecOpt必须在[0, 1]之间。)", "Alpha",
        "error in mixray: Parallel must be None, True or False. (传入参数Parallel必须是None, True或者False。)",
        "copy", "mixray : function - 线性重组(Line recombination)"),
    Row("mixmid", "RecOpt", "error in mixmid: RecOpt must be in [0,1]. (重组概率RecOpt必须在[0, 1]之间。)", "Alpha",
        "error in mixmid: Parallel must be None, True or False. (传入参数Parallel必须是None, True或者False。)",
        "same", "mixmid : function - 中间重组(Intermediate recombination)"),
    Row("mixgauss", "XOVR", "error in mixgauss: XOVR must be in [0,1]. (交叉概率XOVR必须在[0, 1]之间。)", "A",
        "error in mixgauss: Parallel must be None, True or False. (传入参数Parallel必须是None,True或者False。)",
        "same", "mixgauss : function - 正态分布交叉(Normal Distribution Crossover)"),
    Row("mixsimbin", "XOVR", "error in mixsimbin: XOVR must be in [0,1]. (交叉概率XOVR必须在[0, 1]之间。)", "n",
        "error in mixsimbin: Parallel must be None, True or False. (传入参数Parallel必须是None, True或者False。)",
        "copy", "mixsimbin : function - 模拟二进制交叉(Simulated Binary Crossover)"),
]


@pytest.fixture(params=ROWS, ids=lambda r: r.name)
def mod(request):
    row = request.param
    return row, getattr(importlib.import_module("morvex.core." + row.name), row.name)


def half_msg(name):
    return f"error in {name}: Half_N error. (传入参数Half_N有误，详见API文档。)"


# ------------------------------------------------------- checks, order --

def test_help_text_and_signature(mod):
    row, fn = mod
    assert fn.__doc__.startswith(row.title + "\n")
    assert f"{row.name}(OldChrom, {row.rate}, Half_N, {row.extra}, Parallel)" in fn.__doc__
    with pytest.raises(TypeError):
        fn()
    with pytest.raises(TypeError, match="at most 5"):
        fn(population(4, 3), 0.5, False, None, False, 1)
    with pytest.raises(TypeError, match="unexpected keyword"):
        fn(population(4, 3), Rate=0.5)
    with pytest.raises(TypeError, match="multiple values"):
        fn(population(4, 3), 0.5, OldChrom=1)


@pytest.mark.parametrize("args, which", [
    # (rate, Half_N, extra, Parallel): the first fault is the one reported
    ((5, 0, "bad", 1), "parallel"),
    ((5, 0, "bad", None), "rate"),
    ((-0.1, 0, "bad", False), "rate"),
    ((0.5, 0, "bad", True), "half"),
    ((0.5, -1, None, False), "half"),
    ((0.5, 2.0, None, False), "half"),
    ((0.5, np.int64(2), None, False), "half"),
    ((0.5, "1", None, False), "half"),
])
def test_messages_in_order_and_no_seed_drawn(mod, args, which):
    row, fn = mod
    msg = {"parallel": row.parallel_msg, "rate": row.rate_msg, "half": half_msg(row.name)}[which]
    n, err = seed_draws(lambda: fn(population(4, 3), *args))
    assert isinstance(err, RuntimeError) and str(err) == msg
    assert n == 0


@pytest.mark.parametrize("parallel", [1, 0, "True", np.bool_(True)])
def test_parallel_must_be_none_or_bool(mod, parallel):
    row, fn = mod
    with pytest.raises(RuntimeError) as e:
        fn(population(4, 3), Parallel=parallel)
    assert str(e.value) == row.parallel_msg


def test_rate_that_does_not_compare_raises_the_interpreters_error(mod):
    _, fn = mod
    with pytest.raises(TypeError):
        fn(population(4, 3), "0.5")


# ------------------------------------------------------- early return --

@pytest.mark.parametrize("dtype", [np.int64, np.float32])
def test_one_row_comes_back_before_the_checks_without_a_seed(mod, dtype):
    row, fn = mod
    pop = np.arange(3, dtype=dtype).reshape(1, 3)
    n, out = seed_draws(lambda: fn(pop, 5, -3, [1], None))
    assert n == 0
    if row.early == "same":
        assert out is pop
    else:
        assert out is not pop and out.dtype == dtype
        np.testing.assert_array_equal(out, pop)
    with pytest.raises(RuntimeError, match="Parallel"):
        fn(pop, Parallel=3)


def test_mixgauss_returns_any_population_of_fewer_than_two_rows_itself():
    from morvex.core.mixgauss import mixgauss
    for pop in (np.empty((0, 4)), np.ones(1), np.ones((1, 2, 3)), np.empty(0, dtype=np.int8)):
        n, out = seed_draws(lambda: mixgauss(pop, 5, 0, -1))
        assert out is pop and n == 0


@pytest.mark.parametrize("shape", [(1,), (2,), (5,), (3, 2, 2), (1, 2, 2)])
def test_a_population_that_is_not_a_matrix_is_refused_before_the_one_row_return(mod, shape):
    row, fn = mod
    pop = np.ones(shape)
    if row.name == "mixgauss" and shape[0] < 2:
        return  # returned as it is (above)
    n, err = seed_draws(lambda: fn(pop))
    assert isinstance(err, ValueError) and "to unpack" in str(err)
    assert n == 0


def test_a_0d_array_is_refused(mod):
    _, fn = mod
    with pytest.raises(ValueError, match="to unpack"):
        fn(np.array(2.0))
    with pytest.raises(AttributeError):
        fn([[1.0, 2.0], [3.0, 4.0]])


class Shaped:
    """An object claiming a shape it does not have."""

    def __init__(self, shape, data=None):
        self.shape = shape
        self.data = data

    def __array__(self, dtype=None, copy=None):
        return np.asarray(self.data, dtype=dtype)


def test_dimensions_beyond_32_bits_raise_overflow_error(mod):
    _, fn = mod
    for shape in [(2**31, 3), (3, 2**31), (2**40, 2**40)]:
        with pytest.raises(OverflowError, match="value too large to convert to int"):
            fn(Shaped(shape))


def test_a_shape_that_lies_is_caught_before_any_kernel_reads(mod):
    row, fn = mod
    with pytest.raises(ValueError, match=f"error in {row.name}: OldChrom must be a 2-D"):
        fn(Shaped((6, 6), np.ones((2, 2))))


# ------------------------------------------------------------ pairing --

@pytest.mark.parametrize("half_n, rows", [(False, 7), (None, 7), (True, 3), (1, 1), (3, 3), (10, 7),
                                          (2**31 + 5, 7), (2**70, 7)])
def test_result_rows_per_half_n(mod, half_n, rows):
    _, fn = mod
    out = fn(population(7, 4, np.int32), 0.5, half_n)
    assert out.shape == (rows, 4) and out.dtype == np.float64 and out.flags.c_contiguous


def test_odd_last_row_is_copied_and_ignored_with_half_n_true(mod):
    _, fn = mod
    pop = population(7, 5)
    np.testing.assert_array_equal(fn(pop, 1.0, False)[6], pop[6])
    # with True, row 6 takes part in nothing: changing it changes nothing
    other = pop.copy()
    other[6] = 99.0
    np.random.seed(3)
    a = fn(pop, 1.0, True)
    np.random.seed(3)
    np.testing.assert_array_equal(fn(other, 1.0, True), a)


@pytest.mark.parametrize("nind, lind", [(0, 4), (0, 0), (6, 0)])
@pytest.mark.parametrize("half_n", [False, True, 3])
def test_empty_populations(mod, nind, lind, half_n):
    row, fn = mod
    pop = np.empty((nind, lind))
    n, out = seed_draws(lambda: fn(pop, 0.5, half_n))
    if row.name == "mixgauss" and nind < 2:
        assert out is pop and n == 0
        return
    want = {False: nind, True: nind // 2, 3: min(3, nind)}[half_n]
    assert n == 1 and out.shape == (want, lind) and out.dtype == np.float64


# -------------------------------------------------------------- rates --

@pytest.mark.parametrize("rate", [0, 0.0, float("nan")])
@pytest.mark.parametrize("parallel", [False, True])
def test_rate_0_and_nan_copy_every_pair(mod, rate, parallel):
    _, fn = mod
    pop = population(7, 6, np.int32)
    np.testing.assert_array_equal(fn(pop, rate, False, None, parallel), pop.astype(np.float64))
    np.testing.assert_array_equal(fn(pop, rate, True, None, parallel), pop[:3].astype(np.float64))


def test_rate_1_crosses_every_pair_and_global_mode_ignores_the_rate(mod):
    row, fn = mod
    pop = population(8, 30)
    out = fn(pop, 1, False)
    assert all((out[k] != pop[k]).any() for k in range(8))
    np.random.seed(5)
    g0 = fn(pop, 0, 8)
    np.random.seed(5)
    np.testing.assert_array_equal(fn(pop, 1, 8), g0)
    assert (g0 != pop).any()


# ------------------------------------------------------ seed, Parallel --

@pytest.mark.parametrize("half_n", [False, True, 4])
@pytest.mark.parametrize("parallel", [False, True])
def test_one_seed_per_call_and_exact_reproduction(mod, half_n, parallel):
    _, fn = mod
    pop = population(9, 6)
    n, out = seed_draws(lambda: fn(pop, 0.6, half_n, None, parallel))
    assert n == 1
    np.random.seed(99)
    np.testing.assert_array_equal(fn(pop, 0.6, half_n, None, parallel), out)
    # None and False are the same Parallel
    if not parallel:
        np.random.seed(99)
        np.testing.assert_array_equal(fn(pop, 0.6, half_n, None, None), out)


def test_a_failed_conversion_comes_after_the_seed_draw(mod):
    _, fn = mod
    pop = np.array([["a", "b"], ["c", "d"]])
    n, err = seed_draws(lambda: fn(pop))
    assert isinstance(err, ValueError) and n == 1


@pytest.mark.parametrize("half_n", [False, True])
def test_parallel_pairs_depend_only_on_their_own_seed(mod, half_n):
    """Pair k draws from randDelta + k alone: whatever the pairs before it
    drew (crossing at rate 1, or only some of them at rate 0.5), a pair that
    crosses gives the same children, and changing other rows changes nothing."""
    _, fn = mod
    pop = population(20, 8)
    h = 10
    np.random.seed(21)
    every = fn(pop, 1.0, half_n, None, True)
    np.random.seed(21)
    some = fn(pop, 0.5, half_n, None, True)
    crossed = [k for k in range(h) if (some[k] != pop[k]).any()]
    assert 0 < len(crossed) < h
    rows = crossed + ([] if half_n else [k + h for k in crossed])
    np.testing.assert_array_equal(some[rows], every[rows])
    other = pop.copy()
    other[[0, h]] += 1.0
    np.random.seed(21)
    changed = fn(other, 1.0, half_n, None, True)
    np.testing.assert_array_equal(changed[1:h], every[1:h])


def test_parallel_global_rows_are_seeded_row_by_row(mod):
    row, fn = mod
    pop = population(6, 5)
    np.random.seed(4)
    par = fn(pop, 0.5, 6, None, True)
    np.random.seed(4)
    ser = fn(pop, 0.5, 6, None, False)
    np.testing.assert_array_equal(par[0], ser[0])  # both seeded with randDelta first
    assert (par[1:] != ser[1:]).any()
    # row i of a parallel call is row i of any call long enough to hold it
    np.random.seed(4)
    np.testing.assert_array_equal(fn(pop, 0.5, 3, None, True), par[:3])


def test_the_callers_arrays_are_never_written(mod):
    row, fn = mod
    pop = np.asfortranarray(population(6, 5))
    keep = pop.copy()
    extra = {"mixray": np.linspace(0, 1, 6), "mixmid": np.full((6, 5), 0.5), "mixgauss": np.arange(5),
             "mixsimbin": np.arange(5)[::-1]}[row.name]
    extra_keep = extra.copy()
    for half_n in (False, True, 4):
        fn(pop, 1.0, half_n, extra, True)
    np.testing.assert_array_equal(pop, keep)
    np.testing.assert_array_equal(extra, extra_keep)


def test_a_view_gives_the_result_of_its_contiguous_copy(mod):
    row, fn = mod
    base = population(12, 10)
    view = base[::2, ::-1]
    np.random.seed(8)
    a = fn(view, 0.9, False)
    np.random.seed(8)
    np.testing.assert_array_equal(fn(np.ascontiguousarray(view), 0.9, False), a)


# ---------------------------------------------------------- long rows --

@pytest.mark.parametrize("name, lind, half_n, extra", [
    ("mixray", 300_000, False, None),    # a line per child: a few steps a gene
    ("mixray", 300_000, True, 0.7),
    ("mixray", 70_000, 2, 0.7),          # global: a draw thrown away after each seeding
    ("mixmid", 40_000, False, None),     # a factor drawn per gene and child
    ("mixmid", 70_000, 2, None),
    ("mixgauss", 40_000, False, None),
    ("mixgauss", 25_000, 2, None),
    ("mixsimbin", 25_000, True, None),
    ("mixsimbin", 20_000, 2, None),
])
@pytest.mark.parametrize("parallel", [False, True])
def test_rows_longer_than_a_poll_are_crossed_in_pieces_as_the_model_crosses_them_whole(name, lind, half_n, extra,
                                                                                       parallel):
    fn = getattr(importlib.import_module("morvex.core." + name), name)
    check_exact(fn, population(3, lind), 0.9, half_n, extra, parallel, 23)
