"""An array's own fields set in place in the middle of a call.

numpy lets any Python code set `a.dtype`, `a.shape` and `a.strides` of an
existing array over the same buffer.  A call reads each array argument
through an array object of its own, so Python code that runs in its middle
(a signal handler at a poll, a profile hook at numpy's Python functions)
and sets the caller's fields changes nothing it reads: the outcome is the
call's on the arrays as given, or as set before the call, or a clean
exception; never a crash or a read with other dimensions than it checked.
Each case runs in a child process (sizes where the calls poll, smaller under
AddressSanitizer, which sees an over-read at any size), with `hooked`
(tests/models.py): no verdict depends on timing.
"""
import json
import os

import pytest

from models import run_python, under_address_sanitizer

SANITIZED = under_address_sanitizer()

CHILD = r"""
import json, sys
import numpy as np
from models import hooked, outcome, same_outcome

case = json.loads(sys.argv[1])
ns = {"np": np}
exec(case["setup"], ns)  # defines fn, args() (fresh arguments) and change(args)
want = [outcome(ns["fn"], ns["args"]())]  # the arrays as given
before = ns["args"]()
try:
    ns["change"](before)
    want.append(outcome(ns["fn"], before))  # the arrays as set before the call
except Exception:
    pass
given = ns["args"]()
got, during = hooked(ns["fn"], given, lambda: ns["change"](given), case["at"])
print(json.dumps({"during": during, "got": got[0] == "error" and got[1] or "value",
                  "matches": any(same_outcome(got, w) for w in want),
                  "want": [str(w)[:200] for w in want], "seen": str(got)[:200]}))
"""

ANCHORGUIDE = """
from morvex.core.anchorguide import anchorguide
def fn(*args):  # chooseFlag: Gamma comes back as the caller's own object, set or not
    return anchorguide(*args)[0]
N, M, K = {n}, 4, 10
def args():
    rng = np.random.default_rng(3)
    R = rng.random((K, M)) + 0.1
    R /= R.sum(axis=1, keepdims=True)
    return (rng.random((N, M)), R, 2.0, rng.random((N, 2)) - 0.5, np.linspace(0.2, 0.5, K), None)
"""

NICHEGAP = """
from morvex.core.nichegap import nichegap as fn
def args():
    rng = np.random.default_rng(4)
    return (rng.random(({n}, 3)), rng.integers(1, 4, {n}).astype(float), {enhanced})
"""

# Mask's length is checked before the first poll, its values read after it
RANKING = """
from morvex.core.ranking import ranking as fn
def args():
    rng = np.random.default_rng(5)
    return (rng.random(({n}, 1)), None, None, 0, 2, rng.random({n}))
"""

# (case, the function's arguments at a size where it polls (n, and the
# sanitized build's), the change to the arguments, where it runs)
CASES = [
    ("anchorguide-ObjV-dtype", ANCHORGUIDE, (500_000, 1_000), "args[0].dtype = np.float32", "sum"),
    ("anchorguide-Gamma-shape", ANCHORGUIDE, (500_000, 1_000), "args[4].shape = (1, K)", "sum"),
    ("anchorguide-Gamma-dtype", ANCHORGUIDE, (500_000, 1_000), "args[4].dtype = np.int8", "sum"),
    ("anchorguide-CV-strides", ANCHORGUIDE, (500_000, 1_000), "args[3].strides = (8, 8 * N)", "where"),
    ("nichegap-ObjV-dtype", NICHEGAP.replace("{enhanced}", "False"), (600_000, 300_000),
     "args[0].dtype = np.float32", None),
    ("nichegap-enhanced-ObjV-dtype", NICHEGAP.replace("{enhanced}", "True"), (600_000, 300_000),
     "args[0].dtype = np.float32", None),
    ("nichegap-levels-shape", NICHEGAP.replace("{enhanced}", "False"), (600_000, 300_000),
     "args[1].shape = (1, -1)", None),
    ("ranking-Mask-dtype", RANKING, (100_000, 20_000), "args[5].dtype = np.float32", None),
]


@pytest.mark.parametrize("name,setup,sizes,change,at", CASES, ids=[c[0] for c in CASES])
def test_fields_set_in_the_middle_of_a_call_change_nothing_it_reads(name, setup, sizes, change, at):
    n = sizes[1] if SANITIZED else sizes[0]
    code = setup.replace("{n}", str(n)) + "\nimport warnings\ndef change(args):\n" \
        "    with warnings.catch_warnings():\n        warnings.simplefilter('ignore')\n        " + change + "\n"
    r = run_python("-c", CHILD, json.dumps({"setup": code, "at": at}), timeout=600,
                   path=[os.path.dirname(__file__)])
    assert r.returncode == 0, f"{name}: the process ended ({r.returncode}):\n{r.stderr[-4000:]}"
    rec = json.loads(r.stdout.splitlines()[-1])
    assert rec["during"], f"{name}: the change was not made during the call"
    assert rec["matches"] or rec["got"] != "value", f"{name}: {rec['seen']}, neither of {rec['want']}"
