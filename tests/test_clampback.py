"""clampback: the four repair rules, discrete widening and rounding, the range
guard, the result type, random repair continuing the C generator, the checks."""

import numpy as np
import pytest
from hypothesis import given, settings
from hypothesis import strategies as st

from morvex.core import _crand
from morvex.core.clampback import clampback

from _realmut_model import c_round, columns, finish, fix_value
from models import glibc_only as glibc, libc, with_shape

PAR_ERR = "error in clampback: Parallel must be None, True or False. (传入参数Parallel必须是None,True或者False。)"
ENC_ERR = "error in clampback: Encoding must be RI. (染色体编码必须是实整数值编码。)"
ROWS_ERR = "error in clampback: FieldDR must be a matrix with 3 rows. (译码矩阵FieldDR必须有3行。)"
COLS_ERR = "error in clampback: FieldDR and OldChrom disagree. (译码矩阵FieldDR的列数必须等于旧种群的列数。)"
FIX_ERR = "error in clampback: FixType must be an integer that is 1, 2, 3 or 4. (传入参数FixType必须是1,2,3或4。)"


# ------------------------------------------------------------- the model --

def model(X, F, fix):
    """Row-major repair of X by FieldDR F under rule `fix` (rule 4 draws rand())."""
    X = np.asarray(X, dtype=np.float64)
    lbs, ubs, vts, rng = columns(F)
    vts = np.array(vts, dtype=np.int32)
    out = np.empty(X.shape)
    for i in range(X.shape[0]):
        for j in range(X.shape[1]):
            v = lbs[j] if rng[j] <= 1e-15 else fix_value(float(X[i, j]), lbs[j], ubs[j], rng[j], fix)
            out[i, j] = finish(v, vts[j])
    if X.shape[1] and np.all(vts != 0):
        if not np.all((out > -2.0**31 - 1) & (out < 2.0**31)):
            return ValueError("no int32")  # NaN, infinite or beyond int32: refused
        return out.astype(np.int32)
    return out


def same(a, b):
    """Equal values, element types and signs of zeros; NaN equals NaN.  A
    refused int32 result (an exception) is refused alike."""
    if isinstance(b, Exception):
        assert isinstance(a, ValueError) and "cannot be returned as int32" in str(a)
        return
    assert a.dtype == b.dtype and a.shape == b.shape
    np.testing.assert_array_equal(a, b)
    if a.dtype == np.float64:  # the sign of a NaN carries no meaning
        np.testing.assert_array_equal(np.signbit(a) & ~np.isnan(a), np.signbit(b) & ~np.isnan(b))


def run(X, F, fix, seed=12345, **kw):
    """clampback and the model from the same C generator state."""
    libc.srand(seed)
    try:
        got = clampback("RI", X, F, fix, **kw)
    except ValueError as e:
        got = e
    libc.srand(seed)
    return got, model(X, F, fix)


# Columns: continuous [0, 2]; discrete [0, 5]; discrete [-5, 5]; continuous
# with equal bounds; lb above ub; varTypes 1.5 (discrete) and 0.5 (continuous).
F_MIXED = np.array([
    [0.0, 0.0, -5.0, 3.0, 5.0, -1.0, -1.0],
    [2.0, 5.0, 5.0, 3.0, 3.0, 1.0, 1.0],
    [0.0, 1.0, 1.0, 0.0, 0.0, 1.5, 0.5],
])
X_MIXED = np.array([
    [2.1, 7.0, 2.5, 9.0, 4.0, 1.2, 1.2],
    [3.1, -3.0, -2.5, -9.0, 6.0, -1.2, -1.2],
    [-2.1, -0.3, 2.4, np.nan, 2.0, 0.6, 0.6],
    [-3.1, 5.4, 5.6, 3.0, 5.0, -1.6, np.inf],
    [0.0, 0.0, -5.0, 1.0, 3.0, 1.0, -np.inf],
    [2.0, 5.0, 5.0, 0.0, np.nan, np.nan, np.nan],
    [1e9, -1e9, 37.25, 2.0, -7.0, 0.4999, 1.0000001],
])


@glibc
@pytest.mark.parametrize("fix", [1, 2, 3, 4])
def test_every_rule_matches_the_model(fix):
    got, ref = run(X_MIXED, F_MIXED, fix)
    same(got, ref)


@glibc
@pytest.mark.parametrize("fix", [1, 2, 3, 4])
def test_a_long_row_is_repaired_as_its_parts_are_as_rows(fix):
    # one row of 588000 genes, cut between genes (inside runs of columns of
    # one kind) for Ctrl-C: the values and draws of its 84000 parts as rows
    X = np.tile(X_MIXED, (12000, 1))
    libc.srand(7)
    want = clampback("RI", X, F_MIXED, fix)
    after = libc.rand()
    libc.srand(7)
    same(clampback("RI", X.reshape(1, -1), np.tile(F_MIXED, X.shape[0]), fix), want.reshape(1, -1))
    assert libc.rand() == after


@pytest.mark.parametrize("fix,x,expected", [
    (2, [2.1, 3.1, -2.1, -3.1], [0.1, 1.1, 1.9, 0.9]),
    (3, [2.1, 3.1, -2.1, -3.1], [1.9, 0.9, 0.1, 1.1]),
    (1, [3.1, -3.1, 0.0, 2.0], [2.0, 0.0, 0.0, 2.0]),
    (1, [5.0, 2.5, -1.0, 0.4], [2.0, 2.0, 0.0, 0.4]),
])
def test_continuous_column_0_2(fix, x, expected):
    out = clampback("RI", np.array(x)[:, None], np.array([[0.0], [2.0], [0.0]]), fix)
    np.testing.assert_allclose(out[:, 0], expected, rtol=0, atol=1e-12)
    assert np.all((out >= 0) & (out <= 2))


@pytest.mark.parametrize("fix,expected", [(1, [5, 0, 0]), (2, [1, 3, 0]), (3, [4, 2, 0])])
def test_discrete_column_0_5(fix, expected):
    out = clampback("RI", np.array([[7.0], [-3.0], [-0.3]]), np.array([[0.0], [5.0], [1.0]]), fix)
    assert out.dtype == np.int32 and out[:, 0].tolist() == expected
    # in a mixed population the float result keeps the sign of -0.3 rounded
    mixed = clampback("RI", np.array([[7.0, 0.0], [-3.0, 0.0], [-0.3, 0.0]]),
                      np.array([[0.0, 0.0], [5.0, 1.0], [1.0, 0.0]]), fix)
    assert mixed.dtype == np.float64 and mixed[:, 0].tolist() == expected
    assert np.signbit(mixed[2, 0]) and (fix != 1 or np.signbit(mixed[1, 0]))


def test_random_repair_of_a_discrete_column_gives_whole_numbers_in_range():
    out = clampback("RI", np.full((200, 1), 7.0), np.array([[0.0], [5.0], [1.0]]), 4)
    assert out.dtype == np.int32 and set(out[:, 0]) <= set(range(6)) and len(set(out[:, 0])) > 1


@pytest.mark.parametrize("fix", [1, 2, 3, 4])
def test_discrete_rounding_halves_away_from_zero(fix):
    F = np.array([[-5.0, 0.0], [5.0, 1.0], [1.0, 0.0]])
    X = np.array([[2.5, 0.5], [-2.5, 0.5], [2.4, 0.5], [-2.4, 0.5], [-0.5, 0.5]])
    out = clampback("RI", X, F, fix)
    assert out[:, 0].tolist() == [3.0, -3.0, 2.0, -2.0, -1.0]
    assert out[:, 1].tolist() == [0.5] * 5  # continuous: never rounded


@pytest.mark.parametrize("fix", [1, 2, 3, 4])
def test_rounding_of_values_that_defeat_shortcuts(fix):
    # just below a half, halves next to 2^52, values already whole beyond 2^52,
    # tiny values and signed zeros; a continuous column keeps the result float64
    vals = [0.49999999999999994, -0.49999999999999994, 0.5, -0.5, 1.5, -2.5, 2.5000000000000004,
            4503599627370495.5, -4503599627370495.5, 4503599627370497.0, 9007199254740993.0, -1e17,
            1e-300, -1e-300, 0.0, -0.0]
    want = [0.0, -0.0, 1.0, -1.0, 2.0, -3.0, 3.0, 4503599627370496.0, -4503599627370496.0,
            4503599627370497.0, 9007199254740993.0, -1e17, 0.0, -0.0, 0.0, -0.0]
    X = np.column_stack([vals, np.zeros(len(vals))])
    F = np.array([[-2e17, 0.0], [2e17, 1.0], [1.0, 0.0]])
    out = clampback("RI", X, F, fix)
    same(out[:, 0], np.array(want))
    same(out, model(X, F, fix))


@pytest.mark.parametrize("fix", [1, 2, 3, 4])
def test_values_on_or_inside_the_bounds_stay(fix):
    F = np.array([[-1.5, 0.0], [2.25, 3.0], [0.0, 1.0]])
    X = np.array([[-1.5, 0.0], [2.25, 3.0], [0.1, 1.0], [-1.49, 2.0]])
    same(clampback("RI", X, F, fix), X)


@glibc
@pytest.mark.parametrize("fix", [1, 2, 3, 4])
def test_range_guard_gives_the_lower_bound_and_draws_nothing(fix):
    F = np.array([[3.0, -1.0, 4.0], [3.0, -1.0 + 1e-16, 4.0], [0.0, 0.0, 0.0]])
    X = np.array([[np.nan, 5.0, 4.0], [-np.inf, -9.0, 1.0], [3.0, 0.0, 2.0]])
    libc.srand(99)
    out = clampback("RI", X, F, fix)
    after = libc.rand()
    libc.srand(99)
    assert after == libc.rand()
    same(out, np.array([[3.0, -1.0, 4.0]] * 3))


@pytest.mark.parametrize("fix", [1, 2, 3, 4])
def test_nan_stays_nan(fix):
    out = clampback("RI", np.array([[np.nan, np.nan]]), np.array([[0.0, 0.0], [1.0, 4.0], [0.0, 1.0]]), fix)
    assert np.isnan(out).all()


@pytest.mark.parametrize("fix,expected", [(1, [1.0, 0.0]), (2, [np.nan, np.nan]), (3, [np.nan, np.nan])])
def test_infinite_values(fix, expected):
    out = clampback("RI", np.array([[np.inf], [-np.inf]]), np.array([[0.0], [1.0], [0.0]]), fix)
    np.testing.assert_array_equal(out[:, 0], expected)
    r = clampback("RI", np.array([[np.inf], [-np.inf]]), np.array([[0.0], [1.0], [0.0]]), 4)
    assert np.all((r >= 0) & (r < 1))


def test_lower_bound_above_upper_bound():
    # lb 5, ub 3, x 4: truncation tests x < lb first, cyclic tests x > ub first
    F = np.array([[5.0], [3.0], [0.0]])
    X = np.array([[4.0], [5.0], [2.0], [6.0]])
    assert clampback("RI", X, F, 1)[:, 0].tolist() == [5.0, 3.0, 5.0, 3.0]
    assert clampback("RI", X, F, 2)[:, 0].tolist() == [6.0, 5.0, 2.0, 6.0]
    assert clampback("RI", X, F, 3)[:, 0].tolist() == [2.0, 3.0, 6.0, 2.0]


# ------------------------------------------------------------ result type --

@pytest.mark.parametrize("vt,dtype", [
    ([0, 1, 1], np.float64), ([1, 1, 0], np.float64), ([1, 1, 1], np.int32), ([1.5, 1, 1], np.int32),
    ([0.5, 1, 1], np.float64), ([2, -1, 1], np.int32), ([0.0, 0.0, 0.0], np.float64),
])
def test_result_type_rule(vt, dtype):
    F = np.array([[-10.0] * 3, [10.0] * 3, vt])
    out = clampback("RI", np.array([[2.7, -2.7, 2.5]]), F)
    assert out.dtype == dtype


def test_other_type_entries_are_continuous_but_truncated_in_an_int_result():
    # varTypes 2 and -1: neither widened nor rounded, then cast toward zero
    F = np.array([[-10.0, -10.0], [10.0, 10.0], [2.0, -1.0]])
    out = clampback("RI", np.array([[2.7, -2.7], [10.6, -10.6]]), F)
    assert out.dtype == np.int32 and out.tolist() == [[2, -2], [10, -10]]


@glibc
@pytest.mark.parametrize("vt,dtype", [([0.0, 1.0], np.float64), ([1.0, 1.0], np.int32)])
def test_empty_population(vt, dtype):
    F = np.array([[0.0, 0.0], [1.0, 1.0], vt])
    libc.srand(5)
    out = clampback("RI", np.empty((0, 2)), F, 4)
    after = libc.rand()
    libc.srand(5)
    assert out.shape == (0, 2) and out.dtype == dtype and after == libc.rand()


@pytest.mark.parametrize("X", [
    np.array([[7, -3], [2, 9]], dtype=np.int32),
    np.array([[7, -3], [2, 9]], dtype=np.int64),
    np.array([[7, -3], [2, 9]], dtype=np.float32),
    np.asfortranarray([[7.0, -3.0], [2.0, 9.0]]),
    np.array([[7.0, 0, -3.0], [0, 0, 0], [2.0, 0, 9.0]])[::2, ::2],
    np.array([[7.0, -3.0], [2.0, 9.0]]).astype(">f8"),
])
def test_any_numeric_layout_is_accepted(X):
    F = np.array([[0.0, 0.0], [5.0, 5.0], [0.0, 1.0]])
    same(clampback("RI", X, F, 1), np.array([[5.0, -0.0], [2.0, 5.0]]))  # -3 -> widened lb -> -0.0


@pytest.mark.filterwarnings("ignore::PendingDeprecationWarning")  # numpy.matrix
@pytest.mark.parametrize("form", [
    lambda F: np.asfortranarray(F), lambda F: np.repeat(F, 2, axis=1)[:, ::2], lambda F: F.astype(np.int64),
    lambda F: F.astype(np.float32), lambda F: F.astype(">f8"), lambda F: np.asmatrix(F),
])
def test_descriptor_forms_read_alike(form):
    F = np.array([[0.0, -5.0, 2.0], [5.0, 5.0, 2.0], [0.0, 1.0, 1.0]])
    X = np.array([[7.0, -7.0, 9.0], [-1.0, 2.6, 2.0], [2.5, 5.5, -1.0]])
    same(clampback("RI", X, form(F), 3), clampback("RI", X, F, 3))


def test_var_types_numpy_cannot_cast_exactly_follow_numpy():
    # NaN and 1e10 take numpy's cast (and its warning): nonzero, so neither
    # widened nor rounded, and the result is int32
    F = np.array([[0.0, 0.0], [5.0, 5.0], [np.nan, 1e10]])
    X = np.array([[7.6, -2.6], [2.5, 3.5]])
    with np.errstate(invalid="ignore"):
        vt = F[2].astype(np.int32)
    assert vt[0] != 1 and vt[1] != 1 and np.all(vt != 0)
    with pytest.warns(RuntimeWarning):
        out = clampback("RI", X, F, 1)
    assert out.dtype == np.int32 and out.tolist() == [[5, 0], [2, 3]]


@pytest.mark.parametrize("which", ["list", "subclass", "field"])
def test_shape_attribute_that_does_not_describe_the_data(which):
    X, F = np.zeros((1, 2)), np.zeros((3, 2))
    if which == "list":
        X = with_shape([[0.5, 0.5]], (100000, 2))
    elif which == "subclass":
        X = with_shape(X, (100000, 2))
    else:
        F = with_shape([[0.0], [1.0], [0.0]], (3, 2))
    with pytest.raises(ValueError, match="do not match their shape"):
        clampback("RI", X, F, 1)


# ------------------------------------------------------------ random repair --

@glibc
def test_random_repair_continues_the_c_generator_without_seeding():
    seed = 2024
    libc.srand(seed)
    ref = [libc.rand() for _ in range(40)]
    F = np.array([[0.0, 0.0, 1.0], [10.0, 1.0, 1.0], [0.0, 1.0, 0.0]])
    # out of bounds: (0,0), (1,1), (2,0), (2,1); column 2 is degenerate and draws nothing
    X = np.array([[11.0, 0.5, 4.0], [5.0, -2.0, 0.0], [-1.0, 3.0, 1.0]])
    libc.srand(seed)
    assert [libc.rand() for _ in range(3)] == ref[:3]
    out = clampback("RI", X, F, 4)
    u = [r * 2.0**-31 for r in ref[3:7]]
    lbw, ubw = 0.0 - 0.499999, 1.0 + 0.499999
    assert out[0, 0] == 0.0 + 10.0 * u[0]
    assert out[1, 1] == c_round(lbw + abs(ubw - lbw) * u[1])
    assert out[2, 0] == 0.0 + 10.0 * u[2]
    assert out[2, 1] == c_round(lbw + abs(ubw - lbw) * u[3])
    assert out[0, 2] == out[1, 2] == out[2, 2] == 1.0
    assert out[0, 1] == 1.0 and out[1, 0] == 5.0  # inside: 0.5 only rounded, 5 kept
    assert [libc.rand() for _ in range(10)] == ref[7:17]


@glibc
def test_random_repair_continues_after_a_seeding_kernel():
    # a kernel that seeds and hands its state back, then clampback resumes it
    seed = 777
    libc.srand(seed)
    ref = [libc.rand() for _ in range(30)]
    _crand.seeded(seed, 5)
    X = np.array([[2.0, -1.0, 0.5, 3.0]])
    out = clampback("RI", X, np.array([[0.0] * 4, [1.0] * 4, [0.0] * 4]), 4)
    np.testing.assert_array_equal(out[0], [ref[5] * 2.0**-31, ref[6] * 2.0**-31, 0.5, ref[7] * 2.0**-31])
    assert libc.rand() == ref[8]


@glibc
def test_random_repair_repeats_from_the_same_state_whatever_parallel():
    F = np.array([[0.0, -3.0], [1.0, 3.0], [0.0, 1.0]])
    X = np.array([[5.0, 9.0], [-5.0, -9.0], [0.5, 0.0]] * 5)
    outs = []
    for par in (False, True, None):
        libc.srand(31)
        outs.append(clampback("RI", X, F, 4, par))
    same(outs[0], outs[1])
    same(outs[0], outs[2])
    # without reseeding, the next call goes on drawing other numbers
    assert not np.array_equal(outs[0], clampback("RI", X, F, 4, False))


def test_numpy_generator_untouched():
    np.random.seed(8)
    clampback("RI", np.array([[5.0, -5.0]]), np.array([[0.0, 0.0], [1.0, 1.0], [0.0, 1.0]]), 4)
    with pytest.raises(RuntimeError):
        clampback("RI", np.zeros((1, 2)), np.zeros((3, 2)), 0)
    after = np.random.randint(1 << 30)
    np.random.seed(8)
    assert np.random.randint(1 << 30) == after


# ------------------------------------------------------- caller's arrays --

@pytest.mark.parametrize("fix", [1, 2, 3, 4])
def test_caller_arrays_unchanged(fix):
    X, F = X_MIXED.copy(), F_MIXED.copy()
    out = clampback("RI", X, F, fix)
    same(X, X_MIXED)
    same(F, F_MIXED)
    assert not np.shares_memory(out, X)
    Xi = np.array([[9, -9]], dtype=np.int32)
    Fd = np.array([[0.0, 0.0], [1.0, 1.0], [1.0, 1.0]])
    out = clampback("RI", Xi, Fd, fix)
    assert Xi.tolist() == [[9, -9]] and Fd.tolist() == [[0, 0], [1, 1], [1, 1]]


def test_read_only_input_is_fine():
    X = np.array([[3.0, -1.0]])
    X.flags.writeable = False
    assert clampback("RI", X, np.array([[0.0, 0.0], [1.0, 1.0], [0.0, 0.0]])).tolist() == [[1.0, 0.0]]


# ------------------------------------------------------------ properties --

bound = st.floats(-50, 50, allow_nan=False)
gene = st.one_of(st.floats(-200, 200), st.sampled_from([np.nan, np.inf, -np.inf, 0.5, -0.5, 2.5]))


@st.composite
def cases(draw):
    lind = draw(st.integers(1, 4))
    nind = draw(st.integers(0, 4))
    lbs = draw(st.lists(bound, min_size=lind, max_size=lind))
    ubs = [draw(st.one_of(st.just(lb), bound, st.just(lb + 1e-16))) for lb in lbs]
    vts = draw(st.lists(st.sampled_from([0.0, 1.0, 0.5, 1.5, 2.0]), min_size=lind, max_size=lind))
    X = np.array(draw(st.lists(st.lists(gene, min_size=lind, max_size=lind), min_size=nind, max_size=nind)),
                 dtype=np.float64).reshape(nind, lind)
    return X, np.array([lbs, ubs, vts]), draw(st.integers(1, 4)), draw(st.integers(0, 2**32 - 1))


@glibc
@settings(max_examples=300, deadline=None)
@given(cases())
def test_matches_model_on_random_populations(case):
    X, F, fix, seed = case
    X0, F0 = X.copy(), F.copy()
    with np.errstate(invalid="ignore"):
        got, ref = run(X, F, fix, seed)
    same(got, ref)
    same(X, X0)
    same(F, F0)


# ------------------------------------------------------------ the checks --

F2 = np.zeros((3, 2))
X2 = np.zeros((4, 2))


@pytest.mark.parametrize("args,exc,msg", [
    # Parallel first: it is checked before Encoding and everything else
    (("ri", X2, F2, 9, 1), RuntimeError, PAR_ERR),
    (("RI", X2, F2, 1, 0), RuntimeError, PAR_ERR),
    (("RI", X2, F2, 1, np.bool_(True)), RuntimeError, PAR_ERR),
    # then Encoding, before any shape is read
    (("ri", None, None, 9), RuntimeError, ENC_ERR),
    ((b"RI", X2, F2), RuntimeError, ENC_ERR),
    ((None, X2, F2), RuntimeError, ENC_ERR),
    # then OldChrom's shape
    (("RI", [[1.0, 2.0]], F2), AttributeError, None),
    (("RI", np.zeros(2), None), ValueError, "need more than 1 value to unpack"),
    (("RI", np.float64(1.0), F2), ValueError, "need more than 0 values to unpack"),
    (("RI", np.zeros((2, 2, 1)), F2), ValueError, "too many values to unpack (expected 2)"),
    # then FieldDR's shape, its rows, its columns
    (("RI", X2, [[0.0]]), AttributeError, None),
    (("RI", X2, np.zeros(3), 0), ValueError, "need more than 1 value to unpack"),
    (("RI", X2, np.zeros((3, 2, 1)), 0), ValueError, "too many values to unpack (expected 2)"),
    (("RI", X2, np.zeros((2, 5)), 0), RuntimeError, ROWS_ERR),
    (("RI", X2, np.zeros((4, 2)), 0), RuntimeError, ROWS_ERR),
    (("RI", X2, np.zeros((3, 3)), 0), RuntimeError, COLS_ERR),
    (("RI", X2, np.zeros((3, 1)), 0), RuntimeError, COLS_ERR),
    # then FixType
    (("RI", X2, F2, 0), RuntimeError, FIX_ERR),
    (("RI", X2, F2, 5), RuntimeError, FIX_ERR),
    (("RI", X2, F2, False), RuntimeError, FIX_ERR),
    (("RI", X2, F2, 2.0), RuntimeError, FIX_ERR),
    (("RI", X2, F2, np.int64(2)), RuntimeError, FIX_ERR),
    (("RI", X2, F2, "1"), RuntimeError, FIX_ERR),
    (("RI", X2, F2, 2**70), RuntimeError, FIX_ERR),
    # Lind 0 is refused after the conversions
    (("RI", np.zeros((2, 0)), np.zeros((3, 0))), IndexError, "Out of bounds on buffer access (axis 0)"),
    (("RI", np.zeros((0, 0)), np.zeros((3, 0)), 4), IndexError, "Out of bounds on buffer access (axis 0)"),
])
def test_faults_in_order(args, exc, msg):
    X_before = [a.copy() if isinstance(a, np.ndarray) else a for a in args]
    with pytest.raises(exc) as e:
        clampback(*args)
    if msg is not None:
        assert str(e.value) == msg
    for a, b in zip(args, X_before):
        if isinstance(a, np.ndarray):
            same(a, b)


def test_shape_beyond_int32_overflows():
    huge = np.lib.stride_tricks.as_strided(np.zeros(1), shape=(2**31, 1), strides=(0, 0))
    with pytest.raises(OverflowError, match="^value too large to convert to int$"):
        clampback("RI", huge, np.zeros((3, 1)))


def test_unconvertible_population_raises_numpys_error():
    with pytest.raises(ValueError):
        clampback("RI", np.array([["a", "b"]]), np.zeros((3, 2)))


@pytest.mark.parametrize("fix,par", [(True, None), (None, False), (1, True)])
def test_defaults_and_true_as_one(fix, par):
    F = np.array([[0.0], [1.0], [0.0]])
    assert clampback("RI", np.array([[4.0]]), F, fix, par).tolist() == [[1.0]]


@pytest.mark.parametrize("args,kwargs,msg", [
    (("RI", X2), {}, "clampback() takes at least 3 positional arguments (2 given)"),
    (("RI", X2, F2, 1, False, 0), {}, "clampback() takes at most 5 positional arguments (6 given)"),
    (("RI", X2, F2), {"fixType": 1}, "clampback() got an unexpected keyword argument 'fixType'"),
    (("RI", X2, F2), {"Encoding": "RI"}, "clampback() got multiple values for keyword argument 'Encoding'"),
])
def test_binding(args, kwargs, msg):
    with pytest.raises(TypeError) as e:
        clampback(*args, **kwargs)
    assert str(e.value) == msg


def test_keywords():
    out = clampback(FieldDR=np.array([[0.0], [1.0], [1.0]]), OldChrom=np.array([[3.0]]), Encoding="RI",
                    Parallel=True, FixType=3)
    assert out.tolist() == [[0]]


def test_help_text():
    lines = clampback.__doc__.splitlines()
    assert lines[0] == "clampback : function - 种群染色体边界修复(Boundary fix)"
    assert lines[-1] == "Core version: 2.7"
    for form in ("clampback(Encoding, OldChrom, FieldDR)", "clampback(Encoding, OldChrom, FieldDR, FixType)",
                 "clampback(Encoding, OldChrom, FieldDR, FixType, Parallel)"):
        assert form in clampback.__doc__
