"""The crossover frame: argument checks, seed draw, element types, pairing row
counts, gene-ID handling and the list path, for every module built on it.

Each crossover module is the same frame with its own row below; the tests
here assert nothing about which genes a kernel exchanges, only what the frame
guarantees (every child gene or chromosome comes from a source row)."""
import importlib
from collections import namedtuple

import numpy as np
import pytest

from models import libc
from models import numpy_draws as draws

Row = namedtuple("Row", "name rate rate_default rate_msg parallel_msg parallel_first title")

FRAME_MODULES = [
    Row("cxtwo", "XOVR", 0.7,
        "error in cxtwo: XOVR must be in [0,1]. (交叉概率XOVR必须在[0, 1]之间。)",
        "error in cxtwo: Parallel must be None, True or False. (传入参数Parallel必须是None, True或者False。)",
        False, "cxtwo : function - 两点交叉(Double-point crossover)"),
    Row("cxriffle", "XOVR", 0.7,
        "error in cxriffle: XOVR must be in [0,1]. (交叉概率XOVR必须在[0, 1]之间。)",
        "error in cxriffle: Parallel must be None, True or False. (传入参数Parallel必须是None,True或者False。)",
        False, "cxriffle : function - 洗牌交叉(Shuffle crossover)"),
    Row("cxrun", "XOVR", 0.7,
        "error in cxrun: XOVR must be in [0,1]. (交叉概率XOVR必须在[0, 1]之间。)",
        "error in cxrun: Parallel must be None, True or False. (传入参数Parallel必须是None, True或者False。)",
        False, "cxrun : function - 指数交叉(Exponential crossover)"),
    Row("cxriffrun", "XOVR", 0.7,
        "error in cxriffrun: XOVR must be in [0,1]. (交叉概率XOVR必须在[0, 1]之间。)",
        "error in cxriffrun: Parallel must be None, True or False. (传入参数Parallel必须是None,True或者False。)",
        True, "cxriffrun : function - 洗牌指数交叉(Shuffled exponential crossover)"),
    Row("mixpick", "RecOpt", 0.5,
        "error in mixpick: RecOpt must be in [0,1]. (重组概率RecOpt必须在[0, 1]之间。)",
        "error in mixpick: Parallel must be None, True or False. (传入参数Parallel必须是None, True或者False。)",
        False, "mixpick : function - 离散重组(Discrete recombination)"),
    Row("cxflat", "XOVR", 0.5,
        "error in cxflat: XOVR must be in [0,1]. (交叉概率XOVR必须在[0, 1]之间。)",
        "error in cxflat: Parallel must be None, True or False. (传入参数Parallel必须是None,True或者False。)",
        False, "cxflat : function - 均匀分布交叉(Uniform distribution crossover)"),
    Row("cxone", "XOVR", 0.7,
        "error in cxone: XOVR must be in [0,1]. (交叉概率XOVR必须在[0, 1]之间。)",
        "error in cxone: Parallel must be None, True or False. (传入参数Parallel必须是None,True或者False。)",
        False, "cxone : function - 单点交叉(Single-point crossover)"),
    Row("cxcoin", "XOVR", 0.7,
        "error in cxcoin: XOVR must be in [0,1]. (交叉概率XOVR必须在[0, 1]之间。)",
        "error in cxcoin: Parallel must be None, True or False. (传入参数Parallel必须是None,True或者False。)",
        False, "cxcoin : function - 二项式分布交叉(Binomial distribution crossover)"),
]


@pytest.fixture(params=FRAME_MODULES, ids=lambda r: r.name)
def mod(request):
    row = request.param
    fn = getattr(importlib.import_module("morvex.core." + row.name), row.name)
    return row, fn


def half_msg(name):
    return f"error in {name}: Half_N error. (传入参数Half_N有误，详见API文档。)"


def list_msg(name):
    return f"error in {name}: There must be one or more Chroms in OldChroms list. (OldChroms所包含的染色体矩阵个数不能为0。)"


def pop(nind=6, lind=5, dtype=np.float64):
    return (np.arange(nind * lind).reshape(nind, lind) * 10).astype(dtype)


# ------------------------------------------------------------ binding --

def test_binding_errors(mod):
    row, fn = mod
    n = row.name
    cases = [
        ((), {}, f"{n}() takes at least 1 positional argument (0 given)"),
        ((pop(),) * 6, {}, f"{n}() takes at most 5 positional arguments (6 given)"),
        ((pop(),), {"foo": 1}, f"{n}() got an unexpected keyword argument 'foo'"),
        ((pop(), 0.5), {row.rate: 0.5}, f"{n}() got multiple values for keyword argument '{row.rate}'"),
        ((), {row.rate: 0.5}, f"{n}() takes at least 1 positional argument (0 given)"),
    ]
    for args, kw, msg in cases:
        with pytest.raises(TypeError) as e:
            fn(*args, **kw)
        assert str(e.value) == msg


def test_positional_and_keyword_calls_agree(mod):
    row, fn = mod
    p, g = pop(8, 6), np.array([1, 1, 2, 2, 3, 3])
    np.random.seed(4)
    a = fn(p, 0.6, 3, g, True)
    np.random.seed(4)
    b = fn(Parallel=True, GeneID=g, Half_N=3, OldChrom=p, **{row.rate: 0.6})
    np.testing.assert_array_equal(a, b)


def test_help_text(mod):
    row, fn = mod
    doc = fn.__doc__
    assert doc.splitlines()[0] == row.title
    assert doc.splitlines()[-1] == "Core version: 2.7"
    assert row.rate in doc and "Half_N" in doc and "GeneID" in doc and "Parallel" in doc


# ------------------------------------------------------------- checks --

@pytest.mark.parametrize("bad", [-0.1, 1.5, 2, -1, float("inf")])
def test_rate_out_of_range(mod, bad):
    row, fn = mod
    n, out = draws(lambda: fn(pop(), bad))
    assert n == 0 and isinstance(out, RuntimeError) and str(out) == row.rate_msg


@pytest.mark.parametrize("bad", ["0.5", [0.5]])
def test_rate_that_cannot_be_compared(mod, bad):
    _, fn = mod
    n, out = draws(lambda: fn(pop(), bad))
    assert n == 0 and isinstance(out, TypeError)


@pytest.mark.parametrize("bad", [1, 0, np.bool_(True), "True", 1.0])
def test_parallel_must_be_bool_or_none(mod, bad):
    row, fn = mod
    n, out = draws(lambda: fn(pop(), 0.5, False, None, bad))
    assert n == 0 and isinstance(out, RuntimeError) and str(out) == row.parallel_msg


@pytest.mark.parametrize("bad", [0, -1, 2.0, np.int64(3), "1", [1]])
def test_half_n_errors(mod, bad):
    row, fn = mod
    n, out = draws(lambda: fn(pop(), 0.5, bad))
    assert n == 0 and isinstance(out, RuntimeError) and str(out) == half_msg(row.name)


def test_check_order(mod):
    row, fn = mod
    with pytest.raises(RuntimeError) as e:
        fn(pop(), 2, 0, None, 1)
    assert str(e.value) == (row.parallel_msg if row.parallel_first else row.rate_msg)
    with pytest.raises(RuntimeError) as e:
        fn(pop(), 0.5, 0, None, 1)
    assert str(e.value) == row.parallel_msg
    with pytest.raises(RuntimeError) as e:
        fn(pop(), 0.5, 0, None, None)
    assert str(e.value) == half_msg(row.name)


def test_defaults_and_rate_forms(mod):
    row, fn = mod
    p = pop(10, 7)

    def run(*a, **k):
        np.random.seed(17)
        return fn(p, *a, **k)

    ref = run(row.rate_default, False, None, False)
    for same in (run(), run(None), run(None, None, None, None)):
        np.testing.assert_array_equal(same, ref)
    np.testing.assert_array_equal(run(True), run(1.0))
    np.testing.assert_array_equal(run(False), run(0.0))
    np.testing.assert_array_equal(run(np.float64(0.25)), run(0.25))
    assert run(float("nan")).shape == p.shape  # NaN passes the check


def test_same_seed_same_result_and_one_draw(mod):
    _, fn = mod
    p = pop(9, 6)
    for args in ((0.9,), (0.9, True), (0.9, 4), (0.9, False, np.array([0, 0, 1, 1, 2, 2])), (0.9, False, None, True)):
        n1, a = draws(lambda: fn(p, *args))
        n2, b = draws(lambda: fn(p, *args))
        assert n1 == n2 == 1
        np.testing.assert_array_equal(a, b)


# ------------------------------------------------------ element types --

@pytest.mark.parametrize("dtype,result", [
    (np.float64, np.float64), (np.int64, np.int32), (np.int32, np.int32),
    (np.float32, None), (np.int16, None), (np.bool_, None), (object, None), (np.uint32, None),
    # byte-swapped genes are their element type, read through a native copy
    (np.dtype(">f8"), np.float64), (np.dtype(">i4"), np.int32), (np.dtype(">i8"), np.int32),
])
def test_element_type_table(mod, dtype, result):
    _, fn = mod
    for half_n in (False, True, 3):
        n, out = draws(lambda: fn(pop(4, 3, dtype), 0.5, half_n))
        assert n == 1
        if result is None:
            assert out is None
        else:
            assert out.dtype == result and out.flags.c_contiguous


@pytest.mark.parametrize("dtype", [np.float32, np.int64, np.int32, np.float64, object])
def test_one_row_is_a_plain_copy(mod, dtype):
    _, fn = mod
    p = pop(1, 4, dtype)
    n, out = draws(lambda: fn(p, 0.5, 2, "not looked at"))
    assert n == 1 and out is not p and out.dtype == p.dtype
    np.testing.assert_array_equal(out, p)


def test_int64_conversion_is_exact_and_range_checked(mod):
    row, fn = mod
    edge = [2**31 - 1, -2**31, 7, -7]
    p = np.array([edge] * 4, dtype=np.int64)  # equal rows: any crossing gives them back
    out = fn(p, 0.5)
    assert out.dtype == np.int32
    np.testing.assert_array_equal(out, p)
    for bad in (2**31, -2**31 - 1, 2**40):
        q = p.copy()
        q[3, 1] = bad
        n, e = draws(lambda: fn(q, 0.5))
        assert n == 1 and isinstance(e, ValueError) and str(e).startswith(f"error in {row.name}: ")
    np.testing.assert_array_equal(p, [edge] * 4)


# ---------------------------------------------------------- row counts --

@pytest.mark.parametrize("nind,half_n,rows", [
    (5, True, 2), (5, False, 5), (5, None, 5), (4, 10, 4), (4, 1, 1), (6, 3, 3), (2, True, 1), (3, True, 1),
    (0, False, 0), (0, True, 0), (0, 2, 0), (4, 2**70, 4),
])
def test_result_rows(mod, nind, half_n, rows):
    _, fn = mod
    for dtype in (np.float64, np.int32):
        out = fn(pop(nind, 4, dtype), 0.7, half_n)
        assert out.shape == (rows, 4)


@pytest.mark.parametrize("half_n,rows", [(False, 5), (True, 2), (3, 3)])
def test_zero_columns_give_an_empty_result_without_a_kernel(mod, half_n, rows):
    _, fn = mod
    for dtype, rtype in ((np.float64, np.float64), (np.int64, np.int32)):
        libc.srand(31337)
        n, out = draws(lambda: fn(np.empty((5, 0), dtype), 0.7, half_n, np.array([], dtype=np.int32)))
        assert n == 1 and out.shape == (rows, 0) and out.dtype == rtype
        nxt = libc.rand()
        libc.srand(31337)
        assert nxt == libc.rand()  # the C generator was not touched


# ------------------------------------------------------- shape faults --

@pytest.mark.parametrize("bad", [np.zeros(5), np.zeros((2, 2, 2)), np.float64(3.0)])
def test_matrix_must_be_two_dimensional(mod, bad):
    row, fn = mod
    n, e = draws(lambda: fn(bad))
    assert n == 1 and isinstance(e, ValueError) and str(e).startswith(f"error in {row.name}: ")


@pytest.mark.parametrize("shape", [(2**31, 2), (2, 2**31), (2**33, 1)])
def test_dimensions_beyond_32_bits(mod, shape):
    row, fn = mod
    huge = np.broadcast_to(np.float64(1.0), shape)
    n, e = draws(lambda: fn(huge))
    assert n == 1 and isinstance(e, ValueError) and str(e).startswith(f"error in {row.name}: ")


@pytest.mark.parametrize("bad", [None, (pop(), pop()), 3, "abc"])
def test_no_shape_is_attribute_error(mod, bad):
    _, fn = mod
    n, e = draws(lambda: fn(bad))
    assert n == 1 and isinstance(e, AttributeError)


def test_unaligned_and_readonly_input_read_like_a_copy(mod):
    _, fn = mod
    for dtype in (np.float64, np.int32, np.int64):
        ref = pop(6, 5, dtype)
        raw = bytearray(ref.nbytes + 1)
        odd = np.frombuffer(raw, dtype=dtype, offset=1, count=ref.size).reshape(6, 5)
        odd[...] = ref
        odd.flags.writeable = False
        assert not odd.flags.aligned
        np.random.seed(12)
        a = fn(odd, 0.9)
        np.random.seed(12)
        np.testing.assert_array_equal(a, fn(ref, 0.9))


@pytest.mark.filterwarnings("ignore::PendingDeprecationWarning")  # numpy.matrix
def test_array_subclasses_read_like_plain_arrays(mod):
    # a plain ndarray's shape is read directly, a subclass's through its shape attribute
    _, fn = mod

    class Pop(np.ndarray):
        pass

    p = pop(7, 5)
    for half_n in (False, True, 4):
        np.random.seed(6)
        ref = fn(p, 0.9, half_n)
        for same in (p.view(Pop), np.asmatrix(p)):
            np.random.seed(6)
            out = fn(same, 0.9, half_n)
            assert type(out) is np.ndarray
            np.testing.assert_array_equal(out, ref)
    one = np.asmatrix(pop(1, 3))
    assert type(fn(one)) is np.matrix  # the one-row copy is the input's own copy


# ------------------------------------------------------------- GeneID --

def test_gene_id_is_never_written_and_groups_alike_every_call(mod):
    _, fn = mod
    p = pop(8, 6)
    gid = np.array([2, 0, 1, 0, 2, 1], dtype=np.int32)
    np.random.seed(3)
    a = fn(p, 0.9, False, gid)
    np.testing.assert_array_equal(gid, [2, 0, 1, 0, 2, 1])
    np.random.seed(3)
    b = fn(p, 0.9, False, gid)
    np.testing.assert_array_equal(a, b)
    for half_n in (True, 3):
        fn(p, 0.9, half_n, gid)
        np.testing.assert_array_equal(gid, [2, 0, 1, 0, 2, 1])


def test_gene_id_conversions(mod):
    _, fn = mod
    p = pop(10, 4)

    def run(g, half_n=False):
        np.random.seed(8)
        return fn(p, 1.0, half_n, g)

    for half_n in (False, True, 4):
        ref = run(np.array([0, 0, 1, 1], dtype=np.int32), half_n)
        np.testing.assert_array_equal(run(np.array([0.5, 0.7, 1.2, 1.9]), half_n), ref)  # truncated
        np.testing.assert_array_equal(run(np.array([0, 0, 1, 1], dtype=np.int64), half_n), ref)
        wraps = np.array([2**32, 0, 1, 2**32 + 1], dtype=np.int64)  # numpy's cast: modulo 2^32
        np.testing.assert_array_equal(run(wraps, half_n), run(wraps.astype(np.int32), half_n))
        np.testing.assert_array_equal(run(np.array([0, 0, 1, 1], dtype=">i8"), half_n), ref)
        np.testing.assert_array_equal(run(np.array([0, 9, 0, 9, 1, 9, 1, 9])[::2], half_n), ref)  # strided
        np.testing.assert_array_equal(run(np.array([0, 0, 1, 1, 5, -3], dtype=np.int32), half_n), ref)  # longer


def test_gene_id_faults(mod):
    row, fn = mod
    p = pop(6, 4)
    for half_n in (False, True, 3):
        n, e = draws(lambda: fn(p, 0.5, half_n, [0, 0, 1, 1]))
        assert n == 1 and isinstance(e, AttributeError)
        for bad in (np.zeros((2, 2), dtype=np.int32), np.array([0, 1, 2], dtype=np.int32), np.int32(1)):
            n, e = draws(lambda: fn(p, 0.5, half_n, bad))
            assert n == 1 and isinstance(e, ValueError) and str(e).startswith(f"error in {row.name}: ")


@pytest.mark.parametrize("scalar", [np.int32(0), np.float64(0.0), np.int64(2)])
def test_gene_id_numpy_scalar_is_not_one_dimensional(mod, scalar):
    # a numpy scalar has flags and a dtype but no dimension: it is not a 1-D
    # array of Lind IDs, even for a single gene
    row, fn = mod
    for half_n in (False, True, 3):
        n, e = draws(lambda: fn(pop(4, 1), 0.5, half_n, scalar))
        assert n == 1 and isinstance(e, ValueError) and str(e).startswith(f"error in {row.name}: ")


def test_gene_id_not_examined_without_a_kernel(mod):
    _, fn = mod
    assert fn(pop(4, 3, np.float32), 0.5, False, "bogus") is None
    assert fn(pop(4, 3, np.int16), 0.5, 2, [1, 2]) is None


# ----------------------------------------------------- caller's arrays --

def test_caller_population_unchanged(mod):
    _, fn = mod
    for dtype in (np.float64, np.int32, np.int64):
        p = pop(7, 5, dtype)
        frozen = p.copy()
        for half_n in (False, True, 5):
            out = fn(p, 1.0, half_n, np.array([1, 0, 1, 0, 2]))
            assert not np.shares_memory(out, p)
            np.testing.assert_array_equal(p, frozen)


def test_pairwise_children_come_from_their_pair(mod):
    _, fn = mod
    p = pop(7, 6)
    for half_n in (False, True):
        out = fn(p, 1.0, half_n)
        for r, child in enumerate(out):
            genes = (child // 10).astype(int)
            assert np.all(genes % 6 == np.arange(6))  # every gene stays at its position
            src = set(genes // 6)
            assert src <= ({r % 3, r % 3 + 3} if r < 6 else {6})


# ----------------------------------------------------------- list path --

def test_empty_list(mod):
    row, fn = mod
    n, e = draws(lambda: fn([], 0.5, True, "x"))
    assert n == 1 and isinstance(e, RuntimeError) and str(e) == list_msg(row.name)


def test_list_with_one_row_returns_the_same_matrices(mod):
    _, fn = mod
    mats = [pop(1, 3), pop(1, 2, np.float32)]
    n, out = draws(lambda: fn(mats, 0.5, 3))
    assert n == 1 and type(out) is list and out is not mats
    assert all(a is b for a, b in zip(out, mats))


def test_list_keeps_element_types_and_moves_whole_chromosomes(mod):
    _, fn = mod
    a, b = pop(4, 3, np.int64), pop(4, 5, np.float32) + 1
    keep = a.copy(), b.copy()
    for half_n, rows in ((False, 4), (True, 2), (3, 3)):
        out = fn([a, b], 1.0, half_n, np.zeros((3, 3)))  # GeneID ignored for a list
        assert [m.dtype for m in out] == [np.int64, np.float32]
        assert [m.shape for m in out] == [(rows, 3), (rows, 5)]
        for m, src in zip(out, (a, b)):
            for r in m:
                assert any(np.array_equal(r, s) for s in src)
    np.testing.assert_array_equal(a, keep[0])
    np.testing.assert_array_equal(b, keep[1])


def test_list_rows_beyond_the_first_matrix_never_appear(mod):
    _, fn = mod
    a, b = pop(4, 2), pop(6, 2) + 1
    out = fn([a, b], 1.0)
    assert out[1].shape == (4, 2)
    assert not np.isin(b[4:], out[1]).any()


def test_list_faults(mod):
    row, fn = mod
    n, e = draws(lambda: fn([np.float64(1.0), pop()]))
    assert n == 1 and isinstance(e, ValueError) and str(e).startswith(f"error in {row.name}: ")
    n, e = draws(lambda: fn([[1, 2], [3, 4]]))
    assert n == 1 and isinstance(e, AttributeError)
    n, e = draws(lambda: fn([pop(4, 2), pop(3, 2)], 1.0, False))
    assert n == 1 and isinstance(e, IndexError)


def test_list_subclass_is_a_list(mod):
    _, fn = mod

    class Chroms(list):
        pass

    out = fn(Chroms([pop(4, 2), pop(4, 3)]), 0.5)
    assert isinstance(out, list) and len(out) == 2
