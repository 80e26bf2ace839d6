"""weighmax and weighpen: their shared frame (checks in order, conversions,
minimisation space, default ideal point, the one-row case), the Chebyshev and
boundary-intersection values, Theta, and the degenerate cases."""
import math

import numpy as np
import pytest
from hypothesis import given, settings
from hypothesis import strategies as st
from hypothesis.extra import numpy as hnp

from _minspace_model import minspace
from morvex.core._polled import STEPS_PER_POLL as EVERY
from morvex.core.weighmax import weighmax
from morvex.core.weighpen import weighpen

MODULES = {"weighmax": weighmax, "weighpen": weighpen}


def msgs(name):
    return {
        "Parallel": f"error in {name}: Parallel must be None, True or False. (传入参数Parallel必须是None,True或者False。)",
        "ObjV": f"error in {name}: ObjV must be a Numpy ndarray. (ObjV必须是numpy的array类型矩阵。)",
        "weights": f"error in {name}: weights must be a Numpy ndarray. (weights必须是numpy的array类型矩阵。)",
        "disagree": f"error in {name}: weights and ObjV disagree. (weights和ObjV不匹配，详见help()帮助文档。)",
        "maxormins": f"error in {name}: maxormins and ObjV disagree. (输入参数maxormins和ObjV不匹配，详见help()帮助文档。)",
        "CV": f"error in {name}: CV and ObjV disagree. (违反约束程度矩阵的行数必须和目标函数值矩阵的行数相同。)",
        "ideal": (f"error in {name}: idealPoint must be a 1-D Numpy ndarray. "
                  "(输入参数idealPoint必须是一个numpy ndarray类型的一维数组。)"),
        "ideal_len": (f"error in {name}: The length of idealPoint must be equal to the column number of ObjV. "
                      "(输入参数idealPoint的长度必须等于ObjV的列数。)"),
    }


THETA_SCALAR = "error in weighpen: Theta must be a scalar. (Theta必须是一个标量。)"
THETA_POS = "error in weighpen: Theta must be bigger than 0. (Theta必须是大于0。)"


# ------------------------------------------------------------- the models --

def chebyshev(f, w, z):
    best = abs(f[0] - z[0]) * w[0]
    for j in range(1, len(f)):
        t = abs(f[j] - z[j]) * w[j]
        if t > best:
            best = t
    return best


def pbi(f, w, z, theta):
    sw = sa = sd = 0.0
    for j in range(len(f)):
        d = f[j] - z[j]
        sw += w[j] * w[j]
        sa += d * w[j]
        sd += d * d
    nw, nd = math.sqrt(abs(sw)), math.sqrt(abs(sd))
    with np.errstate(all="ignore"):
        d1 = float(np.float64(sa) / nw)
        r = float(np.float64(d1) / nd)
    d2 = math.sqrt(abs(1.0 - r * r)) * nd
    return d2 * theta + d1


def model(name, ObjV, W, ideal=None, CV=None, mm=None, Theta=5.0):
    F = minspace(ObjV, CV, mm)
    z = F.min(axis=0) if ideal is None else np.asarray(ideal, dtype=np.float64)
    theta = float(np.float32(Theta))
    rows = range(W.shape[0]) if F.shape[0] == 1 else range(F.shape[0])
    out = []
    for i in rows:
        f = F[0] if F.shape[0] == 1 else F[i]
        out.append(chebyshev(f, W[i], z) if name == "weighmax" else pbi(f, W[i], z, theta))
    return np.array(out, dtype=np.float64).reshape(-1, 1)


finite = st.floats(-100, 100, allow_nan=False)


@settings(max_examples=80, deadline=None)
@pytest.mark.parametrize("name", MODULES)
@given(data=st.data(), N=st.integers(1, 5), M=st.integers(1, 4))
def test_against_model_inputs_untouched(name, data, N, M):
    ObjV = data.draw(hnp.arrays(np.float64, (N, M), elements=finite))
    K = N if N > 1 else data.draw(st.integers(0, 4))
    W = data.draw(hnp.arrays(np.float64, (K, M), elements=st.floats(0, 3)))
    ideal = data.draw(st.none() | hnp.arrays(np.float64, M, elements=finite))
    CV = data.draw(st.none() | hnp.arrays(np.float64, (N, data.draw(st.integers(0, 2))), elements=st.floats(-1, 1)))
    mm = data.draw(st.none() | hnp.arrays(np.float64, M, elements=st.sampled_from([-1.0, 1.0, 0.5, 2.7])))
    theta = data.draw(st.sampled_from([5, 0.1, 1e-50, 3.5]))
    kw = {"Theta": theta} if name == "weighpen" else {}
    saved = [None if x is None else x.copy() for x in (ObjV, W, ideal, CV, mm)]
    out = MODULES[name](ObjV, W, ideal, CV, mm, Parallel=data.draw(st.booleans()), **kw)
    assert out.shape == (K, 1) and out.dtype == np.float64
    np.testing.assert_array_equal(out, model(name, ObjV, W, ideal, CV, mm, theta))
    for x, s in zip((ObjV, W, ideal, CV, mm), saved):
        if x is not None:
            np.testing.assert_array_equal(x, s)


# ------------------------------------------------------------- the frame --

O2 = np.array([[1.0, 2.0], [3.0, 4.0]])
W2 = np.ones((2, 2))


@pytest.mark.parametrize("name", MODULES)
@pytest.mark.parametrize("args,kw,key", [
    ((O2, W2), {"Parallel": 1}, "Parallel"),
    ((O2, W2), {"Parallel": np.True_}, "Parallel"),
    (([[1.0, 2.0]], W2), {"Parallel": 1}, "Parallel"),
    (([[1.0, 2.0]], W2), {}, "ObjV"),
    ((np.ones(2), W2), {}, "ObjV"),
    ((np.ones((1, 1, 2)), W2), {}, "ObjV"),
    ((O2, [[1.0, 1.0]]), {}, "weights"),
    ((O2, np.ones(2)), {}, "weights"),
    ((O2, np.ones((2, 3))), {}, "disagree"),
    ((O2, np.ones((1, 2))), {}, "disagree"),
    ((O2, W2), {"maxormins": [1, 1]}, "maxormins"),
    ((O2, W2), {"maxormins": np.ones((1, 2))}, "maxormins"),
    ((O2, W2), {"maxormins": np.ones(3)}, "maxormins"),
    ((O2, W2), {"maxormins": np.array([1.0, np.nan])}, "maxormins"),
    ((O2, W2), {"maxormins": np.array([-np.inf, 1.0])}, "maxormins"),
    ((O2, W2), {"maxormins": np.array([3e9, 1.0])}, "maxormins"),
    ((O2, W2), {"CV": np.zeros(2)}, "CV"),
    ((O2, W2), {"CV": np.zeros((3, 1))}, "CV"),
    ((O2, W2), {"CV": np.zeros((3, 1)), "idealPoint": [0.0]}, "CV"),
    ((O2, W2), {"idealPoint": [0.0, 0.0]}, "ideal"),
    ((O2, W2), {"idealPoint": np.zeros((1, 2))}, "ideal"),
    ((O2, W2), {"idealPoint": np.zeros(3)}, "ideal_len"),
])
def test_frame_messages(name, args, kw, key):
    with pytest.raises(RuntimeError) as e:
        MODULES[name](*args, **kw)
    assert str(e.value) == msgs(name)[key]


@pytest.mark.parametrize("name", MODULES)
def test_one_row_with_k_weight_rows(name):
    f = np.array([[1.0, 3.0]])
    W = np.array([[1.0, 0.0], [0.0, 1.0], [2.0, 2.0]])
    z = np.array([0.0, 1.0])
    out = MODULES[name](f, W, z)
    assert out.shape == (3, 1)
    np.testing.assert_array_equal(out, model(name, f, W, z))
    assert MODULES[name](f, np.zeros((0, 2))).shape == (0, 1)
    # Without an ideal point the row is its own: every deviation is 0.
    alone = MODULES[name](f, W)
    if name == "weighmax":
        np.testing.assert_array_equal(alone, np.zeros((3, 1)))
    else:
        assert np.isnan(alone).all()


@pytest.mark.parametrize("name", MODULES)
def test_rows_longer_than_a_block(name):
    # More objectives (two steps each at least) or constraints in a row than
    # a poll block holds: the row's running value is carried from piece to
    # piece.
    rng = np.random.default_rng(21)
    M = EVERY // 2 + 7
    F, W, z = rng.random((2, M)), rng.random((3, M)), rng.random(M)
    f = MODULES[name]
    assert np.array_equal(f(F[:1], W, z), model(name, F[:1], W, z))
    assert np.array_equal(f(F, W[:2], z), model(name, F, W[:2], z))
    F, W, CV = rng.random((2, 3)), rng.random((2, 3)), rng.normal(size=(2, EVERY + 3))
    assert np.array_equal(f(F, W, np.zeros(3), CV), model(name, F, W, np.zeros(3), CV))


@pytest.mark.parametrize("name", MODULES)
def test_no_rows(name):
    f = MODULES[name]
    assert f(np.zeros((0, 2)), np.zeros((0, 2)), np.zeros(2)).shape == (0, 1)
    assert f(np.zeros((0, 2)), np.zeros((0, 2)), np.zeros(2), np.zeros((0, 3))).shape == (0, 1)
    with pytest.raises(ValueError):
        f(np.zeros((0, 2)), np.zeros((0, 2)))
    with pytest.raises(AttributeError):
        f(O2, W2, None, [[0], [1]])


@pytest.mark.parametrize("name", MODULES)
@pytest.mark.parametrize("ideal", [None, np.zeros(0)])
def test_no_objectives_give_nan(name, ideal):
    out = MODULES[name](np.zeros((3, 0)), np.zeros((3, 0)), ideal)
    assert out.shape == (3, 1) and np.isnan(out).all()
    out = MODULES[name](np.zeros((1, 0)), np.zeros((2, 0)), ideal)
    assert out.shape == (2, 1) and np.isnan(out).all()


@pytest.mark.parametrize("name", MODULES)
def test_conversions_match_c_float64(name):
    rng = np.random.default_rng(5)
    ObjV = rng.integers(-5, 5, (6, 8))
    W = rng.random((6, 8)).astype(np.float32)
    z = np.arange(8)
    expected = MODULES[name](ObjV.astype(np.float64), W.astype(np.float64), z.astype(np.float64))
    # An integer matrix, a float32 matrix, transposed and strided views.
    np.testing.assert_array_equal(MODULES[name](ObjV, W, z), expected)
    np.testing.assert_array_equal(
        MODULES[name](np.asfortranarray(ObjV), W.astype(np.float64).T.copy().T, np.repeat(z, 2)[::2]), expected)


# ---------------------------------------------------------- weighmax values --

def test_weighmax_values():
    ObjV = np.array([[3.0, 1.0], [0.0, 5.0]])
    W = np.array([[1.0, 2.0], [-1.0, 0.5]])
    z = np.array([1.0, 2.0])
    # |3-1|*1 = 2 against |1-2|*2 = 2: the tie keeps column 0; a value better
    # than z counts like a worse one; a negative weight gives a term <= 0.
    np.testing.assert_array_equal(weighmax(ObjV, W, z), [[2.0], [1.5]])
    nan_first = weighmax(np.array([[np.nan, 9.0]]), np.ones((1, 2)), np.zeros(2))
    nan_later = weighmax(np.array([[1.0, np.nan, 3.0]]), np.ones((1, 3)), np.zeros(3))
    assert np.isnan(nan_first[0, 0]) and nan_later[0, 0] == 3.0


def test_weighmax_minimisation_space():
    ObjV = np.array([[1.0, 2.0], [3.0, 0.0]])
    W = np.ones((2, 2))
    # maxormins [1, -1]: columns [1, 3] and [-2, 0], ideal point [1, -2].
    np.testing.assert_array_equal(weighmax(ObjV, W, maxormins=np.array([1, -1])), [[0.0], [2.0]])
    # [0.5, 1] truncates to [0, 1]: the first column is all zeros.
    np.testing.assert_array_equal(weighmax(ObjV, W, maxormins=np.array([0.5, 1.0])), [[2.0], [0.0]])
    # CV row [0.2, -1, 0.3]: v = 0.5, that row becomes the column maxima + 0.5.
    CV = np.array([[0.0, 0.0, 0.0], [0.2, -1.0, 0.3]])
    np.testing.assert_array_equal(weighmax(ObjV, W, None, CV), [[0.0], [2.5]])


# ---------------------------------------------------------- weighpen values --

def test_weighpen_geometry():
    z = np.zeros(2)
    par = weighpen(np.array([[2.0, 2.0]]), np.array([[1.0, 1.0], [3.0, 3.0]]), z, Theta=7)
    # d2 is 0 up to the rounding of r = d1/|d|, which Theta magnifies.
    np.testing.assert_allclose(par, [[2 * math.sqrt(2)]] * 2, rtol=1e-6)
    cross = weighpen(np.array([[1.0, 0.0]]), np.array([[0.0, 1.0]]), z, Theta=0.1)
    assert cross[0, 0] == float(np.float32(0.1)) != 0.1
    # An ideal point above the objectives: d1 < 0 for positive weights.
    assert weighpen(np.array([[0.0, 0.0]]), np.array([[1.0, 1.0]]), np.ones(2))[0, 0] < 0


@pytest.mark.parametrize("ObjV,W,z", [
    (np.array([[1.0, 2.0]]), np.array([[1.0, 1.0]]), np.array([1.0, 2.0])),   # on the ideal point
    (np.array([[1.0, 2.0]]), np.array([[0.0, 0.0]]), np.array([0.0, 0.0])),   # zero weight row
])
def test_weighpen_degenerate_nan(ObjV, W, z):
    assert np.isnan(weighpen(ObjV, W, z)).all()


@pytest.mark.parametrize("theta,same_as", [
    (None, 5.0), (5, 5.0), (5.0, 5.0), (np.float64(5.0), 5.0), (True, 1.0), (1e-50, 0.0), (1e300, np.inf),
])
def test_theta_values(theta, same_as):
    ObjV = np.array([[1.0, 0.0], [0.5, 2.0]])
    W = np.array([[0.0, 1.0], [1.0, 1.0]])
    z = np.zeros(2)
    out = weighpen(ObjV, W, z, None, None, theta)
    np.testing.assert_array_equal(out, model("weighpen", ObjV, W, z, Theta=same_as))
    if theta == 5:
        np.testing.assert_array_equal(weighpen(ObjV, W, z), out)


def test_theta_nan_passes():
    assert np.isnan(weighpen(O2, W2, np.zeros(2), Theta=np.nan)).all()


@pytest.mark.parametrize("args,kw,msg", [
    ((O2, W2), {"Theta": np.int64(5)}, THETA_SCALAR),
    ((O2, W2), {"Theta": "5"}, THETA_SCALAR),
    ((O2, W2), {"Theta": np.array([5.0])}, THETA_SCALAR),
    ((O2, W2), {"Theta": np.float32(5.0)}, THETA_SCALAR),
    (([[1.0]], W2), {"Theta": "5"}, THETA_SCALAR),
    ((O2, W2), {"Theta": False}, THETA_POS),
    ((O2, W2), {"Theta": 0}, THETA_POS),
    ((O2, W2), {"Theta": -2}, THETA_POS),
    ((O2, W2), {"Theta": -0.5}, THETA_POS),
    ((O2, W2), {"Theta": "5", "Parallel": 1}, msgs("weighpen")["Parallel"]),
])
def test_theta_messages(args, kw, msg):
    with pytest.raises(RuntimeError) as e:
        weighpen(*args, **kw)
    assert str(e.value) == msg


def test_huge_int_theta_overflows():
    with pytest.raises(OverflowError):
        weighpen(O2, W2, Theta=10**400)


@pytest.mark.parametrize("name,last_syntax", [
    ("weighmax", "CombinObjV = weighmax(ObjV, weights, idealPoint, CV, maxormins, Parallel)"),
    ("weighpen", "CombinObjV = weighpen(ObjV, weights, idealPoint, CV, maxormins, Theta, Parallel)"),
    ("mkutopia", "idealPoint = mkutopia(ObjV, CV, maxormins, old_idealPoint, reverse)"),
    ("weighauto", "CombinObjV = weighauto(ObjV, CV, maxormins)"),
])
def test_help_texts(name, last_syntax):
    import importlib

    doc = getattr(importlib.import_module(f"morvex.core.{name}"), name).__doc__
    assert doc.startswith(f"{name} : function - ") and doc.endswith("\nCore version: 2.7")
    assert f"    {last_syntax}\n" in doc
