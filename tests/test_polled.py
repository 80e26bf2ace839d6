"""The polled loop every long kernel loop runs through: how it cuts rows into
whole rows and pieces, that its seeded rows draw as a plain loop would, that
a loop answers Ctrl-C in time when its stated cost is the work it does (and
late when it is not, which the harness must see), the gaps between its polls
as a recording stop check sees them, and that a body of the wrong shape for
its form does not compile."""
import shutil
import subprocess
from pathlib import Path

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
    # a block of EVERY units of 8000 steps: seconds between two polls, which
    # the harness must see in the CPU time however busy the machine is
    answer = interrupted("morvex.core._polled.spin", f"({3 * EVERY}, 1, 8000)")
    assert answer.output == ["KeyboardInterrupt"] and answer.cpu > 0.5, answer


def test_a_loop_that_states_its_cost_polls_every_block():
    # 1000 steps of work a unit, stated as 1000: a poll every EVERY // 1000 units
    gaps = _polled.poll_gaps(5 * EVERY // 1000, 1000, 1000)
    per = EVERY // 1000 * 1000
    assert gaps[:-1] == [per] * (len(gaps) - 1) and 0 < gaps[-1] <= per and sum(gaps) == 5 * EVERY // 1000 * 1000


def test_the_recording_check_sees_an_understated_cost():
    # 8 steps a unit stated as 1: EVERY units, so 8 blocks' worth, between polls
    gaps = _polled.poll_gaps(EVERY + 5, 1, 8)
    assert gaps == [8 * EVERY, 8 * 5]


CXX = shutil.which("c++") or shutil.which("g++")
CORE = Path(__file__).resolve().parents[1] / "core"

# A body of another shape than its form takes, and the form the message names.
WRONG_SHAPES = [
    # a unit body whose last expression is a bool: no early exit but polled_while's
    ("polled_units(10, 1, stop, [&](size_t) { ++n; return n < 0; });", "polled_units:"),
    ("polled_blocks(10, 1, stop, [&](Block b) { return b.lo < b.hi; });", "polled_blocks:"),
    ("polled_while(10, 1, stop, [&](size_t) { ++n; });", "polled_while:"),
    # a carried state is the body's first parameter, not a capture
    ("n = polled_fold(10, 1, stop, n, [&](size_t) { ++n; });", "polled_fold:"),
    ("polled_rows(Rows{3, 4}, stop, [&](size_t i) { n += i; });", "polled_rows:"),
    ("polled_rows_split(Rows{3, 4}, stop, [&](size_t, size_t, size_t) {}, [&](size_t) {});", "polled_rows_split:"),
    ("polled_seeded(seeder, 10, 4, stop, [&](size_t k) { n += k; });", "polled_seeded:"),
]


@pytest.mark.skipif(CXX is None, reason="no C++ compiler")
@pytest.mark.parametrize("call,form", WRONG_SHAPES)
def test_a_body_of_the_wrong_shape_does_not_compile(tmp_path, call, form):
    source = tmp_path / "wrong.cpp"
    source.write_text(
        '#include "common/polled.hpp"\n'
        "using namespace mvx;\n"
        "void f() {\n"
        "    const StopCheck stop = StopCheck();\n"
        "    Seeder<> seeder(1, false);\n"
        "    long n = 0;\n"
        f"    {call}\n"
        "    (void)n;\n"
        "}\n")
    good = source.read_text().replace(call, "polled_units(10, 1, stop, [&](size_t) { ++n; });")
    (tmp_path / "good.cpp").write_text(good)
    compile_ = [CXX, "-std=c++17", "-fsyntax-only", f"-I{CORE}"]
    assert subprocess.run(compile_ + [str(tmp_path / "good.cpp")], capture_output=True).returncode == 0
    done = subprocess.run(compile_ + [str(source)], capture_output=True, text=True)
    assert done.returncode != 0 and "static assertion failed" in done.stderr and form in done.stderr, done.stderr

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
