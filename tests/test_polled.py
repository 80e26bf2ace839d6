"""The polled loop every long kernel loop runs through: how it cuts rows into
whole rows and pieces, that its seeded rows draw as a plain loop would, and
that a loop answers Ctrl-C in time when its stated cost is the work it does
(and late when it is not, which the harness must see)."""
import numpy as np
import pytest
from hypothesis import given, settings
from hypothesis import strategies as st

from models import glibc_only, interrupted, run_python
from morvex.core import _crand, _polled

EVERY = _polled.STEPS_PER_POLL


def expected_pieces(count, length, item_cost, row_cost):
    """Whole rows while a row fits in a block (or has no items), else every
    row in pieces of a block's worth of items."""
    if length * item_cost + row_cost <= EVERY or length == 0:
        return [(i, 0, length) for i in range(count)]
    per = EVERY // item_cost if item_cost else EVERY
    per = max(per, 1)
    return [(i, f, min(length, f + per)) for i in range(count) for f in range(0, length, per)]


@pytest.mark.parametrize("count,length,item_cost,row_cost", [
    (0, 5, 1, 0),                 # no rows
    (3, 0, 1, 0),                 # rows without items are still handed over
    (4, EVERY, 1, 0),             # a row of exactly a block
    (2, EVERY, 1, 1),             # one step more: in pieces
    (2, EVERY + 3, 1, 0),         # a short last piece
    (1, 10, EVERY, 0),            # items dearer than a block: one a piece
    (3, 5, 0, 0),                 # free items
    (1, 3, 2**62, 0),             # a row's cost beyond 64 bits saturates
])
def test_rows_are_cut_into_whole_rows_or_pieces(count, length, item_cost, row_cost):
    assert _polled.pieces(count, length, item_cost, row_cost) == expected_pieces(count, length, item_cost, row_cost)


@settings(max_examples=60, deadline=None)
@given(st.integers(0, 6), st.integers(0, 3 * EVERY), st.integers(0, 4), st.integers(0, 2 * EVERY))
def test_every_item_is_handed_over_once_in_order(count, length, item_cost, row_cost):
    got = _polled.pieces(count, length, item_cost, row_cost)
    assert got == expected_pieces(count, length, item_cost, row_cost)
    # whatever the cut: the pieces of a row cover it once, in order
    for i in range(count):
        spans = [(f, t) for r, f, t in got if r == i]
        assert spans[0][0] == 0 and spans[-1][1] == length
        assert all(a[1] == b[0] for a, b in zip(spans, spans[1:]))


def model_rows(seed, parallel, count, length):
    """Row i: the first draw after its seeding (its state), then `length` draws."""
    if parallel:
        return np.concatenate([_crand.seeded((seed + i) % 2**32, length + 1) for i in range(count)]).tolist()
    return _crand.seeded(seed, count * (length + 1))


@glibc_only
@pytest.mark.parametrize("parallel", [False, True])
@pytest.mark.parametrize("count,length,item_cost", [
    (5, 7, 1),               # short rows: blocks of whole rows
    (2 * EVERY // 9, 8, 1),  # several blocks of rows
    (2, EVERY + 5, 1),       # long rows: the state and the generator carried across pieces
    (3, 40, EVERY // 8),     # a few items a piece
])
def test_seeded_rows_draw_as_one_plain_loop(parallel, count, length, item_cost):
    got = _polled.seeded_rows(123456, parallel, count, length, item_cost, 0)
    assert got == model_rows(123456, parallel, count, length)


def test_a_loop_that_states_its_cost_answers_in_time():
    answer = interrupted("morvex.core._polled.spin", f"({50 * EVERY // 1000}, 1000, 1000)")
    assert answer.output == ["KeyboardInterrupt"] and answer.cpu <= 0.5, answer


def test_a_loop_that_understates_its_cost_answers_late():
    # a block of EVERY units of 2000 steps: seconds between two polls, which
    # the harness must see in the CPU time however busy the machine is
    answer = interrupted("morvex.core._polled.spin", f"({3 * EVERY}, 1, 2000)")
    assert answer.output == ["KeyboardInterrupt"] and answer.cpu > 0.5, answer



@pytest.mark.parametrize("args, error", [
    ((1, 0, -1, 1, 1, 1), "ValueError"),        # a negative count would wrap to a huge size_t
    ((1, 0, 1, 1, -1, 1), "ValueError"),
    ((1, 0, -2**62, 3, 1, 1), "ValueError"),
    ((1, 0, 2**62, 3, 1, 1), "MemoryError"),    # a table whose size wraps to 0 below the rows written
])
def test_seeded_rows_refuse_counts_that_wrap(args, error):
    r = run_python("-c", f"""
from morvex.core import _polled
try:
    _polled.seeded_rows(*{args!r})
except Exception as e:
    print(type(e).__name__)
""")
    assert r.returncode == 0, r.stderr[-2000:]
    assert r.stdout.strip() == error
