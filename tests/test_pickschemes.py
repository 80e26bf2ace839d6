"""The six small selection schemes (pickamber .. pickfern): exact values
against the plain models of _select_model, and what each scheme promises for
any draw."""
import math
from fractions import Fraction

import numpy as np
import pytest
from hypothesis import given, settings
from hypothesis import strategies as st

import _select_model as model
from models import glibc_only, seed_of
from morvex.core.pickamber import pickamber
from morvex.core.pickbirch import pickbirch
from morvex.core.pickcedar import pickcedar
from morvex.core.pickdune import pickdune
from morvex.core.pickelm import pickelm
from morvex.core.pickfern import pickfern

pytestmark = glibc_only

OPS = {"pickamber": pickamber, "pickbirch": pickbirch, "pickcedar": pickcedar,
       "pickdune": pickdune, "pickelm": pickelm, "pickfern": pickfern}
seeds = st.integers(0, 2**32 - 1)
weights = st.lists(st.one_of(st.just(0.0), st.integers(0, 50).map(float),
                             st.floats(0, 1e300, allow_subnormal=False)), min_size=1, max_size=30)
anything = st.lists(st.one_of(st.integers(-9, 9).map(float), st.just(float("nan"))), min_size=1, max_size=30)


def run(op, seed, f, nsel):
    np.random.seed(seed)
    return op(np.array(f, dtype=float).reshape(-1, 1), nsel).tolist()


@pytest.mark.parametrize("name", ["pickamber", "pickbirch"])
@given(f=weights, nsel=st.integers(1, 70), s=seeds)
@settings(max_examples=60, deadline=None)
def test_proportional_schemes_match_the_model(name, f, nsel, s):
    got = run(OPS[name], s, f, nsel)
    assert got == getattr(model, name)(f, nsel, seed_of(s))
    if any(f):
        assert all(f[i] > 0 for i in got)  # a row of fitness 0 is never picked


@pytest.mark.parametrize("name", ["pickcedar", "pickdune", "pickelm", "pickfern"])
@given(f=anything, nsel=st.integers(1, 70), s=seeds)
@settings(max_examples=60, deadline=None)
def test_other_schemes_match_the_model(name, f, nsel, s):
    assert run(OPS[name], s, f, nsel) == getattr(model, name)(f, nsel, seed_of(s))


@pytest.mark.parametrize("name,rows,nsel", [
    ("pickamber", 5, 140_000),  # many blocks of picks: the generator carried from one to the next
    ("pickcedar", 5, 140_000),
    ("pickdune", 5, 140_000),
    ("pickelm", 5, 140_000),
    ("pickfern", 5, 140_000),
    ("pickbirch", 5, 3_000_000),  # rows taking more pointers than a block, written between polls
    ("pickamber", 600_000, 20),  # the running weights carried across blocks of rows
])
def test_schemes_across_poll_blocks_match_the_model(name, rows, nsel):
    f = [3.0, 0.5, 5.0, 0.0, 2.0] * (rows // 5)
    assert run(OPS[name], 9, f, nsel) == getattr(model, name)(f, nsel, seed_of(9))


@given(f=st.lists(st.integers(0, 20), min_size=1, max_size=20).filter(any), nsel=st.integers(1, 200), s=seeds)
@settings(max_examples=100, deadline=None)
def test_pickbirch_gives_each_row_floor_or_ceil_of_its_share(f, nsel, s):
    got = run(pickbirch, s, f, nsel)
    assert got == sorted(got)
    total = sum(f)
    for i, fi in enumerate(f):
        e = Fraction(nsel * fi, total)
        assert math.floor(e) <= got.count(i) <= math.ceil(e)


@given(f=anything, nsel=st.integers(1, 50), s=seeds)
@settings(max_examples=60, deadline=None)
def test_pickdune_never_picks_the_worse_half(f, nsel, s):
    order = np.argsort(-np.array(f), kind="mergesort").tolist()  # NaN last, ties in row order
    best = set(order[: (len(f) + 1) // 2])
    assert set(run(pickdune, s, f, nsel)) <= best


def test_all_zero_fitness_counts_as_all_equal():
    assert sorted(set(run(pickamber, 0, [0.0] * 4, 200))) == [0, 1, 2, 3]
    assert run(pickbirch, 0, [0.0] * 4, 8) == [0, 0, 1, 1, 2, 2, 3, 3]


def test_huge_fitness_does_not_overflow_the_wheel():
    f = [1.7e308, 1.7e308, 0.0, 1.7e308]
    assert run(pickbirch, 1, f, 6) == [0, 0, 1, 1, 3, 3]
    assert 2 not in run(pickamber, 1, f, 100)


def test_pickcedar_ignores_fitness():
    assert run(pickcedar, 7, [1, 2, 3, 4, 5], 20) == run(pickcedar, 7, [5, 4, 3, 2, 1], 20)


def test_pickelm_has_no_elitist_step():
    f = [0.0] * 30 + [1.0]
    assert any(30 not in run(pickelm, s, f, 2) for s in range(5))


def test_pickfern_prefers_the_fitter_rows():
    out = run(pickfern, 3, [1.0, 3.0, 2.0], 6000)
    c = [out.count(i) for i in range(3)]
    assert c[1] > c[2] > c[0]  # weights 3 : 2 : 1 by rank


@pytest.mark.parametrize("dtype", [np.int32, np.uint16, np.float32])
def test_integer_and_single_columns(dtype):
    f = np.array([[3], [0], [5]], dtype=dtype)
    for name, op in OPS.items():
        np.random.seed(2)
        got = op(f, 9).tolist()
        assert got == getattr(model, name)([3.0, 0.0, 5.0], 9, seed_of(2))
