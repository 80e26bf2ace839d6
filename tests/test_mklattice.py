"""mklattice: the regular grid of points in the unit hypercube."""
import itertools

import numpy as np
import pytest

from morvex.core.mklattice import mklattice

MSG = "error in mklattice: The NUM is too small to build a grid. (期望得到的点集大小NUM太小以至于无法生成一个完整的网格点集。)"


def test_worked_examples():
    P, S = mklattice(2, 9)
    assert S == 9 and P.tolist() == [[0, 0], [0.5, 0], [1, 0], [0, 0.5], [0.5, 0.5], [1, 0.5],
                                     [0, 1], [0.5, 1], [1, 1]]
    P, S = mklattice(3, 8)
    assert S == 8 and P.tolist() == [[0, 0, 0], [0, 0, 1], [1, 0, 0], [1, 0, 1], [0, 1, 0], [0, 1, 1],
                                     [1, 1, 0], [1, 1, 1]]
    P, S = mklattice(1, 5)
    assert S == 5 and P.tolist() == [[0.0], [0.25], [0.5], [0.75], [1.0]]


@pytest.mark.parametrize("Dim,NUM,n", [
    (3, 1000, 9), (3, 64, 3), (3, 125, 4), (3, 27, 3), (2, 100, 10), (4, 81, 3), (2, 10.7, 3),
    (np.int64(2), 9, 3), (True, 3, 3),
])
def test_points_per_axis_is_the_truncated_float_root(Dim, NUM, n):
    P, S = mklattice(Dim, NUM)
    assert type(S) is int and S == n ** int(Dim) == P.shape[0]
    assert P.shape[1] == int(Dim) and P.dtype == np.float64 and P.flags.c_contiguous
    assert P[0].tolist() == [0.0] * int(Dim) and P[-1].tolist() == [1.0] * int(Dim)


@pytest.mark.parametrize("Dim,NUM", [(2, 16), (3, 27), (4, 256), (5, 32), (3, 126)])
def test_row_order_formula(Dim, NUM):
    P, S = mklattice(Dim, NUM)
    n = round(S ** (1 / Dim))
    lins = np.linspace(0, 1, n)
    for idx in itertools.product(range(n), repeat=Dim):   # value index of each column
        b, a, rest = idx[0], idx[1], idx[2:]
        row = a * n ** (Dim - 1) + b * n ** (Dim - 2) + sum(c * n ** (Dim - 3 - k) for k, c in enumerate(rest))
        assert P[row].tolist() == [lins[i] for i in idx]


@pytest.mark.parametrize("args,exc", [
    ((3, 7), RuntimeError), ((2, 3), RuntimeError), ((1, -5), RuntimeError), ((2, 0), RuntimeError),
    ((0, 5), ZeroDivisionError), ((2.0, 9), TypeError), ((None, 9), TypeError), ((2, None), TypeError),
    ((2, -4), TypeError), ((2, float("inf")), OverflowError), ((2, float("nan")), ValueError),
])
def test_errors(args, exc):
    with pytest.raises(exc) as e:
        mklattice(*args)
    if exc is RuntimeError:
        assert str(e.value) == MSG


def test_binding():
    assert mklattice(NUM=9, Dim=2)[1] == 9
    with pytest.raises(TypeError, match="exactly 2"):
        mklattice(2)


def test_help_text():
    doc = mklattice.__doc__
    assert doc.startswith("mklattice : function -(Create Grid Points)")
    assert "[Point, Sizes] = mklattice(Dim, NUM)" in doc and doc.endswith("Core version: 2.7")


@pytest.mark.parametrize("n", [2, 3, 7, 49, 1000, 10**6 + 7])
def test_axis_values_are_numpys_linspace(n):
    want = np.linspace(0, 1, n)
    np.testing.assert_array_equal(mklattice(1, n)[0][:, 0], want)
    if n <= 1000:
        P = mklattice(2, n * n)[0]
        np.testing.assert_array_equal(P[:n, 0], want)
        np.testing.assert_array_equal(P[::n, 1], want)


def test_no_axes_give_no_points():
    P, S = mklattice(-1, 0.25)  # n = 4, and 4 ** -1 points
    assert S == 0 and P.shape == (0, 0) and P.dtype == np.float64
