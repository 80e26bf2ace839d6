"""mkperm: permutation populations, drawn without replacement.

Exact values are checked against a small model of the pool draw on the C
library's own srand()/rand().
"""
import textwrap
import warnings

import numpy as np
import pytest
from hypothesis import given, settings
from hypothesis import strategies as st

from morvex.core.mkperm import mkperm

from models import glibc_only, libc, limits_address_space, run_python, seed_of, seeded

pytestmark = glibc_only

NIND_ERR = "error in mkperm: Nind must be an integer > 0. (种群规模Nind必须为一个大于0的整数。)"
SYNTAX_ERR = "error in mkperm: Invalid syntax of FieldDR. (FieldDR的格式错误。)"
FIELD_ERR = "error in mkperm: FieldDR must be a matrix with 3 rows. (译码矩阵FieldDR必须是3行的Numpy ndarray类型矩阵。)"
LIND_ERR = ("error in mkperm: Lind must be or smaller than Ub - Lb + 1 for permutation, see the help. "
            "(编码长度Lind必须不大于Ub - Lb + 1，详见help(mkperm)。)")
PARALLEL_ERR = "error in mkperm: Parallel must be None, True or False. (传入参数Parallel必须是None,True或者False。)"
RANGE_ERR = "error in mkperm: Ub - Lb + 1 must not exceed 536870911. (取值范围Ub - Lb + 1不能超过536870911。)"


def field(lb, ub, lind, vt=1):
    return np.array([[lb] * lind, [ub] * lind, [vt] * lind], dtype=float)


def model(nind, lind, lb, ub, delta, parallel):
    """Rows drawn with a fresh pool each: -1 marks a slot holding its own index."""
    n = ub - lb + 1
    out = np.empty((nind, lind), dtype=np.int32)
    for i in seeded(delta, parallel, nind):
        pool, rest = [-1] * n, n
        for j in range(lind):
            r = libc.rand() % rest
            v = r if pool[r] == -1 else pool[r]
            pool[r] = rest - 1 if pool[rest - 1] == -1 else pool[rest - 1]
            out[i, j] = lb + v
            if rest == 1:
                pool, rest = [-1] * n, n
            else:
                rest -= 1
    return out


@pytest.mark.parametrize("lb,ub,lind,flb,fub", [
    (1, 9, 5, 1, 9),
    (-3, -1, 3, -3, -1),  # full permutation: the pool runs dry at the last gene
    (5, 9, 2, 5, 9),
    (4, 4, 1, 4, 4),  # every gene still consumes one rand()
    (0, 4, 4, 0.9, 4.9),  # fractions truncated toward zero
    (0, 3, 2, -0.9, 3),
    (0, 40, 40, 0, 40),
    (2147483640, 2147483647, 8, 2147483640, 2147483647),
    (-2147483648, -2147483641, 5, -2147483648, -2147483641),
    (2147483640, 2147483647, 8, 2147483640.5, 2147483647.9),
    (-2147483648, -2147483641, 5, -2147483648.9, -2147483641.2),
    (-7, 999_993, 5, -7, 999_993),  # large divisors: rand() mod 10^6 - j
])
@pytest.mark.parametrize("parallel", [False, True])
def test_exact_values_and_generator_state(lb, ub, lind, flb, fub, parallel):
    delta = seed_of(17)
    np.random.seed(17)
    got = mkperm(6, field(flb, fub, lind), parallel)
    after_call = libc.rand()
    ref = model(6, lind, lb, ub, delta, parallel)
    assert got.dtype == np.int32 and got.shape == (6, lind)
    np.testing.assert_array_equal(got, ref)
    assert libc.rand() == after_call


@pytest.mark.parametrize("parallel", [False, True])
def test_rows_of_several_poll_blocks_exact(parallel):
    # whole permutations of 1,000 values: a few hundred rows between two
    # polls, so 800 rows take three blocks, drawn as by one loop
    delta = seed_of(3)
    np.random.seed(3)
    got = mkperm(800, field(0, 999, 1000), parallel)
    after_call = libc.rand()
    np.testing.assert_array_equal(got, model(800, 1000, 0, 999, delta, parallel))
    assert libc.rand() == after_call


@pytest.mark.parametrize("parallel", [False, True])
def test_prefix_rows_row_zero_and_one_numpy_draw(parallel):
    F = field(0, 30, 12)
    np.random.seed(6)
    ten = mkperm(10, F, parallel)
    next_after = np.random.randint(1000)
    np.random.seed(6)
    np.testing.assert_array_equal(mkperm(5, F, parallel), ten[:5])
    np.random.seed(6)
    np.testing.assert_array_equal(mkperm(1, F, not parallel)[0], ten[0])
    np.random.seed(6)
    np.random.randint(2, 2147483647)
    assert np.random.randint(1000) == next_after


@pytest.mark.parametrize("parallel", [False, True])
def test_rows_longer_than_a_poll_block(parallel):
    # more genes per row than the kernel draws between two polls: each row a
    # whole permutation, starting as a short row of the same range does
    L = 2**20 + 5
    np.random.seed(9)
    c = mkperm(2, field(-3, L - 4, L), parallel)
    for row in c:
        np.testing.assert_array_equal(np.sort(row), np.arange(-3, L - 3))
    np.random.seed(9)
    short = mkperm(2, field(-3, L - 4, 7), True)
    np.testing.assert_array_equal(c[:, :7] if parallel else c[:1, :7], short if parallel else short[:1])


@settings(max_examples=60, deadline=None)
@given(lb=st.integers(-1000, 1000), extra=st.integers(0, 40), lind=st.integers(1, 40),
       nind=st.integers(1, 8), parallel=st.booleans(), seed=st.integers(0, 2**31))
def test_rows_are_distinct_values_in_range(lb, extra, lind, nind, parallel, seed):
    ub = lb + lind - 1 + extra
    np.random.seed(seed)
    c = mkperm(nind, field(lb, ub, lind), parallel)
    assert c.shape == (nind, lind) and c.dtype == np.int32
    assert c.min() >= lb and c.max() <= ub
    for row in c:
        assert len(set(row.tolist())) == lind
        if extra == 0:
            np.testing.assert_array_equal(np.sort(row), np.arange(lb, ub + 1))


def test_small_ranges_and_row_two_ignored():
    c = mkperm(30, np.array([[5, 5], [9, 9], [1, 1]]))
    assert all(len(set(r)) == 2 and set(r) <= set(range(5, 10)) for r in c.tolist())
    c = mkperm(30, np.array([[-3, -3, -3], [-1, -1, -1], [1, 1, 1]]))
    assert all(sorted(r) == [-3, -2, -1] for r in c.tolist())
    np.random.seed(1)
    a = mkperm(5, field(0, 9, 6, vt=1))
    np.random.seed(1)
    F = field(0, 9, 6, vt=0)
    F[2] = [3, -1, 0.5, 7, 0, 2]
    np.testing.assert_array_equal(mkperm(5, F), a)


def _layouts():
    """FieldDR forms that are read from the buffer or go through numpy."""
    F = field(-2, 9, 5)
    strided = np.zeros((3, 10))
    strided[:, ::2] = F
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", PendingDeprecationWarning)
        matrix = np.asmatrix(F)
    return [("fortran", np.asfortranarray(F)), ("strided", strided[:, ::2]), ("int64", F.astype(np.int64)),
            ("int32", F.astype(np.int32)), ("float32", F.astype(np.float32)), ("bigendian", F.astype(">f8")),
            ("matrix", matrix), ("truncated", field(-2.9, 9.99, 5))]


@pytest.mark.parametrize("case,F", _layouts(), ids=[c for c, _ in _layouts()])
def test_element_types_and_layouts(case, F):
    np.random.seed(2)
    ref = mkperm(4, field(-2, 9, 5), True)
    np.random.seed(2)
    np.testing.assert_array_equal(mkperm(4, F, True), ref)


@pytest.mark.parametrize("F,exc,text", [
    (np.array([[2**53, 2**53 + 1], [9, 9], [1, 1]], dtype=np.int64), RuntimeError, SYNTAX_ERR),  # unequal as ints
    (np.array([[0.0, -0.0], [9, 9], [1, 1]]), None, None),  # -0.0 equals 0.0
    (np.array([[0.0, 0], [9, np.nan], [1, 1]]), RuntimeError, SYNTAX_ERR),
    (field(0, np.inf, 3), OverflowError, "cannot convert float infinity to integer"),
    (field(-np.inf, 3, 3), OverflowError, "cannot convert float infinity to integer"),
    (field(0, 2147483648.0, 3), OverflowError, "value too large to convert to int"),
    (field(-2147483649.0, 0, 3), OverflowError, "value too large to convert to int"),
    (field(-1e300, 0, 3), OverflowError, "value too large to convert to int"),
])
def test_bounds_read_from_the_buffer(F, exc, text):
    if exc is None:
        assert mkperm(2, F).shape == (2, 2)
        return
    with pytest.raises(exc) as e:
        mkperm(2, F)
    assert str(e.value) == text


def repeated(rows, dtype, lind):
    """A FieldDR whose rows repeat one element each (stride 0)."""
    return np.broadcast_to(np.array(rows, dtype)[:, None], (len(rows), lind))


# FieldDR rows of every element type are compared as numpy's == compares
# their elements, in place or by a repeated element; None: not constant.
@pytest.mark.parametrize("F,bounds", [
    (np.array([[0, 0], [1, 2], [1, 1]], np.uint8).view(bool), (0, 1)),  # any nonzero byte is True
    (np.array([[0, 1], [1, 1], [1, 1]], bool), None),
    (np.array([[0, 0, 1], [9, 9, 9], [1, 1, 1]], np.int8), None),
    (np.array([[3] * 3, [2**16 - 1] * 3, [1] * 3], np.uint16), (3, 2**16 - 1)),
    (np.array([[-2] * 3, [9] * 3, [1] * 3], ">i4"), (-2, 9)),
    (np.array([[0, 256], [9, 9], [1, 1]], ">i4"), None),
    (np.array([[2**63, 2**63 + 2**62], [9, 9], [1, 1]], np.uint64), None),
    (np.array([[0.0, -0.0, 0.0], [9] * 3, [1] * 3], np.float32), (0, 9)),
    (np.array([[0.0, 0.0], [9, np.nan], [1, 1]], np.float32), None),
    (repeated([np.nan, 9, 1], np.float32, 3), None),
    (repeated([1, 9, 1], np.float16, 3), (1, 9)),
    (repeated([np.nan, 9, 1], np.float16, 3), None),
    (repeated([np.nan, 9, 1], np.complex128, 3), None),
    (repeated([2, 9, 1], object, 3), (2, 9)),
    (np.array([[2, 2, 3], [9] * 3, [1] * 3], object), None),
])
def test_rows_compared_as_numpy_compares_their_elements(F, bounds):
    np.random.seed(3)
    if bounds is None:
        with pytest.raises(RuntimeError) as e:
            mkperm(4, F, True)
        assert str(e.value) == SYNTAX_ERR
        return
    a = mkperm(4, F, True)
    np.random.seed(3)
    np.testing.assert_array_equal(a, mkperm(4, field(*bounds, F.shape[1]), True))


def test_caller_array_unchanged_and_int_input():
    F = field(0, 9, 5)
    before = F.copy()
    np.random.seed(2)
    a = mkperm(4, F)
    np.testing.assert_array_equal(F, before)
    np.random.seed(2)
    np.testing.assert_array_equal(mkperm(4, F.astype(np.int64)), a)


@pytest.mark.parametrize("nind,rows", [(2.7, 2), (np.int64(3), 3), (True, 1), (np.float32(4.9), 4)])
def test_nind_integer_conversion(nind, rows):
    assert mkperm(nind, field(0, 9, 3)).shape == (rows, 3)


def test_parallel_none_is_false():
    np.random.seed(4)
    a = mkperm(5, field(0, 9, 4), None)
    np.random.seed(4)
    np.testing.assert_array_equal(mkperm(5, field(0, 9, 4)), a)


NONCONST = np.array([[0, 1, 0], [5, 5, 5], [1, 1, 1]], dtype=float)
NONCONST_UB = np.array([[0, 0, 0], [5, 6, 5], [1, 1, 1]], dtype=float)


@pytest.mark.parametrize("nind,F,parallel,exc,text", [
    ("3", field(0, 9, 3), 1, TypeError, "an integer is required"),
    (None, field(0, 9, 3), False, TypeError, "an integer is required"),
    (1e10, field(0, 9, 3), False, OverflowError, "value too large to convert to int"),
    (2**31, field(0, 9, 3), False, OverflowError, "value too large to convert to int"),
    (-(2**31) - 1, field(0, 9, 3), False, OverflowError, "value too large to convert to int"),
    (np.int64(2**40), field(0, 9, 3), False, OverflowError, "value too large to convert to int"),
    (0, NONCONST, 1, RuntimeError, NIND_ERR),
    (0.5, field(0, 9, 3), False, RuntimeError, NIND_ERR),
    (-2, field(0, 9, 3), False, RuntimeError, NIND_ERR),
    (3, np.vstack([NONCONST, NONCONST[:1]]), False, RuntimeError, SYNTAX_ERR),
    (3, NONCONST_UB, False, RuntimeError, SYNTAX_ERR),
    (3, field(np.nan, 9, 3), False, RuntimeError, SYNTAX_ERR),
    (3, field(0, 9, 3)[:2], False, RuntimeError, FIELD_ERR),
    (3, np.vstack([field(0, 9, 3), np.ones((1, 3))]), False, RuntimeError, FIELD_ERR),
    (3, field(0, 9, 3)[:1], False, IndexError, None),
    (3, np.zeros(3), False, IndexError, None),
    (3, np.zeros((3, 0)), False, IndexError, None),
    (3, [[0, 0], [5, 5], [1, 1]], False, TypeError, None),
    (3, field(np.inf, np.inf, 3), False, OverflowError, None),
    (3, field(0, 3e9, 3), False, OverflowError, "value too large to convert to int"),
    (3, field(5, 1, 3), "x", RuntimeError, LIND_ERR),
    (3, field(0, 1, 3), False, RuntimeError, LIND_ERR),
    (3, field(0, 9, 3), 0, RuntimeError, PARALLEL_ERR),
    (3, field(0, 9, 3), 1, RuntimeError, PARALLEL_ERR),
    (3, field(0, 9, 3), np.bool_(False), RuntimeError, PARALLEL_ERR),
    (3, field(0, 2**29 - 1, 3), "x", RuntimeError, PARALLEL_ERR),
    # ranges whose pool table is refused up front
    (3, field(0, 2**29 - 1, 3), False, ValueError, RANGE_ERR),
    (3, field(-(2**31), 2**31 - 1, 3), False, ValueError, RANGE_ERR),  # size 2^32, not a 32-bit wrap
    (3, field(-(2**31), 0, 3), False, ValueError, RANGE_ERR),
])
def test_errors_in_order_draw_nothing(nind, F, parallel, exc, text):
    np.random.seed(21)
    with pytest.raises(exc) as e:
        mkperm(nind, F, parallel)
    if text is not None:
        assert str(e.value) == text
    after = np.random.randint(1000)
    np.random.seed(21)
    assert np.random.randint(1000) == after


@limits_address_space
def test_pool_table_that_cannot_be_had_raises_memoryerror():
    # The largest range takes a 2 GiB table: refused under a tight address-space
    # limit of the child's own, below any limit it was started with.
    code = textwrap.dedent("""
        import resource
        import numpy as np
        from morvex.core.mkperm import mkperm
        F = np.array([[0.0] * 3, [2.0**29 - 2] * 3, [1.0] * 3])
        with open("/proc/self/status") as f:
            vm = next(int(l.split()[1]) for l in f if l.startswith("VmSize:")) * 1024
        resource.setrlimit(resource.RLIMIT_AS, (vm + (256 << 20), resource.getrlimit(resource.RLIMIT_AS)[1]))
        try:
            mkperm(2, F)
        except MemoryError:
            print("MemoryError")
        print(mkperm(2, np.array([[0.0] * 3, [9.0] * 3, [1.0] * 3])).shape)
    """)
    out = run_python("-c", code)
    assert out.returncode == 0, out.stderr
    assert out.stdout.split("\n")[:2] == ["MemoryError", "(2, 3)"]


def test_binding_and_help():
    with pytest.raises(TypeError, match=r"^mkperm\(\) takes at least 2 positional arguments \(1 given\)$"):
        mkperm(3)
    with pytest.raises(TypeError, match=r"^mkperm\(\) got multiple values for keyword argument 'Nind'$"):
        mkperm(3, field(0, 9, 3), Nind=2)
    np.random.seed(1)
    a = mkperm(FieldDR=field(0, 9, 3), Nind=3, Parallel=True)
    np.random.seed(1)
    np.testing.assert_array_equal(mkperm(3, field(0, 9, 3), True), a)
    lines = mkperm.__doc__.splitlines()
    assert lines[0] == "mkperm : function - 创建一个排列编码种群染色体矩阵(Create permutation chromosomes)"
    assert lines[-1] == "Core version: 2.7"
