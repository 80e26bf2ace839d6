"""pertdiff: donors, factors, masks and repair against the model drawn from
the C generator; the donor pool's small cases; the checks in their order; the
mended faults; result types; one seed draw; untouched arguments."""
import math

import numpy as np
import pytest
from hypothesis import given, settings
from hypothesis import strategies as st

from _realmut_model import SEED, seeds  # noqa: F401
from _realmut_model import pertdiff_model, repair_cases
from models import glibc_only, libc, one_seed_each, seeded
from morvex.core import _crand, _polled
from morvex.core.pertdiff import pertdiff

E = "error in pertdiff: "
ENC = E + "Encoding must be RI. (染色体编码必须是实整数值编码。)"
FDR_TYPE = E + "FieldDR must be a Numpy ndarray in 'pertdiff'. (译码矩阵FieldDR必须是numpy的array类型。)"
PAR = E + "Parallel must be None, True or False. (传入参数Parallel必须是None,True或者False。)"
FIX = E + "FixType must be an integer that is 1, 2, 3 or 4. (传入参数FixType必须是1,2,3或4。)"
MASK_INT = E + "Mask_N must be bigger than 0 when it is a integer. (当传入参数Mask_N是int类型时，它必须是正整数。)"
MASK_DIM = E + "The dimension of Mask_N must be 2 when it is a Numpy ndarray. (当传入参数Mask_N是Numpy ndarray类型时，它必须是2维的。)"
MASK_EL = (E + "The element of Mask_N must be True or False when Mask_N is a Numpy ndarray. "
           "(当传入参数Mask_N是Numpy ndarray类型时，它的元素必须是True或False。)")
MASK_COLS = (E + "The column number of Mask_N must be equal to Lind when Mask_N is a Numpy ndarray. "
             "(当传入参数Mask_N是Numpy ndarray类型时，它的列数必须等于OldChrom的列数。)")
MASK_TYPE = E + "Mask_N type error. (传入参数Mask_N的类型错误，详见API文档。)"
ROWS = E + "FieldDR must be a matrix with 3 rows. (译码矩阵FieldDR必须有3行。)"
COLS = E + "FieldDR and OldChrom disagree. (译码矩阵FieldDR的列数必须等于旧种群染色体矩阵的列数。)"
F_LIST = E + "F must contain two scale factors when it is a list. (当F是list时，它必须包含两个缩放因子。)"
F1_SCALAR = E + "F1 must be a scalar. (变异缩放因子F1必须是一个标量。)"
F2_SCALAR = E + "F2 must be a scalar. (变异缩放因子F2必须是一个标量。)"
F_TYPE = E + "F must be a scalar or a list. (输入参数F必须是一个标量或者list列表。)"
F_NEG = E + "All the F must be a bigger than 0. (所有的缩放因子F必须大于0。)"
XR_TYPE = E + "XrList must be a list. (XrList必须是list类型。)"
XR_LEN = E + "The length of XrList must not be over than 5. (输入参数XrList所包含的元素个数必须不超过5个)"
R0_LEN = E + "The length of r0 must be equal to others. (向量索引序列长度不一致，如果Mask_N为int，则传入的索引序列长度必须等于Mask_N。)"
R0_EL = E + "Some elements of r0 is illegal. (基向量索引序列r0的某些元素不合法。)"
R0_DATA = (E + "Data error of the parameter r0(or Xr0). "
           "(基向量索引r0或基向量矩阵Xr0的数据格式不正确，详见help(pertdiff)帮助文档。)")
R1_LEN = E + "r1 and OldChrom disagree. (差分向量索引序列r1的长度必须和种群规模相等。)"
R1_EL = E + "Some elements of r1 is illegal. (差分向量索引序列r1的某些元素不合法。)"
XR2_MAT = (E + "The row number of Xr2 must be equal to others, and its column number must be equal to Lind. "
           "(差分向量组成的矩阵的列数必须等于OldChrom的列数，或矩阵行数不一致，"
           "如果Mask_N为int，则传入的差分向量组成的矩阵的行数必须等于Mask_N。)")
R4_DATA = (E + "Data error of the parameter r4(or Xr4). "
           "(差分量索引r4或差分向量矩阵Xr4的数据格式不正确，详见help(pertdiff)帮助文档。)")
EMPTY = (E + "OldChrom must have at least one row when a vector is drawn at random. "
         "(当需要随机选取向量时，OldChrom必须至少有一行。)")

# Two continuous columns, one discrete, one continuous with lb = ub.
FIELD = np.array([[0.0, -5.0, 1.0, 2.0], [10.0, 5.0, 6.0, 2.0], [0.0, 0.0, 1.0, 0.0]])


def population(nind, seed=0):
    rng = np.random.default_rng(seed)
    return rng.uniform(-8.0, 14.0, size=(nind, FIELD.shape[1]))


def same(a, b):
    assert a.dtype == b.dtype and a.shape == b.shape
    np.testing.assert_array_equal(a, b)


# ------------------------------------------------------------------ model --

def _entries(kinds, n, nind, lind, rng):
    out = []
    for k in kinds:
        if k == "r":
            out.append(None)
        elif k == "i":
            out.append(rng.integers(0, nind, n).astype(np.float64) + 0.5)
        else:
            out.append(rng.uniform(-3.0, 12.0, (n, lind)))
    return out


@glibc_only
@pytest.mark.parametrize("nind,kinds,F,fix,mask_n,parallel", [
    (6, "rrr", 0.5, 1, None, False),
    (6, "rrr", None, 4, None, True),
    (6, "rrrrr", [0.3, None], 2, None, False),
    (6, "rirmr", [None, None], 3, 4, False),
    (7, "mii", 0.8, 4, 9, True),
    (5, "rrrrr", [0.2, 0.9], 4, "mask", False),
    (5, "rmr", None, 2, "mask", True),
    (1, "rrr", 0.7, 3, None, False),
    (2, "rrrrr", None, 1, None, False),
    (3, "rrr", 1.5, 4, None, True),
])
def test_matches_model(seeds, nind, kinds, F, fix, mask_n, parallel):
    rng = np.random.default_rng(nind + len(kinds))
    X = population(nind, nind)
    mask = None
    if isinstance(mask_n, str):
        mask = rng.random((nind + 1, FIELD.shape[1])) < 0.5
        mask_n, n = mask, nind + 1
    else:
        n = nind if mask_n is None else mask_n
    entries = _entries(kinds, n, nind, FIELD.shape[1], rng)
    got = pertdiff("RI", X, FIELD, entries, F, fix, mask_n, parallel)
    if F is None:
        F1 = F2 = -1.0
    elif isinstance(F, list):
        a, b = F
        a, b = (a if a is not None else b), (b if b is not None else a)
        F1, F2 = (-1.0, -1.0) if a is None else (a, b)
    else:
        F1 = F2 = F
    want = pertdiff_model(X, FIELD, entries, F1, F2, n, fix, SEED, parallel, mask)
    same(got, want)


# ----------------------------------------------------- repair, by FixType --

@pytest.mark.parametrize("fix,values,want", [
    (1, [0.0, 10.0, 5.0, 1e300, -math.inf, 12.0, -3.0], [0.0, 10.0, 5.0, 10.0, 0.0, 10.0, 0.0]),
    (2, [0.0, 10.0, 12.0, 20.0, -3.0, -10.0, math.inf], [0.0, 10.0, 2.0, 0.0, 7.0, 10.0, math.nan]),
    (3, [0.0, 10.0, 12.0, 20.0, 22.5, -3.0, -10.0], [0.0, 10.0, 8.0, 10.0, 7.5, 3.0, 0.0]),
    (4, [0.0, 10.0, 5.0, math.nan], [0.0, 10.0, 5.0, math.nan]),
])
def test_rules_on_given_base_with_zero_factor(seeds, fix, values, want):
    """F 0 with given vectors: the result is the base vector repaired."""
    n = len(values)
    F = np.array([[0.0], [10.0], [0.0]])
    X = np.zeros((2, 1))
    base = np.array(values).reshape(n, 1)
    idx = np.zeros(n)
    got = pertdiff("RI", X, F, [base, idx, idx], 0, fix, n)
    np.testing.assert_array_equal(got, np.array(want).reshape(n, 1))


@glibc_only
def test_random_repair_draws_only_for_values_outside(seeds):
    F = np.array([[0.0, 0.0, 0.0], [10.0, 10.0, 10.0], [0.0, 0.0, 0.0]])
    base = np.array([[10.0, 11.0, -math.inf]])
    idx = np.zeros(1)
    got = pertdiff("RI", np.zeros((3, 3)), F, [base, idx, idx], 0, 4, 1)
    libc.srand(SEED)
    first, second = libc.rand() * 2.0**-31, libc.rand() * 2.0**-31
    np.testing.assert_array_equal(got, [[10.0, 10.0 * first, 10.0 * second]])


def test_guarded_and_discrete_columns(seeds):
    """A continuous column with lb = ub takes lb; a discrete one with lb = ub = 3
    is repaired into 3 -+ 0.499999 and rounded back to 3; type 2 is neither
    widened nor rounded, and truncates in an int32 result."""
    F = np.array([[2.0, 3.0], [2.0, 3.0], [0.0, 1.0]])
    X = np.array([[7.0, 9.0], [-4.0, -4.0]])
    for fix in (1, 2, 3, 4):
        same(pertdiff("RI", X, F, None, 0.9, fix), np.array([[2.0, 3.0], [2.0, 3.0]]))
    F2 = np.array([[0.0, 0.0], [10.0, 10.0], [2.0, 1.0]])
    base = np.array([[2.7, 2.5], [-0.2, 9.6]])
    got = pertdiff("RI", np.zeros((2, 2)), F2, [base, np.zeros(2), np.zeros(2)], 0)
    same(got, np.array([[2, 3], [0, 10]], dtype=np.int32))


# -------------------------------------------------------- the donor pool --

@pytest.mark.parametrize("delta", [3, 77, 123456])
def test_pool_one_and_two_rows(seeds, delta):
    _, given = seeds
    F = np.array([[-100.0] * 2, [100.0] * 2, [0.0] * 2])
    one = np.array([[1.5, -2.0]])
    given.append(delta)
    same(pertdiff("RI", one, F, None, None), one)
    two = np.array([[1.0, 2.0], [3.0, 4.0]])
    given.append(delta)
    # The base of each row is the other row; F 0 makes the result the base.
    same(pertdiff("RI", two, F, [None, None, None], 0), two[::-1])


def test_pool_three_rows_leaves_out_the_own_row(seeds):
    """With F 0 the result is the base, which is never the unit's own row
    while the result has Nind rows; both other rows serve as bases."""
    _, given = seeds
    F = np.array([[-100.0], [100.0], [0.0]])
    X = np.array([[1.0], [10.0], [100.0]])
    bases = [set() for _ in range(3)]
    for delta in range(2, 40):
        given.append(delta)
        got = pertdiff("RI", X, F, None, 0)
        for i in range(3):
            bases[i].add(float(got[i, 0]))
    assert bases == [{10.0, 100.0}, {1.0, 100.0}, {1.0, 10.0}]


def test_fewer_rows_keep_their_own_row_in_the_pool(seeds):
    """Mask_N below Nind: row i may draw individual i."""
    F = np.array([[-100.0], [100.0], [0.0]])
    X = np.arange(4.0).reshape(4, 1)
    _, given = seeds
    own = False
    for delta in range(2, 60):
        given.append(delta)
        got = pertdiff("RI", X, F, None, 0, 1, 3)
        own = own or any(got[i, 0] == X[i, 0] for i in range(3))
    assert own


def test_parallel_rows_depend_on_seed_and_position(seeds):
    _, given = seeds
    X = population(10, 3)
    given.extend([1000, 1001])
    a = pertdiff("RI", X, FIELD, None, None, 1, 5, True)
    b = pertdiff("RI", X, FIELD, None, None, 1, 5, True)
    np.testing.assert_array_equal(a[3], b[2])
    given.extend([1000, 1001])
    a = pertdiff("RI", X, FIELD, None, None, 1, 5, False)
    b = pertdiff("RI", X, FIELD, None, None, 1, 5, False)
    assert not np.array_equal(a[3], b[2])


# ------------------------------------------------------------------ masks --

def test_mask_values_in_row_major_order(seeds):
    F = np.array([[0.0] * 3, [100.0] * 3, [0.0] * 3])
    base = np.array([[1.0, 2.0, 3.0], [4.0, 5.0, 6.0]])
    mask = np.array([[True, True, False], [False, True, True]])
    got = pertdiff("RI", np.zeros((2, 3)), F, [base, np.zeros(2), np.zeros(2)], 0, 1, mask)
    same(got, np.array([1.0, 2.0, 5.0, 6.0]))
    calls, _ = seeds
    empty = pertdiff("RI", np.zeros((2, 3)), F, None, 0.5, 1, np.zeros((2, 3), bool))
    assert empty.shape == (0,) and empty.dtype == np.float64 and len(calls) == 2


@glibc_only
@pytest.mark.parametrize("parallel", [False, True])
def test_rows_longer_than_a_poll_block_draw_their_factor_once(seeds, parallel):
    # A result row of more genes than a block of the polled loop has steps is
    # made in pieces: its random factor drawn once before its genes, then the
    # draws of their random repairs in order.
    L = _polled.STEPS_PER_POLL + 5
    X0, X1, X2 = np.random.default_rng(6).uniform(0.0, 10.0, (3, 2, L))
    got = pertdiff("RI", np.zeros((2, L)), np.tile([[0.0], [10.0], [0.0]], L), [X0, X1, X2], None, 4, None,
                   parallel)
    want = np.empty((2, L))
    for i in seeded(SEED, parallel, 2):
        v = (X1[i] - X2[i]) * (_crand.resumed(1)[0] * 2.0**-31) + X0[i]
        out = (v > 10.0) | (v < 0.0)
        v[out] = (10.0 * np.array(_crand.resumed(int(np.count_nonzero(out))), dtype=np.float64)) * 2.0**-31 + 0.0
        want[i] = v
    np.testing.assert_array_equal(got, want)


# ----------------------------------------------------------------- checks --

X5 = np.zeros((5, 4))


@pytest.mark.parametrize("args,kw,err", [
    (("BG", X5, FIELD), {}, ENC),
    (("RI", X5, FIELD.tolist()), {}, FDR_TYPE),
    (("RI", X5, FIELD), {"Parallel": 1}, PAR),
    (("RI", X5, FIELD), {"FixType": 0}, FIX),
    (("RI", X5, FIELD), {"FixType": 2.0}, FIX),
    (("RI", X5, FIELD), {"FixType": np.int64(2)}, FIX),
    (("RI", X5, FIELD[:2]), {"Mask_N": 0}, MASK_INT),
    (("RI", X5, FIELD), {"Mask_N": False}, MASK_INT),
    (("RI", X5, FIELD), {"Mask_N": 2.0}, MASK_TYPE),
    (("RI", X5, FIELD), {"Mask_N": np.int64(2)}, MASK_TYPE),
    (("RI", X5, FIELD), {"Mask_N": np.ones(4, bool)}, MASK_DIM),
    (("RI", X5, FIELD), {"Mask_N": np.ones((5, 4), int)}, MASK_EL),
    (("RI", X5, FIELD), {"Mask_N": np.ones((5, 3), bool)}, MASK_COLS),
    (("RI", X5, FIELD[:2]), {}, ROWS),
    (("RI", X5, FIELD[:, :3]), {}, COLS),
    (("RI", X5, FIELD), {"F": [0.5]}, F_LIST),
    (("RI", X5, FIELD), {"F": [None, "a"]}, F1_SCALAR),
    (("RI", X5, FIELD), {"F": [0.5, [1]]}, F2_SCALAR),
    (("RI", X5, FIELD), {"F": (0.5, 0.5)}, F_TYPE),
    (("RI", X5, FIELD), {"F": np.float32(0.5)}, F_TYPE),
    (("RI", X5, FIELD), {"F": -0.1}, F_NEG),
    (("RI", X5, FIELD), {"F": [0.5, -1]}, F_NEG),
    (("RI", X5, FIELD), {"F": [0.5, -1], "XrList": (None,)}, F_NEG),
    (("RI", X5, FIELD), {"XrList": (None,)}, XR_TYPE),
    (("RI", X5, FIELD), {"XrList": [None] * 6}, XR_LEN),
    (("RI", X5, FIELD), {"XrList": [np.zeros(4)]}, R0_LEN),
    (("RI", X5, FIELD), {"XrList": [np.array([5.0])], "Mask_N": 1}, R0_EL),
    (("RI", X5, FIELD), {"XrList": [np.array([-1.0])], "Mask_N": 1}, R0_EL),
    (("RI", X5, FIELD), {"XrList": [np.array([math.nan])], "Mask_N": 1}, R0_EL),
    (("RI", X5, FIELD), {"XrList": [[0, 1, 2, 3, 4]]}, R0_DATA),
    (("RI", X5, FIELD), {"XrList": [np.zeros((5, 4, 1))]}, R0_DATA),
    (("RI", X5, FIELD), {"XrList": [None, np.zeros(3)]}, R1_LEN),
    (("RI", X5, FIELD), {"XrList": [None, np.full(5, 5.0), None]}, R1_EL),
    (("RI", X5, FIELD), {"XrList": [None, None, np.zeros((5, 3))]}, XR2_MAT),
    (("RI", X5, FIELD), {"XrList": [None, None, None, None, "r4"]}, R4_DATA),
    (("RI", np.zeros((0, 4)), FIELD), {"Mask_N": 2}, EMPTY),
    (("RI", np.zeros((0, 4)), FIELD), {"Mask_N": np.ones((1, 4), bool)}, EMPTY),
])
def test_checks_in_order_draw_no_seed(seeds, args, kw, err):
    calls, _ = seeds
    with pytest.raises(RuntimeError) as e:
        pertdiff(*args, **kw)
    assert str(e.value) == err
    assert calls == []


@pytest.mark.parametrize("pop,exc,text", [
    (np.zeros(4), ValueError, "need more than 1 value to unpack"),
    (np.zeros((2, 2, 4)), ValueError, "too many values to unpack (expected 2)"),
    ([[0.0] * 4], AttributeError, "shape"),
])
def test_population_must_be_a_matrix(seeds, pop, exc, text):
    with pytest.raises(exc, match=text.replace("(", r"\(").replace(")", r"\)")):
        pertdiff("RI", pop, FIELD)
    assert seeds[0] == []


def test_sizes_beyond_int32(seeds):
    with pytest.raises(OverflowError, match="value too large to convert to int"):
        pertdiff("RI", X5, FIELD, None, 0.5, 1, 2**31)
    assert seeds[0] == []


def test_empty_population_with_every_entry_given(seeds):
    base = np.array([[1.0, 2.0, 3.0, 4.0]])
    got = pertdiff("RI", np.zeros((0, 4)), FIELD, [base, base, base], 0.5, 1, 1)
    same(got, np.array([[1.0, 2.0, 3.0, 2.0]]))
    assert pertdiff("RI", np.zeros((0, 4)), FIELD).shape == (0, 4)


def test_index_values_truncate_toward_zero(seeds):
    X = np.arange(5.0).reshape(5, 1)
    F = np.array([[-10.0], [10.0], [0.0]])
    got = pertdiff("RI", X, F, [np.array([2.7, -0.5]), np.zeros(2), np.zeros(2)], 0, 1, 2)
    same(got, np.array([[2.0], [0.0]]))


# ------------------------------------------------ result, seed, arguments --

def test_result_types_and_the_guarded_int32_result(seeds):
    X = np.array([[1.4, 2.6], [3.0, 4.0]])
    ints = np.array([[0.0, 0.0], [9.0, 9.0], [1.0, 1.0]])
    assert pertdiff("RI", X, ints).dtype == np.int32
    mixed = ints.copy()
    mixed[2, 0] = 0.0
    assert pertdiff("RI", X, mixed).dtype == np.float64
    assert pertdiff("RI", np.zeros((2, 0)), np.zeros((3, 0))).dtype == np.int32
    # Cyclic repair makes NaN of an infinite value; an int32 result refuses it.
    base = np.array([[math.inf, 1.0]])
    with pytest.raises(ValueError, match=r"^error in pertdiff: .*int32"):
        pertdiff("RI", X, ints, [base, np.zeros(1), np.zeros(1)], 0, 2, 1)


def test_one_seed_and_arguments_untouched(seeds):
    calls, _ = seeds
    X = population(6)
    F = FIELD.copy()
    r0 = np.arange(6.0)
    Xr1 = population(6, 1)
    mask = np.ones((6, 4), bool)
    keep = [a.copy() for a in (X, F, r0, Xr1, mask)]
    XrList = [r0, Xr1, None]
    pertdiff("RI", X, F, XrList, [0.4, None], 4, None, False)
    pertdiff("RI", X, F, XrList, None, 2, mask, True)
    assert calls == one_seed_each(2)
    for a, b in zip((X, F, r0, Xr1, mask), keep):
        same(a, b)
    assert XrList[2] is None and len(XrList) == 3


def test_defaults_and_keywords(seeds):
    X = population(4)
    a = pertdiff("RI", X, FIELD)
    b = pertdiff(Encoding="RI", OldChrom=X, FieldDR=FIELD, XrList=None, F=0.5, FixType=None, Mask_N=None,
                 Parallel=None)
    same(a, b)
    with pytest.raises(TypeError):
        pertdiff("RI", X)
    assert pertdiff.__doc__.startswith("pertdiff : function - 差分变异(Mutation for Differential Evolution)")


# -------------------------------------------------------------- invariant --

@settings(max_examples=150, deadline=None)
@given(repair_cases())
def test_every_rule_lands_inside_the_bounds(case):
    """Whole bounds, finite genes: every result lies in [lb, ub], and is whole
    where the column is discrete."""
    X, F, factor, fix, delta = case
    np.random.seed(delta % 2**32)
    got = pertdiff("RI", X, F, None, factor, fix).astype(np.float64)
    assert np.all((got >= F[0]) & (got <= F[1]))
    disc = F[2] == 1
    assert np.all(got[:, disc] == np.round(got[:, disc]))
