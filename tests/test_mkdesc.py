"""mkdesc: the field descriptors FieldD ("BG") and FieldDR ("RI", "P")."""
import contextlib
import io
import math
import warnings

import numpy as np
import pytest
from hypothesis import assume, given, settings, strategies as st

from morvex.core.mkdesc import mkdesc

MSG = {
    1: "error in mkdesc: VarTypes must be a Numpy vector or a list. (varTypes必须为Numpy ndarray类型的一维数组或者是1D的list列表。)",
    2: "error in mkdesc: VarTypes and ranges disagree. (决策变量的个数和范围矩阵ranges的列数不相等。)",
    3: "error in mkdesc: VarTypes and borders disagree. (决策变量的个数和边界矩阵borders的列数不相等。)",
    4: "error in mkdesc: precisions must be a list. (输入参数precisions必须是list类型。)",
    5: "error in mkdesc: The elements of precisions must not be smaller than 0. (输入参数precisions的元素必须不小于0。)",
    6: "error in mkdesc: The upper bound must be bigger than the lower bound when using binary/gray code. (当使用二进制/格雷编码时，决策变量范围的上界必须大于下界。)",
    7: "error in mkdesc: precisions must be a Numpy vector or a list. (precisions必须为Numpy ndarray类型的一维数组或者是1D的list列表。)",
    8: "error in mkdesc: The elements of precisions must not be smaller than 0 when using binary/gray-code. (当使用二进制/格雷码编码时，决策变量的精度矩阵precisions的元素必须不小于0。)",
    9: "error in mkdesc: The length of the code should not be bigger than 31. (当使用二进制/格雷码编码时，变量对应的二进制/格雷码长度不能超过31。)",
    10: "error in mkdesc: The upper bound must be or bigger than the lower bound when using real code or permutation code. (当使用实值编码或排列编码时，决策变量范围的上界必须不小于下界。)",
    11: "error in mkdesc: Encoding error. (Encoding必须为BG,RI或P。)",
}


def A(rows):
    return np.array(rows, dtype=float)


def raises(n, *args, **kw):
    with pytest.raises(RuntimeError) as e:
        mkdesc(*args, **kw)
    assert str(e.value) == MSG[n]


def bound_lines(lb, ub):
    return f"('The lower bound is:', {lb!r})\n('The upper bound is:', {ub!r})\n"


# ------------------------------------------------------------ an independent model --

def ref_mkdesc(Encoding, varTypes, ranges, borders=None, precisions=None, codes=None, scales=None):
    """Variable-by-variable rendering of the descriptor rules in Python floats (mended
    rules included: non-finite discrete bounds stay as they are, a NaN difference
    fails the bound order, the "RI" step is 1.0 / 10.0**p)."""
    if not (isinstance(varTypes, list) or (isinstance(varTypes, np.ndarray) and varTypes.ndim == 1)):
        raise RuntimeError(MSG[1])
    n = len(varTypes)
    if Encoding == "P":
        varTypes = np.ones(n, np.int32)
    if ranges.shape[1] != n:
        raise RuntimeError(MSG[2])
    if borders is None:
        borders = np.ones((2, n))
    if borders.shape[1] != n:
        raise RuntimeError(MSG[3])
    lb = [float(x) for x in ranges[0]]
    ub = [float(x) for x in ranges[1]]
    lbin, ubin = borders[0].copy(), borders[1].copy()
    kinds = ["d" if v == 1 else "c" if v == 0 else "-" for v in np.array(varTypes)]

    for j, k in enumerate(kinds):
        if k != "d":
            continue
        lo, hi = lb[j], ub[j]
        if lbin[j] == 0:
            if math.isinf(lo) or (lo == lo and lo == math.trunc(lo)):
                lo += 0.6
            lbin[j] = 1
        if ubin[j] == 0:
            if math.isinf(hi) or (hi == hi and hi == math.trunc(hi)):
                hi -= 0.6
            ubin[j] = 1
        lb[j] = float(math.ceil(lo)) if math.isfinite(lo) else lo
        ub[j] = float(math.floor(hi)) if math.isfinite(hi) else hi

    def step(p):
        try:
            return 1.0 / 10.0 ** float(p)
        except OverflowError:
            return 0.0

    if Encoding == "RI":
        if precisions is None:
            precisions = [4] * n
        elif not isinstance(precisions, list):
            raise RuntimeError(MSG[4])
        elif any(p < 0 for p in precisions):
            raise RuntimeError(MSG[5])
        for j, k in enumerate(kinds):
            if k == "c" and ubin[j] == 0:
                ub[j] -= step(precisions[j])
        for j, k in enumerate(kinds):
            if k == "c" and lbin[j] == 0:
                lb[j] += step(precisions[j])

    lb, ub = np.array(lb, dtype=float), np.array(ub, dtype=float)
    if Encoding == "BG":
        codes = np.zeros(n) if codes is None else codes
        scales = np.zeros(n) if scales is None else scales
        if not all(u - l > 0 for l, u in zip(lb.tolist(), ub.tolist())):
            print(("The lower bound is:", lb))
            print(("The upper bound is:", ub))
            raise RuntimeError(MSG[6])
        if precisions is None:
            precisions = [4] * n
        elif not (isinstance(precisions, list) or (isinstance(precisions, np.ndarray) and precisions.ndim == 1)):
            raise RuntimeError(MSG[7])
        if any(p < 0 for p in precisions):
            raise RuntimeError(MSG[8])
        lens = [0.0] * n
        for kind in "cd":
            for j, k in enumerate(kinds):
                if k != kind:
                    continue
                with np.errstate(all="ignore"):
                    if kind == "c":
                        v = (ub[j] - lb[j]) * np.power(10.0, float(precisions[j])) + 1.0
                    else:
                        v = ub[j] - lb[j] + 1.0
                    L = float(np.ceil(np.log2(v)))
                if not L <= 31:
                    raise RuntimeError(MSG[9])
                lens[j] = L
        return np.vstack([lens, lb, ub, codes, scales, lbin, ubin, varTypes])
    if Encoding in ("RI", "P"):
        if not all(u - l >= 0 for l, u in zip(lb.tolist(), ub.tolist())):
            print(("The lower bound is:", lb))
            print(("The upper bound is:", ub))
            raise RuntimeError(MSG[10])
        return np.vstack([lb, ub, varTypes])
    raise RuntimeError(MSG[11])


def outcome(f, *args):
    out = io.StringIO()
    with contextlib.redirect_stdout(out), warnings.catch_warnings():
        warnings.simplefilter("error")
        try:
            return f(*args), out.getvalue()
        except RuntimeError as e:
            return str(e), out.getvalue()


BOUNDS = [0.0, -0.0, 1.0, 2.0, -3.0, 0.5, -0.5, 1.1, 4.5, 7.0, 1e300, math.inf, -math.inf, math.nan]


@st.composite
def descriptor_args(draw):
    n = draw(st.integers(0, 4))
    enc = draw(st.sampled_from(["BG", "RI", "P", "bg"]))
    vt = draw(st.lists(st.sampled_from([0, 1, 2, 0.5]), min_size=n, max_size=n))
    vt = np.array(vt) if draw(st.booleans()) else vt
    ranges = np.array([draw(st.lists(st.sampled_from(BOUNDS), min_size=n, max_size=n)) for _ in range(2)])
    ranges = ranges.reshape(2, n)
    borders = None
    if draw(st.booleans()):
        borders = np.array([draw(st.lists(st.sampled_from([0, 1, 2]), min_size=n, max_size=n)) for _ in range(2)])
        borders = borders.reshape(2, n)
    precisions = None
    if draw(st.booleans()):
        precisions = draw(st.lists(st.one_of(st.integers(-1, 20), st.sampled_from([0.5, 400.0, math.nan])),
                                   min_size=n, max_size=n))
    return enc, vt, ranges, borders, precisions


def same_as_model(*args):
    """mkdesc and the model give the same printed lines and the same fault, or equal rows of
    the same element type (signs of zero included)."""
    got, got_out = outcome(mkdesc, *args)
    want, want_out = outcome(ref_mkdesc, *args)
    assert got_out == want_out
    if isinstance(want, str):
        assert got == want
    else:
        assert isinstance(got, np.ndarray) and got.dtype == want.dtype and got.shape == want.shape
        np.testing.assert_array_equal(got, want)
        assert (np.signbit(got) == np.signbit(want)).all()


@settings(max_examples=400, deadline=None)
@given(descriptor_args())
def test_matches_independent_model(args):
    same_as_model(*args)


@settings(max_examples=60, deadline=None)
@given(descriptor_args(), st.integers(4097, 2 * 4096 + 5), st.integers(0, 2**32 - 1),
       st.sampled_from([None, "codes", "list"]))
def test_many_variables_match_independent_model(args, n, seed, form):
    """Past 4096 variables the descriptor is made a block of columns at a time: the same rows,
    element types, printed lines and faults.  The small cases' columns are drawn n times over;
    `form` adds codes and scales, or hands the types as a list."""
    enc, vt, ranges, borders, precisions = args
    assume(len(vt) > 0)
    pick = np.random.default_rng(seed).integers(0, len(vt), n)
    vt = list(np.asarray(vt)[pick]) if form == "list" else np.asarray(vt)[pick]
    big = (enc, vt, ranges[:, pick], None if borders is None else borders[:, pick],
           None if precisions is None else [precisions[j] for j in pick])
    extra = (np.arange(n) % 2, np.zeros(n, np.int8)) if form == "codes" else ()
    same_as_model(*big, *extra)


# ------------------------------------------------------------ worked examples --

@pytest.mark.parametrize("args,rows", [
    # discrete bounds round inward; excluded whole bounds move one unit
    (("RI", [1, 1, 1], A([[1.1, 2, 2], [4.5, 5, 5]]), A([[1, 0, 1], [1, 0, 1]])),
     [[2, 3, 2], [4, 4, 5], [1, 1, 1]]),
    (("RI", [0, 1, 1], A([[1.1, 2, 3.1], [3, 4, 5]]), A([[1, 0, 1], [1, 1, 1]])),
     [[1.1, 3, 4], [3, 4, 5], [0, 1, 1]]),
    (("RI", [0, 0, 0], A([[1, 2, 3], [3, 4, 5]]), A([[1, 0, 1], [0, 1, 1]]), [1, 1, 1]),
     [[1, 2 + 1.0 / 10.0, 3], [3 - 1.0 / 10.0, 4, 5], [0, 0, 0]]),
    (("RI", [1, 0], A([[0, 0], [5, 1]]), A([[1, 1], [1, 0]]), [1, 3]),
     [[0, 0], [5, 1 - 1.0 / 1000.0], [1, 0]]),
    (("RI", [1], A([[1], [2]]), A([[0], [1]])), [[2], [2], [1]]),
    (("RI", [0], A([[1], [2]]), A([[0], [1]])), [[1 + 1e-4], [2], [0]]),
    (("RI", [2], A([[0.5], [0.5]]), A([[0], [0]])), [[0.5], [0.5], [2]]),
    (("P", [7, 0.5], A([[0.5, 1], [3.5, 4]]), A([[1, 0], [1, 1]]), "junk", "junk", "junk"),
     [[1, 2], [3, 4], [1, 1]]),
])
def test_fielddr_examples(args, rows):
    got = mkdesc(*args)
    assert got.dtype == np.float64
    np.testing.assert_array_equal(got, np.array(rows, dtype=float))


def test_list_and_array_vartypes_agree():
    r, b = A([[1.1, 2, 3.1], [3, 4, 5]]), A([[1, 0, 1], [0, 1, 1]])
    for enc in ("BG", "RI", "P"):
        np.testing.assert_array_equal(mkdesc(enc, [0, 1, 1], r, b), mkdesc(enc, np.array([0, 1, 1]), r, b))
    np.testing.assert_array_equal(mkdesc("RI", [0.0, True, 1.0], r, b), mkdesc("RI", [0, 1, 1], r, b))


@pytest.mark.parametrize("vt,rng,prec,lens", [
    ([0], [[0], [1]], [4], 14), ([0], [[0], [1]], [9], 30), ([0], [[0], [1]], [10], None),
    ([1], [[0], [7]], None, 3), ([1], [[0], [8]], None, 4),
    ([1], [[0], [2 ** 31 - 1]], None, 31), ([1], [[0], [2 ** 31]], None, None),
    ([2], [[0], [1]], None, 0),
])
def test_bg_code_lengths(vt, rng, prec, lens):
    if lens is None:
        raises(9, "BG", vt, A(rng), None, prec)
    else:
        d = mkdesc("BG", vt, A(rng), None, prec)
        assert d.shape == (8, 1) and d.dtype == np.float64 and d[0, 0] == lens


def test_bg_rows_and_flags():
    # continuous, discrete (lower excluded), discrete (upper excluded), neither
    d = mkdesc("BG", np.array([0, 1, 1, 2]), A([[0, 2, 0.5, 3], [1, 9, 5, 4]]),
               np.array([[0, 0, 1, 0], [1, 1, 0, 0]]), [2, 0, 0, 0], [0, 1, 0, 1], [1, 0, 0, 0])
    assert d.dtype == np.float64 and d.shape == (8, 4)
    np.testing.assert_array_equal(d, [
        [7, 3, 2, 0],          # ceil(log2(1*100+1)), ceil(log2(9-3+1)), ceil(log2(4-1+1))
        [0, 3, 1, 3],
        [1, 9, 4, 4],
        [0, 1, 0, 1],
        [1, 0, 0, 0],
        [0, 1, 1, 0],          # the continuous excluded flag and the "neither" flags stay
        [1, 1, 1, 0],
        [0, 1, 1, 2],
    ])
    d = mkdesc("BG", [0, 1], A([[0, 0], [1, 1]]))
    np.testing.assert_array_equal(d[5:7], np.ones((2, 2)))
    np.testing.assert_array_equal(d[3:5], np.zeros((2, 2)))


def test_bg_precision_forms():
    r = A([[0, 0], [1, 1]])
    for p in ([3, 3], np.array([3, 3]), np.array([3.0, 3.0])):
        np.testing.assert_array_equal(mkdesc("BG", [0, 0], r, None, p)[0], [10, 10])
    raises(4, "RI", [0, 0], r, None, np.array([3, 3]))
    raises(4, "RI", [0, 0], r, None, (3, 3))
    raises(7, "BG", [0, 0], r, None, (3, 3))
    raises(7, "BG", [0, 0], r, None, np.array([[3, 3]]))


def test_p_sets_vartypes_to_ones():
    d = mkdesc("P", np.array([0, 0, 5]), A([[0, 0, 0], [9, 9, 9]]))
    np.testing.assert_array_equal(d[2], [1, 1, 1])
    np.testing.assert_array_equal(d, mkdesc("RI", [1, 1, 1], A([[0, 0, 0], [9, 9, 9]])))


@pytest.mark.parametrize("enc,shape", [("BG", (8, 0)), ("RI", (3, 0)), ("P", (3, 0))])
def test_empty(enc, shape):
    d = mkdesc(enc, [], np.zeros((2, 0)))
    assert d.shape == shape and d.dtype == np.float64


def test_element_types_follow_stacking():
    r = np.array([[0, 1], [5, 6]], dtype=np.int32)
    b = np.ones((2, 2), dtype=bool)
    assert mkdesc("BG", [1, 1], r, b).dtype == np.float64
    assert mkdesc("RI", np.array([1, 0], dtype=np.int8), r, b).dtype == np.float64
    assert mkdesc("RI", [1, 0], r.astype(np.float32)).dtype == np.float64


# ------------------------------------------------------------ messages and their order --

BASE = dict(varTypes=[0, 1], ranges=A([[0, 0], [1, 5]]), borders=None, precisions=None)
FAULTS = {
    1: dict(varTypes=(0, 1)),
    2: dict(ranges=np.zeros((2, 3))),
    3: dict(borders=np.ones((2, 3))),
    4: dict(precisions=np.array([-1, 4])),
    5: dict(precisions=[-1, 4]),
    6: dict(ranges=A([[0, 5], [1, 5]])),
    7: dict(precisions=(-1, 4)),
    8: dict(precisions=[-1, 4]),
    9: dict(precisions=[10, 4]),
    10: dict(ranges=A([[0, 5], [1, 4]])),
    11: {},
}
ORDER = {"RI": [1, 2, 3, 4, 5, 10], "BG": [1, 2, 3, 6, 7, 8, 9], "P": [1, 2, 3, 10], "bg": [1, 2, 3, 11]}


@pytest.mark.parametrize("enc,k", [(e, i) for e, order in ORDER.items() for i in range(len(order))])
def test_check_order(enc, k, capsys):
    order = ORDER[enc]
    args = dict(BASE)
    for n in reversed(order[k:]):   # this fault and every later one; the earlier fault wins
        args.update(FAULTS[n])
    raises(order[k], enc, **args)
    printed = capsys.readouterr().out
    assert (printed != "") == (order[k] in (6, 10))


def test_bad_encoding_comes_after_rounding():
    raises(11, "bg", [1], A([[0.5], [np.nan]]), np.array([[0], [0]]))
    with pytest.raises(IndexError):   # the bound rows are read before the encoding is judged
        mkdesc("bg", [1], np.zeros((1, 1)))


@pytest.mark.parametrize("args,n,lb,ub", [
    (("BG", [1], A([[1], [2]]), A([[0], [1]])), 6, A([2]), A([2])),
    (("BG", [2, 0], A([[3, 0], [3, 1]])), 6, A([3, 0]), A([3, 1])),
    (("RI", [0], A([[1], [1]]), A([[0], [0]])), 10, A([1 + 1e-4]), A([1 - 1e-4])),
    (("P", [0, 0], A([[2, 0.5], [1, 0.7]])), 10, A([2, 1]), A([1, 0])),
])
def test_bound_lines(args, n, lb, ub, capsys):
    raises(n, *args)
    assert capsys.readouterr().out == bound_lines(lb, ub)


def test_bound_line_text(capsys):
    raises(6, "BG", [1, 1], A([[2, 1], [2, 1]]))
    assert capsys.readouterr().out.splitlines()[0] == "('The lower bound is:', array([2., 1.]))"


def test_nothing_printed_on_success(capsys):
    mkdesc("BG", [0, 1], A([[0, 0], [1, 5]]))
    mkdesc("RI", [0, 1], A([[0, 0], [0, 0]]))
    raises(9, "BG", [0], A([[0], [1]]), None, [12])
    assert capsys.readouterr().out == ""


def test_vartypes_forms():
    raises(1, "P", np.array([[1, 1]]), A([[0, 0], [1, 1]]))
    raises(1, "P", (1, 1), A([[0, 0], [1, 1]]))
    raises(1, "RI", np.float64(1), A([[0], [1]]))

    class L(list):
        pass

    np.testing.assert_array_equal(mkdesc("RI", L([1]), A([[0.5], [2]])), [[1], [2], [1]])


def test_binding():
    r = A([[0], [1]])
    np.testing.assert_array_equal(mkdesc(ranges=r, varTypes=[0], Encoding="RI", precisions=[2]),
                                  mkdesc("RI", [0], r, None, [2]))
    with pytest.raises(TypeError) as e:
        mkdesc("RI", [0])
    assert str(e.value) == "mkdesc() takes at least 3 positional arguments (2 given)"
    with pytest.raises(TypeError) as e:
        mkdesc("RI", [0], r, None, None, None, None, None)
    assert str(e.value) == "mkdesc() takes at most 7 positional arguments (8 given)"


# ------------------------------------------------------------ caller's data --

@pytest.mark.parametrize("enc", ["BG", "RI", "P", "x"])
@pytest.mark.parametrize("ok", [True, False])
def test_caller_arrays_untouched(enc, ok, capsys):
    vt = np.array([0, 1, 1])
    ranges = A([[0.5, 1.1, 2], [3, 4.5, 5]]) if ok else A([[0.5, 1.1, 2], [0.1, 4.5, 5]])
    borders = np.array([[0, 0, 0], [0, 0, 0]])
    precisions = [1, 2, 3]
    codes, scales = np.array([0, 1, 0]), np.zeros(3)
    keep = [a.copy() for a in (vt, ranges, borders, codes, scales)]
    state = np.random.get_state()[1].copy()
    try:
        mkdesc(enc, vt, ranges, borders, precisions, codes, scales)
    except RuntimeError:
        pass
    for a, b in zip((vt, ranges, borders, codes, scales), keep):
        np.testing.assert_array_equal(a, b)
    assert precisions == [1, 2, 3]
    np.testing.assert_array_equal(np.random.get_state()[1], state)
    prec_arr = np.array([1.0, 2.0, 3.0])
    try:
        mkdesc("BG", vt, ranges, borders, prec_arr)
    except RuntimeError:
        pass
    np.testing.assert_array_equal(prec_arr, [1, 2, 3])


# ------------------------------------------------------------ mended faults --

@pytest.fixture
def no_warnings():
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        yield


@pytest.mark.parametrize("p", [18, 19, 25, 300, 400])
def test_ri_step_is_float64_power(p, no_warnings):
    ub = 1e-15
    d = mkdesc("RI", [0], A([[0], [ub]]), np.array([[0], [0]]), [p])
    try:
        step = 1.0 / 10.0 ** p
    except OverflowError:
        step = 0.0
    assert d[1, 0] == ub - step and d[0, 0] == 0 + step
    if p >= 19:                      # no wrapped integer power: the step stays tiny and positive
        assert 0 <= step < 1e-18


def test_nonfinite_discrete_bounds_stay(no_warnings, capsys):
    d = mkdesc("RI", [1, 1], A([[-np.inf, 1e300], [np.inf, 1e300]]), np.array([[0, 1], [0, 1]]))
    np.testing.assert_array_equal(d[:2], [[-np.inf, 1e300], [np.inf, 1e300]])
    raises(9, "BG", [1], A([[-np.inf], [5]]))
    raises(9, "BG", [1], A([[0], [np.inf]]), np.array([[1], [0]]))
    raises(9, "BG", [0, 1], A([[0, -1e300], [1, 1e300]]))
    assert capsys.readouterr().out == ""
    raises(6, "BG", [1], A([[np.inf], [np.inf]]))
    assert capsys.readouterr().out == bound_lines(A([np.inf]), A([np.inf]))


@pytest.mark.parametrize("enc,n", [("BG", 6), ("RI", 10), ("P", 10)])
@pytest.mark.parametrize("rng", [[[np.nan, 0], [1, 1]], [[0, 0], [np.nan, 1]], [[-np.inf, 0], [-np.inf, 1]]])
def test_nan_difference_fails_bound_order(enc, n, rng, no_warnings, capsys):
    vt = [1, 0]
    raises(n, enc, vt, A(rng))
    lb, ub = A(rng)
    assert capsys.readouterr().out == bound_lines(lb, ub)


@pytest.mark.parametrize("prec", [[np.nan], [np.inf], np.array([np.nan]), [400]])
def test_nonfinite_code_length(prec, no_warnings):
    raises(9, "BG", [0], A([[0], [1]]), None, prec)


def test_ri_nan_precision_fails_bound_order(no_warnings, capsys):
    raises(10, "RI", [0], A([[0], [1]]), np.array([[1], [0]]), [np.nan])
    assert capsys.readouterr().out == bound_lines(A([0]), A([np.nan]))


def test_discrete_zero_has_no_sign(capsys):
    d = mkdesc("RI", [1, 1], A([[-0.5, -0.0], [-0.0, 0.5]]))
    assert not np.signbit(d[:2]).any()
    raises(10, "RI", [1, 1], A([[-0.5, 3], [-0.0, 2]]))
    assert capsys.readouterr().out == "('The lower bound is:', array([0., 3.]))\n('The upper bound is:', array([0., 2.]))\n"


# ------------------------------------------------------------ help text --

def test_help_text():
    doc = mkdesc.__doc__
    assert doc.splitlines()[0] == "mkdesc : function - 译码矩阵生成函数。"
    assert doc.endswith("Core version: 2.7")


# Rounding toward zero: numpy.trunc, where older code used numpy.fix (which
# numpy deprecates); the two agree on every float, sign of zero included.
TRUNC_TABLE = [np.nan, -np.nan, np.inf, -np.inf, 0.0, -0.0, 0.4, -0.4, 0.5, -0.5, 0.6, -0.6, 1.0, -1.0, 2.5,
               -2.5, 4.999999999999999, -7.000000000000001, 2.0**52 + 0.5, -(2.0**52) - 0.5, 2.0**53 + 2,
               1e300, -1e300, 5e-324, -5e-324, 2.0**31 - 0.5, -(2.0**31) + 0.5, 1.7976931348623157e308]


def test_trunc_is_fix_over_every_kind_of_float():
    x = np.array(TRUNC_TABLE)
    t = np.trunc(x)
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", DeprecationWarning)  # numpy.fix, where numpy deprecates it
        fix = getattr(np, "fix", None)
        if fix is None:
            pytest.skip("numpy without fix")
        f = fix(x)
    assert t.tobytes() == f.tobytes() or (np.array_equal(t, f, equal_nan=True)
                                          and np.array_equal(np.signbit(t), np.signbit(f)))


@pytest.mark.parametrize("lb,ub", [(-np.inf, np.inf), (-np.inf, 2.5), (2.0**52 + 0.5, 2.0**53), (-2.5, 0.5),
                                   (-0.5, 1.0), (3.0, 7.0)])
def test_discrete_bounds_round_inward_without_warnings(lb, ub, no_warnings):
    # an excluded whole bound moves a unit inward, any other rounds inward
    got = mkdesc("RI", [1], A([[lb], [ub]]), np.array([[0], [0]]))
    model_lb = np.ceil(lb + 0.6 if np.trunc(lb) == lb else lb)
    model_ub = np.floor(ub - 0.6 if np.trunc(ub) == ub else ub)
    np.testing.assert_array_equal(got[:2, 0], [model_lb, model_ub])
