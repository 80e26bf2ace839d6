"""mkmixed, mkwhole, mkcont: uniform populations inside a FieldDR.

Exact values are checked against a small model drawing from the C library's
own srand()/rand() and round().
"""
import ctypes
import warnings

import numpy as np
import pytest

from morvex.core.mkcont import mkcont
from morvex.core.mkmixed import mkmixed
from morvex.core.mkwhole import mkwhole

from models import glibc_only, libc, seed_of, seeded

pytestmark = glibc_only

FUNCS = {"mkmixed": mkmixed, "mkwhole": mkwhole, "mkcont": mkcont}
NAMES = list(FUNCS)


def msg(name, kind):
    return {
        "Parallel": f"error in {name}: Parallel must be None, True or False. (传入参数Parallel必须是None,True或者False。)",
        "Nind": f"error in {name}: Nind must be an integer > 0. (种群规模Nind必须为一个大于0的整数。)",
        "FieldDR": f"error in {name}: FieldDR must be a matrix with 3 rows. (译码矩阵FieldDR必须是3行的Numpy ndarray类型矩阵。)",
    }[kind]


def model(name, nind, F, delta, parallel):
    F = np.asarray(F)
    lbs = [float(v) for v in F[0].astype(np.float64)]
    ubs = [float(v) for v in F[1].astype(np.float64)]
    L = F.shape[1]
    if name == "mkmixed":
        vt = F[2].astype(np.int32)
        disc = [v == 1 for v in vt]
    else:
        disc = [name == "mkwhole"] * L
    for j in range(L):
        if disc[j]:
            lbs[j] -= 0.499999
            ubs[j] += 0.499999
    width = [abs(ubs[j] - lbs[j]) for j in range(L)]
    out = np.empty((nind, L))
    for i in seeded(delta, parallel, nind):
        for j in range(L):
            x = libc.rand() * width[j] * 2.0**-31 + lbs[j]
            out[i, j] = libc.round(x) if disc[j] else x
    if name == "mkwhole" or (name == "mkmixed" and not (vt == 0).any()):
        return out.astype(np.int32)
    return out


F_MIXED = np.array([[0, 1.5, -3, 0.2, -5, 4], [1, 2.5, -1, 0.9, 5, 4], [1, 0, 1, 2, 0.5, 1.7]])
F_DISCRETE = np.array([[0, -3, 0.3, 7], [1, -1, 2.7, 2], [1, 1, 1.7, 1]])
F_EXTREME = np.array([[-2147483648.0, -1e6], [2147483647.0, 1e6], [1, 1]])
F_HALVES = np.array([[-2.5, 0.5, -7.5, -0.5, 3], [3.5, 0.5, -6.5, 0.5, -3], [1, 1, 1, 1, 1]])


# float64 results with discrete columns rounded at every magnitude: halves,
# around 2^52 (where every double is whole), huge, infinite and NaN draws
F_FLOAT_ROUND = np.array([[0, -2.5, -0.5, 4503599627370490.0, -1e300, 0, 2.0**53],
                          [1, 3.5, 0.25, 4503599627370500.0, 1e300, np.inf, 2.0**53 + 64],
                          [0, 1, 1, 1, 1, 1, 1]])


CASES = [(n, f) for n in NAMES for f in ("mixed", "discrete", "extreme", "halves")]
CASES += [(n, "float-round") for n in ("mkmixed", "mkcont")]  # int32 from mkwhole would refuse these bounds
FIELDS = {"mixed": F_MIXED, "discrete": F_DISCRETE, "extreme": F_EXTREME, "halves": F_HALVES,
          "float-round": F_FLOAT_ROUND}


@pytest.mark.parametrize("name,field", CASES)
@pytest.mark.parametrize("parallel", [False, True])
def test_exact_values_and_generator_state(name, field, parallel):
    F = FIELDS[field]
    delta = seed_of(11)
    np.random.seed(11)
    got = FUNCS[name](40, F, parallel)
    after_call = libc.rand()  # the C generator continues after the kernel's last draw
    ref = model(name, 40, F, delta, parallel)
    assert got.dtype == ref.dtype and got.shape == (40, F.shape[1])
    np.testing.assert_array_equal(got, ref)
    assert libc.rand() == after_call


def _variants():
    """FieldDR in other element types and layouts: read from the buffer or
    converted by numpy, every one must give what its float64 rows give."""
    f = F_MIXED
    strided = np.zeros((3, 12))
    strided[:, ::2] = f
    big = np.array([[0, 2**53 + 1, -3], [1, 2**53 + 7, -1], [1, 0, 1]], dtype=np.int64)
    nan_vt = F_MIXED.copy()
    nan_vt[2, 1] = np.nan  # numpy's cast decides this varTypes entry
    huge_vt = F_MIXED.copy()
    huge_vt[2, 0] = 1e10
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", PendingDeprecationWarning)
        matrix = np.asmatrix(f)
    return [
        ("fortran", np.asfortranarray(f)), ("strided", strided[:, ::2]), ("transposed", np.ascontiguousarray(f.T).T),
        ("float32", f.astype(np.float32)), ("bigendian", f.astype(">f8")), ("matrix", matrix),
        ("int64", big), ("int32", np.array([[0, -3, 5], [1, -1, 5], [1, 1, 0]], dtype=np.int32)),
        ("bool", np.array([[0, 1], [1, 1], [1, 0]], dtype=bool)),
        ("nan-vartype", nan_vt), ("huge-vartype", huge_vt),
    ]


@pytest.mark.parametrize("name", ["mkmixed", "mkcont"])  # float64 results take every variant
@pytest.mark.parametrize("case,F", _variants(), ids=[v[0] for v in _variants()])
def test_element_types_and_layouts(name, case, F):
    delta = seed_of(13)
    np.random.seed(13)
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", RuntimeWarning)  # numpy's cast of NaN / 1e10 to int32
        got = FUNCS[name](7, F, True)
        ref = model(name, 7, np.asarray(F), delta, True)
    assert got.dtype == ref.dtype
    np.testing.assert_array_equal(got, ref)


@pytest.mark.parametrize("name", NAMES)
@pytest.mark.parametrize("parallel", [False, True])
def test_prefix_rows_and_one_numpy_draw(name, parallel):
    np.random.seed(5)
    ten = FUNCS[name](10, F_MIXED, parallel)
    next_after = np.random.randint(1000)
    np.random.seed(5)
    five = FUNCS[name](5, F_MIXED, parallel)
    np.testing.assert_array_equal(five, ten[:5])
    np.random.seed(5)
    np.random.randint(2, 2147483647)
    assert np.random.randint(1000) == next_after
    np.random.seed(5)
    other = FUNCS[name](3, F_MIXED, not parallel)
    np.testing.assert_array_equal(other[0], ten[0])


def test_result_types():
    assert mkmixed(4, F_MIXED).dtype == np.float64
    assert mkmixed(4, F_DISCRETE).dtype == np.int32
    assert mkwhole(4, F_MIXED).dtype == np.int32
    assert mkcont(4, F_DISCRETE).dtype == np.float64
    # mkwhole ignores varTypes; mkcont never rounds
    zeros_vt = np.array([[0.0, 10], [5, 20], [0, 0]])
    w = mkwhole(50, zeros_vt)
    assert w.dtype == np.int32 and w[:, 0].min() >= 0 and w[:, 1].max() <= 20
    c = mkcont(50, np.array([[0.0], [5], [1]]))
    assert (c != np.round(c)).any()
    assert mkmixed(True, F_MIXED).shape == (1, 6)


def test_discrete_columns_take_every_whole_number_in_bounds():
    F = np.array([[0, -3, 0.3, 4, 2.0], [1, -1, 2.7, 4, 2.0], [1, 1, 1, 1, 0]])
    c = mkmixed(400, F)  # column 4 is continuous: float64
    assert c.dtype == np.float64
    assert set(c[:, 0]) == {0, 1}
    assert set(c[:, 1]) == {-3, -2, -1}
    assert set(c[:, 2]) == {0, 1, 2, 3}
    assert set(c[:, 3]) == {4} and set(c[:, 4]) == {2.0}


def test_vartypes_truncated_to_int32():
    F = np.array([[0.0, 0.0, 0.2], [10, 10, 0.9], [0.5, 1.7, 2]])
    c = mkmixed(200, F)
    assert c.dtype == np.float64  # 0.5 counts as 0: continuous
    assert (c[:, 0] != np.round(c[:, 0])).any()
    np.testing.assert_array_equal(c[:, 1], np.round(c[:, 1]))  # 1.7 counts as 1
    assert (c[:, 2] >= 0.2).all() and (c[:, 2] < 0.9).all()  # 2: drawn, not rounded
    i = mkmixed(50, np.array([[0.2], [0.9], [2]]))
    assert i.dtype == np.int32 and (i == 0).all()


def test_negative_zero_only_in_float_result():
    F = np.array([[0.0, 0.0], [1, 1], [1, 0]])
    c = mkmixed(200, F)
    zeros = c[:, 0][c[:, 0] == 0]
    assert np.signbit(zeros).any()


def test_reversed_bounds_draw_upward():
    F = np.array([[5.0], [2.0], [0]])
    c = mkcont(200, F)
    assert (c >= 5).all() and (c < 8).all()


@pytest.mark.parametrize("name,dtype", [("mkmixed", np.int32), ("mkwhole", np.int32), ("mkcont", np.float64)])
@pytest.mark.parametrize("parallel", [False, True])
def test_no_columns_still_seeds(name, dtype, parallel):
    delta = seed_of(3)
    np.random.seed(3)
    c = FUNCS[name](4, np.zeros((3, 0)), parallel)
    assert c.shape == (4, 0) and c.dtype == dtype
    got = libc.rand()
    libc.srand(ctypes.c_uint(delta + 3 if parallel else delta))
    assert got == libc.rand()


def test_caller_array_unchanged_and_layout_irrelevant():
    F = F_MIXED.copy()
    np.random.seed(9)
    a = mkmixed(6, F)
    np.testing.assert_array_equal(F, F_MIXED)
    Ft = np.asfortranarray(F)
    np.random.seed(9)
    np.testing.assert_array_equal(mkmixed(6, Ft), a)
    strided = np.zeros((3, 12))
    strided[:, ::2] = F
    np.random.seed(9)
    np.testing.assert_array_equal(mkmixed(6, strided[:, ::2]), a)
    np.testing.assert_array_equal(strided[:, ::2], F_MIXED)


# ------------------------------------------------------------------ checks --

F2 = np.zeros((2, 3))
F4 = np.zeros((4, 3))


@pytest.mark.parametrize("name", NAMES)
@pytest.mark.parametrize("nind,F,parallel,exc,kind", [
    (3, F_MIXED, 0, RuntimeError, "Parallel"),
    (3, F_MIXED, 1, RuntimeError, "Parallel"),
    (3, F_MIXED, np.bool_(True), RuntimeError, "Parallel"),
    (0, F_MIXED, "x", RuntimeError, "Parallel"),
    (0, np.zeros(3), False, ValueError, "need more than 1 value to unpack"),
    (0, np.float64(1.0), False, ValueError, "need more than 0 values to unpack"),
    (3, np.zeros((3, 2, 1)), False, ValueError, "too many values to unpack (expected 2)"),
    (0, F2, False, RuntimeError, "Nind"),
    (5.0, F_MIXED, False, RuntimeError, "Nind"),
    (np.int64(5), F_MIXED, None, RuntimeError, "Nind"),
    (False, F_MIXED, False, RuntimeError, "Nind"),
    (-1, F_MIXED, False, RuntimeError, "Nind"),
    (3, F4, False, RuntimeError, "FieldDR"),
])
def test_errors_in_order_draw_nothing(name, nind, F, parallel, exc, kind):
    np.random.seed(21)
    with pytest.raises(exc) as e:
        FUNCS[name](nind, F, parallel)
    assert str(e.value) == (msg(name, kind) if exc is RuntimeError else kind)
    after = np.random.randint(1000)
    np.random.seed(21)
    assert np.random.randint(1000) == after


@pytest.mark.parametrize("name", NAMES)
def test_fieldDR_without_shape(name):
    with pytest.raises(AttributeError):
        FUNCS[name](3, [[0, 1], [1, 2], [1, 1]])


@pytest.mark.parametrize("name", NAMES)
def test_parallel_none_is_false(name):
    np.random.seed(4)
    a = FUNCS[name](5, F_MIXED, None)
    np.random.seed(4)
    np.testing.assert_array_equal(FUNCS[name](5, F_MIXED), a)


@pytest.mark.parametrize("name", NAMES)
def test_unconvertible_rows_cost_the_seed(name):
    F = np.array([["a", "b"], ["c", "d"], ["1", "1"]])
    np.random.seed(8)
    with pytest.raises(ValueError):
        FUNCS[name](3, F)
    after = np.random.randint(1000)
    np.random.seed(8)
    np.random.randint(2, 2147483647)
    assert np.random.randint(1000) == after


@pytest.mark.parametrize("name", NAMES)
def test_nind_beyond_int32_overflows_after_the_seed(name):
    np.random.seed(8)
    with pytest.raises(OverflowError, match="^value too large to convert to int$"):
        FUNCS[name](2**31, np.zeros((3, 0)))
    after = np.random.randint(1000)
    np.random.seed(8)
    np.random.randint(2, 2147483647)
    assert np.random.randint(1000) == after


def test_binding_and_help():
    with pytest.raises(TypeError, match=r"^mkwhole\(\) takes at least 2 positional arguments \(1 given\)$"):
        mkwhole(3)
    with pytest.raises(TypeError, match=r"^mkcont\(\) got an unexpected keyword argument 'parallel'$"):
        mkcont(3, F_MIXED, parallel=True)
    np.random.seed(1)
    a = mkmixed(FieldDR=F_MIXED, Nind=3, Parallel=True)
    np.random.seed(1)
    np.testing.assert_array_equal(mkmixed(3, F_MIXED, True), a)
    titles = {
        mkmixed: "mkmixed : function - 创建一个混合实数整数（实整数）值种群染色体矩阵(Create real & integer points)",
        mkwhole: "mkwhole : function - 创建一个整数值种群染色体矩阵(Create integer points)",
        mkcont: "mkcont : function - 创建一个实数值种群染色体矩阵(Create real-number points)",
    }
    for f, title in titles.items():
        assert f.__doc__.splitlines()[0] == title
        assert f.__doc__.splitlines()[-1] == "Core version: 2.7"


# --------------------------------------------- int32 results: bounds guard --

def range_msg(name):
    return {
        "mkwhole": "error in mkwhole: the bounds of FieldDR must be finite and every value must fit int32. "
                   "(译码矩阵FieldDR的上下界必须是有限值, 且所有取值都必须在int32范围内。)",
        "mkmixed": "error in mkmixed: with no continuous variable the bounds of FieldDR must be finite and every "
                   "value must fit int32. (没有连续型变量时, 译码矩阵FieldDR的上下界必须是有限值, 且所有取值都必须在int32范围内。)",
    }[name]


@pytest.mark.parametrize("name", ["mkwhole", "mkmixed"])
@pytest.mark.parametrize("lb,ub", [
    (0, np.inf), (-np.inf, 0), (np.nan, 1), (0, np.nan),
    (0, 2147483648.0), (-2147483649.0, 0),
    (2147483000.0, 0),  # reversed bounds draw upward, past the int32 range
    (-1e308, 1e308),  # the width itself overflows
])
def test_int32_results_refuse_bounds_outside_int32(name, lb, ub):
    F = np.array([[0, lb], [1, ub], [1, 1]])
    np.random.seed(2)
    with pytest.raises(ValueError) as e:
        FUNCS[name](3, F, True)
    assert str(e.value) == range_msg(name)
    after = np.random.randint(1000)
    np.random.seed(2)
    assert np.random.randint(1000) == after


def test_truncated_columns_use_the_truncation_range():
    # varTypes 2: drawn unrounded, then truncated toward zero in the int32 result
    ok = np.array([[-2147483648.9], [2147483647.9], [2]])
    c = mkmixed(300, ok)
    assert c.dtype == np.int32 and c.min() >= -2147483648
    with pytest.raises(ValueError):
        mkmixed(3, np.array([[0.0], [2147483648.0], [2]]))
    with pytest.raises(ValueError):
        mkmixed(3, np.array([[-2147483649.0], [0.0], [2]]))


def test_full_int32_range_is_accepted():
    F = np.array([[-2147483648.0, -2147483648.0], [2147483647.0, -2147483648.0], [1, 1]])
    w = mkwhole(500, F)
    assert w[:, 0].min() < -1e9 and w[:, 0].max() > 1e9
    assert (w[:, 1] == -2147483648).all()
    np.testing.assert_array_equal(mkmixed(20, F)[:, 1], -2147483648)


def test_float_results_take_any_bounds():
    F = np.array([[0.0, 0], [np.inf, 1], [0, 1]])
    c = mkmixed(3, F)
    assert c.dtype == np.float64 and np.isinf(c[:, 0]).all()
    assert np.isinf(mkcont(3, F)[:, 0]).all()


def test_rows_that_disagree_with_the_shape_are_refused():
    class Short(np.ndarray):
        def __getitem__(self, k):
            return np.zeros(1) if isinstance(k, int) else super().__getitem__(k)

    F = np.zeros((3, 5)).view(Short)
    for f in FUNCS.values():
        with pytest.raises(ValueError, match="do not match"):
            f(2, F)
