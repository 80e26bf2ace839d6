"""A call runs on the caller's thread from start to end, also when Ctrl-C
interrupts it: no thread is started, none is left running, and what the
process does after an interrupted call (fork, the interpreter's end) meets
nothing of the call's.  Each case runs in a child process, so that a crash or
a hang fails one test."""
import os

import pytest

from models import run_python

HERE = os.path.dirname(os.path.abspath(__file__))

ONE_THREAD = r"""
import os
os.environ["OPENBLAS_NUM_THREADS"] = "1"  # numpy's linear algebra starts no thread
import collections, importlib, itertools, signal, sys, threading, time
import numpy as np
from models import CLOCK_THREAD_CPUTIME_ID, cpu_timer

# Ctrl-C raises KeyboardInterrupt, also where the run was started with
# SIGINT ignored (a background job of a shell without job control)
signal.signal(signal.SIGINT, signal.default_int_handler)
name, setup, args = sys.argv[1:4]
exec(setup)
fn = getattr(importlib.import_module("morvex.core." + name), name)
args = eval(args)


def threads():
    # Python's threads and the process's own
    with open("/proc/self/status") as f:
        return threading.active_count(), next(int(l.split()[1]) for l in f if l.startswith("Threads:"))


before = threads()
seen = {before}
# every Python-level call made during the call (numpy's own helpers, a
# thread's start and join) sees the counts
sys.setprofile(lambda frame, event, arg: seen.add(threads()))
fn(*args)
sys.setprofile(None)
print("during", sorted(seen), flush=True)

# the calls repeated from compiled code until a SIGINT, sent by the kernel
# after 0.3 s of this thread's CPU time (all of it spent in the calls), lands
# in one of them
cpu_timer(CLOCK_THREAD_CPUTIME_ID, signal.SIGINT)(0.3, 0)
try:
    collections.deque(itertools.starmap(fn, itertools.repeat(args)), maxlen=0)
except KeyboardInterrupt:
    print("interrupted", threads() == before, flush=True)

pid = os.fork()
if pid == 0:
    os._exit(7)
print("fork", os.waitpid(pid, 0)[1] >> 8, flush=True)


class Slow:
    # cleanup at the interpreter's end that takes a while
    def __del__(self, sleep=time.sleep):
        sleep(0.2)


slow = Slow()
print("before", before, flush=True)
"""

CASES = {
    "weighauto": ("X = np.random.default_rng(1).random((2**19, 8))", "(X,)"),
    "anchorniche, rows": (
        "rng = np.random.default_rng(2); N = 2**20",
        "(rng.random((N, 2)), np.ones(N), 1, N - 1, rng.random((6, 2)))"),
    "anchorniche, objectives": (
        "rng = np.random.default_rng(3)",
        "(rng.random((400, 300)), np.ones(400), 1, 399, rng.random((20, 300)))"),
    "migrate, tied fitness": (
        "s = 2**20 + 10", "([s, s], 1.0, 1, 1, 0, [np.ones((s, 1)), np.ones((s, 1))])"),
}


@pytest.mark.parametrize("case", CASES)
def test_calls_stay_on_the_callers_thread_interrupted_or_not(case):
    setup, args = CASES[case]
    r = run_python("-c", ONE_THREAD, case.split(",")[0], setup, args, path=[HERE])
    assert r.returncode == 0 and "Fatal" not in r.stderr, r.stderr[-3000:]
    lines = r.stdout.splitlines()
    before = lines[-1].removeprefix("before ")
    # one count of threads, the one before the call, at every step
    assert lines[:-1] == [f"during [{before}]", "interrupted True", "fork 7"], r.stdout


TRACED = r"""
import os, signal, threading, time
import numpy as np
from morvex.core.migrate import migrate

s = (1 << 20) + 10
fired = []
signal.signal(signal.SIGINT, signal.default_int_handler)  # as in ONE_THREAD


def tracer(frame, event, arg):
    # a thread the call started: Ctrl-C while it is held at its start
    if not fired and threading.current_thread() is not threading.main_thread():
        fired.append(1)
        os.kill(os.getpid(), signal.SIGINT)
        time.sleep(0.3)


threading.settrace(tracer)
try:
    migrate([s, s], 1.0, 1, 1, 0, [np.ones((s, 1)), np.ones((s, 1))])
    print("returned")
except KeyboardInterrupt:
    print("interrupted")
threading.settrace(None)
junk = [np.arange(10) for _ in range(10000)]
time.sleep(0.3)
print("done", fired)
"""


def test_a_tracer_that_holds_a_new_thread_finds_none():
    r = run_python("-c", TRACED)
    assert r.returncode == 0, r.stderr[-3000:]
    assert r.stdout.splitlines() in (["returned", "done []"], ["interrupted", "done [1]"]), r.stdout
