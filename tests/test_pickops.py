"""pickbest, pickclone, pickarena and pickpair: exact values against the plain
models of _select_model (same seed, same C generator draws), the worked cases
of each operator, and what each promises for any draw."""
import numpy as np
import pytest
from hypothesis import given, settings
from hypothesis import strategies as st

import _select_model as model
from models import glibc_only, libc, seed_of
from morvex.core.pickarena import pickarena
from morvex.core.pickbest import pickbest
from morvex.core.pickclone import pickclone
from morvex.core.pickpair import pickpair

pytestmark = glibc_only

col = lambda *v, dtype=float: np.array(v, dtype=dtype).reshape(-1, 1)  # noqa: E731
fitness = st.lists(st.one_of(st.integers(-5, 5).map(float), st.just(float("nan"))), min_size=1, max_size=25)


def run(op, seed, *args, **kw):
    np.random.seed(seed)
    return op(*args, **kw).tolist()


# ---------------------------------------------------------------- pickbest --

@pytest.mark.parametrize("f,nsel,want", [
    (col(0.5, 0.9, 0.9, 0.1), 3, [1, 1, 1]),
    (4, 2, [0, 0]),
    (col(1.0, np.nan, 3.0), 2, [1, 1]),
    (col(2, 5, dtype=np.int64), 5, [1] * 5),
    (col(2, 5, dtype=np.uint8), True, [1]),
    (col(1, np.nan, np.nan, 4, dtype=np.float32), 2, [1, 1]),
    (np.asfortranarray(np.array([[1.0, 0.0], [7.0, 0.0], [3.0, 0.0]]))[:, :1], 2, [1, 1]),
])
def test_pickbest(f, nsel, want):
    state = np.random.get_state()[1].copy()
    libc.srand(3)
    before = libc.rand()
    libc.srand(3)
    assert pickbest(f, nsel).tolist() == want
    assert np.array_equal(np.random.get_state()[1], state) and libc.rand() == before


# --------------------------------------------------------------- pickclone --

@given(fitness, st.integers(1, 60), st.integers(0, 2**32 - 1))
@settings(max_examples=60, deadline=None)
def test_pickclone_matches_the_model(f, nsel, s):
    assert run(pickclone, s, col(*f), nsel) == model.pickclone(f, nsel, seed_of(s))


@pytest.mark.parametrize("f,nsel,counts", [
    (col(0.3, 0.9, 0.3, 0.5), 6, {0: 1, 1: 2, 2: 1, 3: 2}),  # cyclic: the fittest Nsel mod N once more
    (col(0.3, 0.9, 0.3, 0.5), 3, {0: 1, 1: 1, 3: 1}),
    (col(2, 2, 1), 2, {0: 1, 1: 1}),  # ties keep row order: row 2 never
    (col(np.nan, 1, 2), 2, {1: 1, 2: 1}),  # NaN last
    (col(np.nan, 1, 2), 4, {0: 1, 1: 1, 2: 2}),
    (col(0, 200, 255, dtype=np.uint8), 2, {1: 1, 2: 1}),  # unsigned: by value, zero last
    (col(0, 7, 4, dtype=np.uint64), 1, {1: 1}),
    (col(-128, 5, 0, dtype=np.int8), 2, {1: 1, 2: 1}),  # the most negative int8 is the least fit
    (col(-2**63, 3, dtype=np.int64), 1, {1: 1}),
    (col(5.0), 4, {0: 4}),
])
def test_pickclone_counts(f, nsel, counts):
    for s in range(3):
        out = run(pickclone, s, f, nsel)
        assert {i: out.count(i) for i in set(out)} == counts


@pytest.mark.parametrize("dtype", [np.float64, np.int16])
def test_pickclone_orders_a_long_column_like_the_model(dtype):
    # longer than two sorted runs of the fitness order, and one more: the
    # runs' merges keep ties in row order and NaN last
    rng = np.random.default_rng(3)
    f = rng.integers(0, 40, 300_007).astype(dtype)
    if dtype == np.float64:
        f[rng.integers(0, f.size, 50)] = np.nan
    for nsel in (1_000, 99_990):
        assert run(pickclone, 5, f[:, None], nsel) == model.pickclone(f.tolist(), nsel, seed_of(5))


@pytest.mark.parametrize("f", [col(1 + 2j, 3 + 0j, 1 + 5j, dtype=complex), col(3, 1, 2, dtype=np.float16),
                               col(3, 1, 2, dtype=object)])
def test_pickclone_other_element_types_follow_numpys_stable_argsort(f):
    order = np.argsort(-f, axis=0, kind="mergesort").reshape(-1).tolist()
    delta = seed_of(4)
    assert run(pickclone, 4, f, 5) == model.shuffle([order[k % 3] for k in range(5)], delta)


def test_pickclone_bool_column_keeps_numpys_error():
    with pytest.raises(TypeError, match="boolean negative"):
        pickclone(col(True, False, dtype=bool), 1)


def test_pickclone_repetition_count_overflows_before_the_draw():
    np.random.seed(0)
    with pytest.raises(OverflowError, match="value too large to convert to int"):
        pickclone(col(1.0, 2.0), 2**31 + 2)
    assert np.random.randint(2, 2147483647) == seed_of(0)


# --------------------------------------------------------------- pickarena --

@given(fitness, st.integers(1, 30), st.integers(-2, 7), st.booleans(), st.integers(0, 2**32 - 1))
@settings(max_examples=80, deadline=None)
def test_pickarena_matches_the_model(f, nsel, tour, par, s):
    t = 2 if tour > len(f) else tour
    got = run(pickarena, s, col(*f), nsel, tour, par)
    assert got == model.pickarena(f, nsel, t, seed_of(s), par)
    nums = [x for x in f if not np.isnan(x)]
    best = 0 if np.isnan(f[0]) else f.index(max(nums))  # the first best; NaN rows only in row 0
    assert best in got


@pytest.mark.parametrize("par", [False, True])
@pytest.mark.parametrize("rows,nsel,tour", [
    (7, 70_000, 3),  # many blocks of picks: the generator carried from one to the next
    (60_000, 3, 50_000),  # picks of more entrants than a block, polled inside
])
def test_pickarena_across_poll_blocks_matches_the_model(rows, nsel, tour, par):
    f = [float(7 * i % 11) for i in range(rows)]
    assert run(pickarena, 4, col(*f), nsel, tour, par) == model.pickarena(f, nsel, tour, seed_of(4), par)


def test_pickarena_elitist_step_cases(monkeypatch):
    """Fitness [1, 7, 7, 3]: best individual 1; picks [2, 3, 0] become [1, 3, 0], [3, 2, 2] become [3, 1, 2]."""
    f = [1.0, 7.0, 7.0, 3.0]
    assert model.elitist(f, [2, 3, 0]) == [1, 3, 0] and model.elitist(f, [3, 2, 2]) == [3, 1, 2]
    # find seeds whose tournaments give those picks and check the module on them
    found = {}
    for delta in range(2, 4000):
        picks = tuple(model.tournament_picks(f, 3, 1, delta, False))
        if picks in ((2, 3, 0), (3, 2, 2)) and picks not in found:
            found[picks] = delta
        if len(found) == 2:
            break
    want = {(2, 3, 0): [1, 3, 0], (3, 2, 2): [3, 1, 2]}
    for picks, delta in found.items():
        monkeypatch.setattr(np.random, "randint", lambda a, b, d=delta: d)
        assert pickarena(col(*f), 3, 1).tolist() == want[picks]
    assert len(found) == 2


@pytest.mark.parametrize("tour,used", [(None, 2), (3.9, 3), (True, 1), (False, 0), ("4", 4), (5, 5), (6, 2),
                                       (-7, -7), (np.int64(3), 3)])
def test_pickarena_tour_conversion(tour, used):
    f = [4.0, 1.0, 9.0, 2.0, 6.0]
    assert run(pickarena, 8, col(*f), 6, tour) == model.pickarena(f, 6, used, seed_of(8), False)


@pytest.mark.parametrize("tour,exc", [([2], TypeError), (float("nan"), ValueError), (float("inf"), OverflowError),
                                      ("two", ValueError)])
def test_pickarena_bad_tour_raises_the_conversions_error_before_the_draw(tour, exc):
    np.random.seed(1)
    with pytest.raises(exc):
        pickarena(col(1.0, 2.0), 2, tour)
    assert np.random.randint(2, 2147483647) == seed_of(1)


def test_pickarena_tour_beyond_32_bits_overflows_after_the_draw():
    np.random.seed(1)
    with pytest.raises(OverflowError, match="value too large to convert to int"):
        pickarena(col(1.0, 2.0), 2, -2**40)
    assert np.random.randint(2, 2147483647) != seed_of(1)


@pytest.mark.parametrize("par", [False, True])
def test_pickarena_one_pick_is_the_best_and_the_draws_are_made(par):
    f = [3.0, 8.0, 8.0, 1.0]
    np.random.seed(2)
    assert pickarena(col(*f), 1, 3, par).tolist() == [1]
    libc.srand(seed_of(2))
    want = [libc.rand() for _ in range(4)][3]
    np.random.seed(2)
    pickarena(col(*f), 1, 3, par)
    assert libc.rand() == want


def test_pickarena_parallel_seeds_wrap_in_32_bits(monkeypatch):
    f = [float(i % 5) for i in range(12)]
    delta = 2147483646
    monkeypatch.setattr(np.random, "randint", lambda a, b: delta)
    assert pickarena(col(*f), 5, 3, True).tolist() == model.pickarena(f, 5, 3, delta, True)


# ---------------------------------------------------------------- pickpair --

@given(st.integers(1, 6), st.integers(2, 6), st.data(), st.integers(0, 2**32 - 1))
@settings(max_examples=60, deadline=None)
def test_pickpair_matches_the_model(nsel, blocks, data, s):
    f = data.draw(st.lists(st.one_of(st.integers(-3, 3).map(float), st.just(float("nan"))),
                           min_size=nsel * blocks, max_size=nsel * blocks))
    got = run(pickpair, s, col(*f), nsel, None, data.draw(st.booleans()))
    assert got == model.pickpair(f, nsel, seed_of(s))
    assert sorted(i % nsel for i in got) == list(range(nsel))


def test_pickpair_long_blocks_match_the_model():
    # blocks longer than a poll's worth of comparisons are compared in pieces
    f = [float(7 * i % 11) for i in range(600_000)]
    assert run(pickpair, 2, col(*f), 300_000) == model.pickpair(f, 300_000, seed_of(2))


@pytest.mark.parametrize("f,nsel,want", [
    (col(1, 5, 9, 2, 3, 4, 0, 8, 7, 6), 2, {2, 7}),
    (col(3, 1, 3, 2), 2, {0, 3}),  # ties go to the lowest block
    (col(np.nan, 1, 5, 0), 2, {0, 1}),  # NaN in block 0 survives
    (col(1, 1, np.nan, 5), 2, {0, 3}),  # NaN in a later block never does
    (col(4, 9, 9, 2, dtype=np.int32), 1, {1}),
])
def test_pickpair_survivors(f, nsel, want):
    assert set(run(pickpair, 0, f, nsel)) == want


def test_pickpair_strided_column_is_read_in_place():
    m = np.arange(24.0).reshape(12, 2)[::-1]
    f = m[:, 1:]
    assert run(pickpair, 3, f, 4) == model.pickpair(f.ravel().tolist(), 4, seed_of(3))


def test_pickpair_identity_path_draws_nothing():
    np.random.seed(9)
    out = pickpair(col(5, 1, 3), 3)
    assert out.tolist() == [0, 1, 2] and out.dtype == np.arange(1).dtype
    assert np.random.randint(2, 2147483647) == seed_of(9)


@pytest.mark.parametrize("f,nsel", [(col(*range(6)), 4), (col(*range(6)), 7), (3, 5), (col(1.0), 2**70)])
def test_pickpair_divisibility_message(f, nsel):
    with pytest.raises(RuntimeError) as e:
        pickpair(f, nsel)
    assert str(e.value) == ("error in pickpair: Nsel must be exactly divisible by the number of individuals. "
                            "(要选择的个体数Nsel必须能够被种群的个体数整除。)")
