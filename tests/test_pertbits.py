"""pertbits: flips against a model drawing from the C generator; Pm forms,
messages and their order; seeds and Parallel; untouched arguments."""
import math

import numpy as np
import pytest

from _genewise_model import LONG, L, long_rows_as_whole_rows
from _realmut_model import SEED, seeds  # noqa: F401
from models import glibc_only, one_seed_each, seeded, uniform
from morvex.core.pertbits import pertbits

E = "error in pertbits: "
ENC = E + "Encoding must be BG. (染色体编码必须是二进制/格雷编码。)"
PAR = E + "Parallel must be None, True or False. (传入参数Parallel必须是None,True或者False。)"
RANGE = E + "Pm must be in [0, 1]. (变异概率Pm必须在[0, 1]之间。)"
VECTOR = E + "Pm must be a vector if Pm is an Numpy ndarray. (当Pm是Numpy ndarray类型时，Pm必须是一个一维数组。)"
LENGTH = (E + "Pm must be a vector which length is equal the length of chromosome. "
          "(当Pm是Numpy ndarray一维数组时，长度必须等于染色体长度。)")
ELEMENT = E + "Every element in Pm must be in [0, 1] if Pm is an array. (各变异概率Pm必须在[0, 1]之间。)"
TYPE = E + "The type of Pm must be int, float or Numpy ndarray. (变异概率Pm必须是float, int或者Numpy ndarray类型。)"


def model(X, pm, delta=SEED, parallel=False):
    X = np.asarray(X).astype(np.int32)
    nind, lind = X.shape
    pm = np.broadcast_to(np.asarray(pm, dtype=np.float64), (lind,))
    out = X.astype(np.int64)
    for i in seeded(delta, parallel, nind):
        for j in range(lind):
            if pm[j] > uniform():
                out[i, j] = 1 - out[i, j]
    return ((out + 2**31) % 2**32 - 2**31).astype(np.int32)


def same(a, b):
    assert a.dtype == b.dtype and a.shape == b.shape
    np.testing.assert_array_equal(a, b)


@glibc_only
@pytest.mark.parametrize("parallel", [False, True])
@pytest.mark.parametrize("pm", [None, 0.3, np.array([0.0, 1.0, np.nan, 0.5, 0.25, 0.9])])
def test_flips_match_model(seeds, pm, parallel):
    rng = np.random.default_rng(5)
    X = rng.integers(0, 2, (9, 6))
    X[0, :3] = [2, -1, -2**31]
    got = pertbits("BG", X, None, pm, parallel)
    same(got, model(X, 1 / 6 if pm is None else pm, parallel=parallel))


def test_fixed_outcomes():
    X = np.array([[0, 1, 2, -1, -2**31], [1, 1, 0, 0, 5]], dtype=np.int64)
    same(pertbits("BG", X, None, 1), np.array([[1, 0, -1, 2, -2**31 + 1], [0, 0, 1, 1, -4]], dtype=np.int32))
    same(pertbits("BG", X, None, True), pertbits("BG", X, None, 1.0))
    for pm in (0, 0.0, False, math.nan, np.full(5, np.nan), np.zeros(5, dtype=np.int64)):
        same(pertbits("BG", X, None, pm), X.astype(np.int32))
    # Columns by their own probability; an int array is taken as float64.
    same(pertbits("BG", X, None, np.array([1, 0, 1, 0, 0])), np.array([[1, 1, -1, -1, -2**31], [0, 1, 1, 0, 5]],
                                                                    dtype=np.int32))
    # Floats are truncated before the flip.
    same(pertbits("BG", np.array([[0.7, 1.9, -0.5]]), None, 1), np.array([[1, 0, 1]], dtype=np.int32))


@glibc_only
def test_pm_zero_and_one_still_draw_per_gene(seeds):
    # Rows after a row of certain flips get the draws they would get anyway.
    X = np.zeros((3, 4), dtype=np.int32)
    pm = np.array([1.0, 0.0, 0.6, 0.6])
    same(pertbits("BG", X, None, pm), model(X, pm))


@pytest.mark.parametrize("pm,msg", [
    (2, RANGE), (-0.5, RANGE), (1.0001, RANGE),
    (np.zeros((1, 4)), VECTOR), (np.array(0.5), VECTOR), (np.zeros(3), LENGTH),
    (np.array([0.1, 1.5, 0.2, 0.3]), ELEMENT), (np.array([0, -1, 0, 0]), ELEMENT),
    (np.int64(1), TYPE), (np.float32(0.5), TYPE), ([0.5] * 4, TYPE), ("0.5", TYPE),
])
def test_pm_messages(seeds, pm, msg):
    with pytest.raises(RuntimeError) as e:
        pertbits("BG", np.zeros((2, 4)), None, pm)
    assert str(e.value) == msg
    assert seeds[0] == []


def test_check_order_and_shapes(seeds):
    with pytest.raises(RuntimeError) as e:
        pertbits("RI", np.zeros((2, 2)), None, 5, Parallel=3)
    assert str(e.value) == ENC
    for bad in (1, 0, np.bool_(False)):
        with pytest.raises(RuntimeError) as e:
            pertbits("BG", np.zeros((2, 2)), None, 5, Parallel=bad)
        assert str(e.value) == PAR
    with pytest.raises(RuntimeError) as e:
        pertbits("BG", np.zeros((2, 2)), None, 5)
    assert str(e.value) == RANGE
    for X, err in [(np.zeros(4), ValueError), (np.zeros((2, 2, 2)), ValueError), ([[0, 1]], AttributeError)]:
        with pytest.raises(err):
            pertbits("BG", X, None, 0.5)
    with pytest.raises(ZeroDivisionError, match="float division"):
        pertbits("BG", np.zeros((3, 0)))
    assert seeds[0] == []
    got = pertbits("BG", np.zeros((3, 0)), None, 0.5)
    assert got.shape == (3, 0) and got.dtype == np.int32
    got = pertbits("BG", np.zeros((0, 4)))
    assert got.shape == (0, 4) and got.dtype == np.int32
    assert seeds[0] == one_seed_each(2)


def test_parallel_rows(seeds):
    _, given = seeds
    rng = np.random.default_rng(8)
    X = rng.integers(0, 2, (7, 40))
    given += [41, 41, 41, 41]
    a = pertbits("BG", X, None, 0.5, False)
    b = pertbits("BG", X, None, 0.5, True)
    same(a[0], b[0])
    assert np.any(a[1:] != b[1:])
    c = pertbits("BG", X[:4], None, 0.5, True)
    same(c, b[:4])
    d = pertbits("BG", np.vstack([X, X[:2]]), None, 0.5, True)
    same(d[:7], b)


@glibc_only
def test_long_rows_come_out_as_whole_rows(seeds):
    X = np.random.default_rng(3).integers(0, 2, (2 * LONG, L))
    long_rows_as_whole_rows(seeds, pertbits, X, (None, np.array([0.5, 1.0, np.nan, 0.25])), "BG")


def test_untouched_arguments_and_new_result():
    X = np.ascontiguousarray(np.array([[0, 1, 1], [1, 0, 0]], dtype=np.int32))
    pm = np.array([0.5, 1.0, 0.0])
    Xc, pmc = X.copy(), pm.copy()
    got = pertbits("BG", X, None, pm)
    assert got is not X and not np.shares_memory(got, X)
    same(X, Xc)
    same(pm, pmc)
    got = pertbits("BG", np.asfortranarray(X), None, np.tile(pm, 2)[::2])
    assert got.dtype == np.int32


def test_argument_binding():
    X = np.zeros((2, 3))
    with pytest.raises(TypeError, match=r"pertbits\(\) takes at least 2 positional arguments \(1 given\)"):
        pertbits("BG")
    with pytest.raises(TypeError, match=r"pertbits\(\) takes at most 8 positional arguments \(9 given\)"):
        pertbits("BG", X, None, 1, None, False, None, None, None)
    with pytest.raises(TypeError, match="unexpected keyword argument 'FieldDR'"):
        pertbits("BG", X, FieldDR=None)
    assert pertbits(OldChrom=X, Encoding="BG", params2="x", params7=1).shape == (2, 3)
    assert pertbits.__doc__.endswith("Core version: 2.7")
