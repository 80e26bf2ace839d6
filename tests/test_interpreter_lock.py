"""A call never lets go of the interpreter lock, its module's first call
included: what a call would set up on its first use (numpy's C interface,
made by pybind11's call-once, which releases the lock while it waits;
numpy.random, which numpy 2 imports on its first use, reading files) is set
up when the module is imported.

One child process imports every module, then makes each module's first call
(its first ROWS row), then LATER calls more of each, while a Python thread
spins counting steps.  The switch interval is long (SWITCH seconds): the
spinner runs during a call only where the lock is let go, and then keeps it
for the interval, hundreds of thousands of steps at least.  Steps taken while
the main thread is inside one of numpy's Python functions are not counted:
numpy releases the lock in some of its own loops (argmax, sorts), in every
call alike, and a spinner that wins that race in one call and not in
another says nothing of ours.  numpy's linear algebra and sorts are used
once before (their own first use takes long enough for the spinner to win).
A first call must give the spinner no more steps than the later calls do,
with a slack far below one interval."""
import json
import os

import pytest

from models import ROWS, run_python

SWITCH = 0.25  # seconds: sys.setswitchinterval in the child
SLACK = 20000  # spinner steps a first call may take beyond twice the later calls' most
LATER = 3

CHILD = r"""
import importlib, json, os, sys, threading, types
import matplotlib
matplotlib.use("Agg")
import numpy as np
from models import ROWS

switch, later = float(sys.argv[1]), int(sys.argv[2])
rows = {}
for row in ROWS:
    rows.setdefault(row.name, row)  # a module's first row
fns = {name: getattr(importlib.import_module("morvex.core." + name), name) for name in rows}
# logchart's drawing is matplotlib's: every line it logs and every file it
# writes lets other threads in, as any write does; its pyplot calls do nothing here
sys.modules["morvex.core.logchart"].plt = types.SimpleNamespace(
    **{f: lambda *a, **k: None for f in ("figure", "plot", "legend", "xlabel", "ylabel", "grid", "title", "savefig",
                                         "ioff", "show")})
W = np.arange(9.0).reshape(3, 3) + np.eye(3)
for _ in range(2):
    W @ W.T, np.linalg.det(W), np.linalg.solve(W, W), np.argsort(W[0]), np.sort(W, 0), np.lexsort(W), np.argmax(W)
    np.unique(W, axis=0, return_index=True, return_inverse=True), W.astype(np.int32)

NUMPY = os.path.dirname(np.__file__) + os.sep
main = threading.get_ident()
steps = [0]
go = threading.Event()
parked = threading.Event()


def spin():
    # counts only between go and the end of a call, and not inside numpy's
    # Python functions; parks in between, so that the main thread holds the
    # lock afresh at every call
    frames = sys._current_frames
    while True:
        go.wait()
        while go.is_set():
            if not frames()[main].f_code.co_filename.startswith(NUMPY):
                steps[0] += 1
        parked.set()


def measured(fn, args):
    parked.clear()
    go.set()
    before = steps[0]
    try:
        fn(*args)
    finally:
        during = steps[0] - before
        go.clear()
        parked.wait()
    return during


threading.Thread(target=spin, daemon=True).start()
sys.setswitchinterval(switch)
# every module's first call, then the later ones
first = {name: measured(fns[name], row.args) for name, row in rows.items()}
counts = {name: [first[name]] + [measured(fns[name], row.args) for _ in range(later)] for name, row in rows.items()}
print(json.dumps(counts))
"""


@pytest.fixture(scope="module")
def spinner_steps():
    r = run_python("-c", CHILD, str(SWITCH), str(LATER), timeout=600,
                   path=[os.path.dirname(os.path.abspath(__file__))])
    assert r.returncode == 0, r.stderr[-3000:]
    return json.loads(r.stdout.splitlines()[-1])


@pytest.mark.parametrize("name", sorted({row.name for row in ROWS}))
def test_a_first_call_lets_no_other_thread_run(name, spinner_steps):
    first, *later = spinner_steps[name]
    assert len(later) == LATER
    assert first <= 2 * max(later) + SLACK, \
        f"{name}: the spinner's steps during the first call, then the later ones: {spinner_steps[name]}"
