"""mksimplex: uniform points on the unit simplex; comb: binomials as floats."""
import math
import os
import sys
import types
from itertools import combinations

import numpy as np
import pytest
from hypothesis import given, settings, strategies as st

from models import interrupted, limits_address_space, outcome, run_python

import morvex.core.mksimplex as M
from morvex.core.mksimplex import comb, mksimplex

MSG = {
    "div": "error in mksimplex: Div must be an int number which is bigger than 0 when it it not None. (当参数Div非None时，它必须是一个大于0的int型整数。)",
    "num_none": "error in mksimplex: NUM must be None when Div is not None. (当参数Div非None时，参数NUM必须为空。)",
    "num": "error in mksimplex: NUM must be an int number which is bigger than 0 when it it not None. (当参数NUM非None时，它必须是一个大于0的int型整数。)",
    "one_dim": "error in mksimplex: The number of expected points must not be smaller than 2 when the dimension is 1. (当空间维数是1时，期望得到的点集大小不能小于2。)",
    "dim": "error in mksimplex: The number of expected points must not be smaller than the dimension. (期望得到的点集大小不能小于空间的维数。)",
    "both_none": "error in mksimplex: One of the NUM and Div must not be None. (当参数NUM和参数Div必须不能同时为空。)",
    "dim_low": "error in mksimplex: Dim must be an int number which is bigger than 0. (空间维数Dim必须是一个大于0的int型整数。)",
}
F = 1e-6


def search(Dim, s, T):
    """The division search, stepping one division at a time."""
    H = s
    LHS = math.factorial(H + Dim - 1) / math.factorial(H)
    RHS = math.factorial(Dim - 1) * T
    while LHS <= RHS:
        H += 1
        LHS = LHS * (H + Dim - 1) / H
    return H - 1


def cmb(n, m):
    return math.factorial(n) / (math.factorial(m) * math.factorial(n - m))


def sizes(Dim, NUM):
    """The outer and inner lattice sizes for NUM wanted points."""
    H1 = max(search(Dim, 1, NUM), 1)
    outer = math.comb(H1 + Dim - 1, Dim - 1)
    H2 = search(Dim, 0, NUM - round(cmb(H1 + Dim - 1, Dim - 1))) if H1 < Dim else 0
    return outer, math.comb(H2 + Dim - 1, Dim - 1) if H2 > 0 else 0


def model(Dim, NUM=None, Div=None):
    """The point set built the slow way: all combinations, then gap differences."""
    def lattice(H):
        c = np.array(list(combinations(range(H + Dim - 1), Dim - 1))) - np.arange(Dim - 1)
        right = np.hstack([c, np.full((len(c), 1), H)])
        left = np.hstack([np.zeros((len(c), 1), dtype=c.dtype), c])
        return (right - left) / H

    if Div is not None:
        H1, NUM = Div, round(cmb(Div + Dim - 1, Dim - 1))
    else:
        H1 = max(search(Dim, 1, NUM), 1)
    P = lattice(H1)
    if H1 < Dim:
        H2 = search(Dim, 0, NUM - round(cmb(H1 + Dim - 1, Dim - 1)))
        if H2 > 0:
            P = np.vstack([P, lattice(H2) / 2 + 1 / (2 * Dim)])
    P[P < F] = F
    return P


def check(args, rows):
    out = mksimplex(*args)
    assert type(out) is tuple and len(out) == 2
    P, S = out
    assert type(S) is int and S == rows == P.shape[0]
    assert P.dtype == np.float64 and P.flags.c_contiguous and P.shape[1] == args[0]
    expected = model(args[0], *args[1:])
    assert np.array_equal(P, expected)
    return P


@pytest.mark.parametrize("args,rows", [
    ((3, 100), 91), ((3, None, 12), 91), ((3, 91), 91), ((3, 90), 78), ((2, 5), 5),
    ((3, 3), 3), ((10, 10), 10), ((5, 10), 10), ((10, 100), 65), ((8, 100), 72), ((4, 30), 30),
    ((5, None, 2), 15), ((3, None, True), 3), ((6, None, 7), math.comb(12, 5)), ((np.int64(4), 30), 30),
])
def test_sizes_and_rows_match_the_model(args, rows):
    check(args, rows)


@settings(max_examples=60, deadline=None)
@given(st.integers(2, 8), st.integers(2, 400))
def test_any_dim_and_num_match_the_model(Dim, NUM):
    if NUM < Dim:
        NUM = Dim
    P, S = mksimplex(Dim, NUM)
    assert np.array_equal(P, model(Dim, NUM))
    assert S <= NUM


def test_exact_rows_of_the_worked_cases():
    P, _ = mksimplex(3, 100)
    assert P[0].tolist() == [F, F, 1.0] and P[1].tolist() == [F, 1 / 12, 11 / 12] and P[-1].tolist() == [1.0, F, F]
    assert mksimplex(2, 5)[0].tolist() == [[F, 1.0], [0.25, 0.75], [0.5, 0.5], [0.75, 0.25], [1.0, F]]
    P, _ = mksimplex(5, 10)
    vertices = np.where(np.eye(5)[::-1] == 1, 1.0, F)
    assert np.array_equal(P[:5], vertices)
    assert P[5].tolist() == [0.1, 0.1, 0.1, 0.1, 0.6] and P[9].tolist() == [0.6, 0.1, 0.1, 0.1, 0.1]
    P, _ = mksimplex(10, 100)
    assert P[-1].tolist() == [0.55] + [0.05] * 9
    # Div below Dim adds no inner layer.
    assert np.array_equal(mksimplex(3, None, True)[0], mksimplex(3, 3)[0])


@pytest.mark.parametrize("args", [(1, 5), (1, None, 4), (1.0, 5), (True, None, 4)])
def test_one_dimension_is_a_list_without_the_floor(args):
    out = mksimplex(*args)
    assert type(out) is list and out[1] == 5
    assert out[0].shape == (5, 1) and out[0].dtype == np.float64
    assert out[0][:, 0].tolist() == [0.0, 0.25, 0.5, 0.75, 1.0]


def test_one_dimension_last_value_is_exactly_one():
    col = mksimplex(1, 7)[0][:, 0]
    assert col[-1] == 1.0 and col[3] == 3 * (1 / 6)


@pytest.mark.parametrize("Dim", range(23, 31))
def test_num_equal_to_dim_gives_the_vertices(Dim):
    # The first double of the search rounds above the exact value here.
    P, S = mksimplex(Dim, Dim)
    assert S == Dim and not np.isnan(P).any()
    assert np.array_equal(P, np.where(np.eye(Dim)[::-1] == 1, 1.0, F))


@pytest.mark.parametrize("args,kw,msg", [
    ((3,), {}, "both_none"),
    ((3, 10, 2), {}, "num_none"),
    ((3, 10, 0), {}, "div"),
    ((3, None, -1), {}, "div"),
    ((3, None, 2.0), {}, "div"),
    ((3, 10), {"Div": np.int64(2)}, "div"),   # Div is checked before NUM
    (("x", None, 0), {}, "div"),              # ... and before Dim
    ((1, 1), {}, "one_dim"),
    ((3, 2), {}, "dim"),
    ((3, 10.0), {}, "num"),
    ((3, np.int64(10)), {}, "num"),
    ((3, 0), {}, "num"),
    ((3, False), {}, "num"),
    ((2.5, 2), {}, "dim"),                    # the messages come before the Dim check
    ((0, 0), {}, "num"),                      # ... and before Dim's own
    ((0, 5), {}, "dim_low"),
    ((-2, None, 3), {}, "dim_low"),
    ((False, None, 2), {}, "dim_low"),
    ((np.int8(-1), 5), {}, "dim_low"),
    ((-10**30, 5), {}, "dim_low"),
])
def test_messages_in_order(args, kw, msg):
    with pytest.raises(RuntimeError) as e:
        mksimplex(*args, **kw)
    assert str(e.value) == MSG[msg]


@pytest.mark.parametrize("args", [(2.5, 5), ("3", None, 2), (None, None, 2), (2.5, None, 3)])
def test_dim_of_another_type(args):
    with pytest.raises(TypeError, match="Dim"):
        mksimplex(*args)


@pytest.mark.parametrize("args", [(171, 200), (172, None, 3)])
def test_factorials_beyond_the_double_range_overflow(args):
    with pytest.raises(OverflowError):
        mksimplex(*args)


@settings(max_examples=60, deadline=None)
@given(st.integers(2, 26), st.integers(0, 10**5))
def test_sizes_match_the_search_one_division_at_a_time(Dim, extra):
    # From Dim 15 on the search leaves its exact stretch below these sizes and
    # goes on in rounded double steps.
    NUM = Dim + extra
    if Dim == 2:
        NUM = min(NUM, 3000)  # one step per division in the model
    assert mksimplex(Dim, NUM)[1] == sum(sizes(Dim, NUM))


@pytest.mark.parametrize("Dim,H", [(2, 2999), (3, 100), (5, 20), (9, 7), (14, 5), (15, 5), (16, 4), (19, 3), (24, 2)])
@pytest.mark.parametrize("off", [-1, 0, 1])
def test_sizes_at_the_edges_of_whole_lattices(Dim, H, off):
    NUM = math.comb(H + Dim - 1, Dim - 1) + off
    assert mksimplex(Dim, NUM)[1] == sum(sizes(Dim, NUM))


def test_point_sets_beyond_memory_raise_memory_error_quickly():
    for args in [(3, 10**30), (2, 10**40), (3, None, 10**30)]:
        with pytest.raises(MemoryError):
            mksimplex(*args)


RAM = "os.sysconf('SC_PHYS_PAGES') * os.sysconf('SC_PAGE_SIZE')"
BEYOND_RAM_SCRIPT = f"""
import os, time
from morvex.core.mksimplex import mksimplex
t0 = time.process_time()
try:
    mksimplex(2, {RAM} // 8)  # two rows of 8 bytes each: twice the memory
except MemoryError:
    print("MemoryError", time.process_time() - t0)
"""


@pytest.mark.skipif(not hasattr(os, "sysconf"), reason="needs the machine's memory size")
def test_two_dimensions_beyond_memory_answer_at_once():
    # The search once counted up to the memory bound one division at a time:
    # seconds, growing with the machine's memory, deaf to Ctrl-C.
    # The bound, CPU seconds of the call alone, is a guard, not a measure of speed.
    r = run_python("-c", BEYOND_RAM_SCRIPT)
    out = r.stdout.split()
    assert out[:1] == ["MemoryError"] and float(out[1]) < 30, (r.stdout, r.stderr)


@pytest.mark.skipif(not hasattr(os, "sysconf") or sys.platform != "linux", reason="Linux memory limits")
@limits_address_space
def test_a_long_search_answers_ctrl_c():
    # Past 2^26 divisions in two dimensions the double steps are no longer
    # exact and are walked: up to the memory bound, seconds on a large machine.
    if eval(RAM) < 16 << 30:
        pytest.skip("the walk is short on this machine")
    no_point_set = "import os, resource; resource.setrlimit(resource.RLIMIT_AS, (4 << 30, 4 << 30))"
    answer = interrupted("mksimplex", f"(2, int({RAM} / 16) - 1000)", setup=no_point_set)
    assert answer.output == ["KeyboardInterrupt"] and answer.cpu <= 0.5, answer


def test_binding():
    P, S = mksimplex(Div=4, Dim=3)
    assert S == 15
    with pytest.raises(TypeError, match="at most 3"):
        mksimplex(3, 10, None, 1)
    with pytest.raises(TypeError, match="unexpected keyword"):
        mksimplex(3, num=10)


class RSub:
    """An index whose subtraction from an int gives `diff`, not the difference."""

    def __init__(self, value, diff):
        self.value, self.diff = value, diff

    def __index__(self):
        return self.value

    def __rsub__(self, other):
        return self.diff


# (n, m): the factorial formula's own outcome, value or exception, is comb's
COMB_TABLE = [
    (0, 0), (1, 0), (1, 1), (5, 2), (7, 7), (7, 0), (60, 30), (100, 37), (170, 85), (171, 3), (1000, 500),
    (1020, 3), (1029, 514), (1029, 515), (1030, 515), (1030, 400), (3000, 2990), (3000, 1500),
    (True, False), (True, True), (np.int64(40), np.int32(17)), (np.uint8(200), np.uint8(100)),
    # errors: m > n, negative arguments, no integer, a read beyond a C long
    (2, 5), (-1, 0), (5, -1), (-3, -5), (0, 1), (2**63, 1), (-2**70, 2), (5.0, 2), (5, 2.5), ("5", 2), (None, 1),
    (np.float64(6), 2), (np.uint8(3), np.uint8(5)), (np.int64(3), np.uint64(2)),
    # a subtraction of the caller's own that is not n - m: the quotient of the factorials it names
    (6, RSub(2, 3)), (6, RSub(2, 9)), (3, RSub(1, 0)),
]


@pytest.mark.parametrize("n,m", COMB_TABLE)
def test_comb_is_the_factorial_formula(n, m):
    want = outcome(cmb, (n, m))
    got = outcome(comb, (n, m))
    assert got == want and (got[0] == "error" or type(got[1]) is float)


@settings(max_examples=300, deadline=None)
@given(st.data())
def test_comb_has_the_bits_of_the_exact_quotient(data):
    # small n: the factorial formula itself; large n: the exact binomial,
    # rounded once by the same true division (what the formula divides)
    if data.draw(st.booleans()):
        n = data.draw(st.integers(0, 1200))
        m = data.draw(st.integers(-2, n + 2))
        assert outcome(comb, (n, m)) == outcome(cmb, (n, m))
    else:
        n = data.draw(st.integers(0, 2**63 - 1))
        k = data.draw(st.integers(0, min(n, 700)))
        m = k if data.draw(st.booleans()) else n - k
        assert outcome(comb, (n, m)) == outcome(lambda n, m: math.comb(n, m) / 1, (n, m))


@pytest.mark.parametrize("n,m,want", [
    (2**31, 2, 2.305843008139952e+18), (2**63 - 1, 1, float(2**63 - 1)), (2**63 - 1, 2**63 - 1, 1.0),
    (2**63 - 1, 0, 1.0), (2**62, 2**62 - 3, float(math.comb(2**62, 3))), (10**15, 20, math.comb(10**15, 20) / 1),
    # results past the double range, refused at once
    (2**62, 2**61, OverflowError), (2**63 - 1, 2**40, OverflowError), (10**18, 600, OverflowError),
    (2**40, 2**41, ValueError), (2**63, 2**62, OverflowError),
])
def test_comb_at_large_n(n, m, want):
    if isinstance(want, float):
        assert comb(n, m) == want
    else:
        with pytest.raises(want, match="too large for a float|should not exceed|not defined for negative"):
            comb(n, m)


def test_comb_errors_and_keywords():
    assert comb(m=2, n=5) == 10.0
    with pytest.raises(ValueError, match="not defined for negative values"):
        comb(2, 5)
    with pytest.raises(OverflowError, match="integer division result too large for a float"):
        comb(10**4, 5000)
    with pytest.raises(TypeError):
        comb(5)


def test_pythons_own_factorial_in_another_namespace_is_not_called(monkeypatch):
    monkeypatch.setattr(M, "math", types.SimpleNamespace(factorial=math.factorial))
    assert comb(2**31, 2) == 2.305843008139952e+18
    monkeypatch.delattr(M, "math")
    with pytest.raises(NameError, match="name 'math' is not defined"):
        comb(6, 2)


def test_factorial_is_looked_up_on_math_at_every_use(monkeypatch):
    calls = []

    def factorial(n):
        calls.append(n)
        return math.factorial(n)

    monkeypatch.setattr(M, "math", types.SimpleNamespace(factorial=factorial))
    assert comb(6, 2) == 15.0 and calls == [6, 2, 4]
    calls.clear()
    mksimplex(3, 10)
    assert calls

    class Swaps(RSub):
        def __index__(self):  # read by Python's own factorial, which is then replaced
            monkeypatch.setattr(M, "math", types.SimpleNamespace(factorial=factorial))
            return self.value

    monkeypatch.setattr(M, "math", math)
    calls.clear()
    assert comb(6, Swaps(2, 4)) == 15.0 and calls == [4]


def test_module_names_and_help_text():
    assert M.np is np and M.combinations is combinations and M.math is math
    doc = mksimplex.__doc__.splitlines()
    assert doc[0].startswith("mksimplex : function -(Create Uniform Points)")
    assert "[Point, Sizes] = mksimplex(Dim, None, Div)" in mksimplex.__doc__
    assert doc[-1] == "Core version: 2.7"
