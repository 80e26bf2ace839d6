"""What a module's first call does in Python that its later calls do not:
the modules it imports, the files it opens and the Python functions it runs.

One child process imports every module, then calls each (its first ROWS
row) once and LATER times more alike, and records for each call the modules
it imports and the files it opens (audit hooks) and the Python functions it
runs (a profile hook).  A first call may do none of these that its later
calls do not: what a module takes from Python on its first use is taken
when it is imported (numpy's C interface, whose lookup by pybind11 runs
numpy.lib.NumpyVersion; numpy.random, which numpy 2 imports on its first
use, reading files).  Set-up made in C on a first call is allowed, so long
as it does none of these: a value made once under the interpreter lock
(`Once`, core/host/once.hpp).  That no set-up lets go of the lock (as
pybind11's call-once does while it waits) is the build's part: its refusal
of "a thread, a lock of our own or a release of the interpreter lock"
(morvex_refuse_outside in CMakeLists.txt) stops the configure on a file
that has one.  The lock itself is not watched: numpy's own loops let go of
it in every call alike (numpy 1.25 on every copy), and which thread runs
then is the scheduler's choice."""
import json
import os

import pytest

from models import ROWS, run_python

LATER = 3

CHILD = r"""
import gc, importlib, json, sys, types
from models import ROWS, libc

later = int(sys.argv[1])
rows = {}
for row in ROWS:
    rows.setdefault(row.name, row)  # a module's first row
fns = {name: getattr(importlib.import_module("morvex.core." + name), name) for name in rows}
# logchart's drawing is matplotlib's, and so is its first use (its first
# figure imports its backend and reads fonts): its pyplot calls do nothing here
sys.modules["morvex.core.logchart"].plt = types.SimpleNamespace(
    **{f: lambda *a, **k: None for f in ("figure", "plot", "legend", "xlabel", "ylabel", "grid", "title", "savefig",
                                         "ioff", "show")})

seen = None  # what the call under way does


def audit(event, args):
    if seen is not None and event in ("import", "open"):
        seen[event + "s"].add(str(args[0]))


def profile(frame, event, arg):
    code = frame.f_code
    if event == "call" and code is not audit.__code__:
        seen["functions"].add(f"{code.co_filename}:{code.co_firstlineno}:{code.co_name}")


def traced(fn, args):
    global seen
    # both generators seeded alike, so that every call takes one path;
    # numpy.random is not imported here: a call that imports it must show it
    random = sys.modules.get("numpy.random")
    if random is not None:
        random.seed(5)
    libc.srand(5)
    modules = set(sys.modules)
    seen = {"imports": set(), "opens": set(), "functions": set()}
    sys.setprofile(profile)
    try:
        fn(*args)
    finally:
        sys.setprofile(None)
        done, seen = seen, None
    done["imports"] |= set(sys.modules) - modules
    return {kind: sorted(found) for kind, found in done.items()}


sys.addaudithook(audit)
gc.disable()  # no finalizer runs in one call and not in another
print(json.dumps({name: [traced(fns[name], row.args) for _ in range(1 + later)] for name, row in rows.items()}))
"""


@pytest.fixture(scope="module")
def calls():
    r = run_python("-c", CHILD, str(LATER), timeout=600, path=[os.path.dirname(os.path.abspath(__file__))])
    assert r.returncode == 0, r.stderr[-3000:]
    return json.loads(r.stdout.splitlines()[-1])


@pytest.mark.parametrize("name", sorted({row.name for row in ROWS}))
def test_a_first_call_sets_nothing_up(name, calls):
    first, *later = calls[name]
    beyond = {kind: sorted(set(found) - {x for call in later for x in call[kind]}) for kind, found in first.items()}
    assert not any(beyond.values()), f"{name}: what its first call did and its later calls did not: {beyond}"
