"""numpy's global generator as mkbits and migrate draw from it themselves
(mkpop "BG" through mkbits): the generator they advance is numpy's own object
of numpy's own type, held for the whole call, and its lock is held around
their blocks of draws, never while Python code runs at a poll.  Anything
else in its place gets numpy's own function.

Every case runs in a child process: a hang (numpy 1.x's lock is not
re-entrant) or a crash fails the case, not the run."""
import json
import os

import pytest

from models import run_python

TESTS = os.path.dirname(os.path.abspath(__file__))  # the child imports same_result from models

# Calls that draw for some dozens of polls, with the numpy call that draws
# the same words (None for a sample: its rejections depend on the values).
CALLS = {
    "mkbits": ("mkbits(3000, 3000)", "np.random.randint(2, size=(3000, 3000))"),
    "mkpop BG": ("mkpop('BG', 3000, np.array([[1000, 2000]] * 8))", "np.random.randint(2, size=(3000, 3000))"),
    "migrate": ("migrate([1000000, 400000], 0.5, 0, 0, 1, None, False)", None),
}

# A timer of the process's CPU time (not the wall clock: a busy machine only
# delays it) sends SIGPROF every millisecond; the handler draws from
# numpy.random ("draw": a double, two 32-bit words) or takes numpy's lock
# without drawing ("lock": an empty draw).  Signals do not queue, so a call
# whose draws never poll sees the handler once or twice, where Python code
# runs before and after them: a call that saw it three times saw it at the
# polls between its draws.  The call is repeated until one did.  Then the
# generator's state (and with "lock" the result) must be those of the same
# draws made without the handler.
HANDLED = r"""
import json, signal, sys
import numpy as np
from morvex.core.mkbits import mkbits
from morvex.core.mkpop import mkpop
from morvex.core.migrate import migrate
from models import same_result

call, replay, mode = sys.argv[1], sys.argv[2], sys.argv[3]
fired, armed = [0], [False]

def handler(*_):
    if armed[0]:
        fired[0] += 1
        np.random.random() if mode == "draw" else np.random.random(0)

signal.signal(signal.SIGPROF, handler)
signal.setitimer(signal.ITIMER_PROF, 0.001, 0.001)
np.random.seed(5)
armed[0] = True
calls, most = 0, 0
while most < 3 and calls < 40:
    before = fired[0]
    got = eval(call)
    calls, most = calls + 1, max(most, fired[0] - before)
armed[0] = False
signal.setitimer(signal.ITIMER_PROF, 0, 0)
after = np.random.random(4).tolist()  # where the generator stands
np.random.seed(5)
if mode == "lock":
    for _ in range(calls):
        want = eval(call)
    same = same_result(got, want) and after == np.random.random(4).tolist()
elif replay == "None":
    same = True
else:
    for _ in range(calls):
        eval(replay)
    for _ in range(fired[0]):
        np.random.random()
    same = after == np.random.random(4).tolist()
print(json.dumps({"most": most, "same": same}))
"""


@pytest.mark.parametrize("mode", ["draw", "lock"])
@pytest.mark.parametrize("case", sorted(CALLS))
def test_a_handler_that_draws_from_numpy_at_the_polls(case, mode):
    call, replay = CALLS[case]
    r = run_python("-c", HANDLED, call, str(replay), mode, timeout=600, path=[TESTS])
    assert r.returncode == 0, r.stderr[-2000:]
    out = json.loads(r.stdout.splitlines()[-1])
    assert out["most"] >= 3, out  # the handler ran at the call's polls
    assert out["same"], out


# Stand-ins for numpy's global bit generator (numpy.random.mtrand._rand's
# _bit_generator, an attribute any code can set): each gives a capsule whose
# generator is freed before or while the call draws.  numpy's own functions
# draw from the generator the RandomState was made with (kept alive here), so
# each call must give what it gives with that generator in place.
STAND_INS = {
    "its lock frees the generator": """
class Freeing:
    def __init__(self, owner):
        self.owner = owner
    def __enter__(self):
        self.owner.generator = None
        gc.collect()
    def __exit__(self, *exc):
        pass
    def acquire(self, *a, **k):
        self.__enter__()
        return True
    def release(self):
        pass
class StandIn:
    def __init__(self):
        self.generator = np.random.MT19937(1)
        self.capsule = self.generator.capsule
        self.lock = Freeing(self)
stand_in = StandIn()
""",
    "its capsule's generator is freed": """
class StandIn:
    capsule = np.random.MT19937(1).capsule
    lock = threading.Lock()
stand_in = StandIn()
""",
    "a subclass of MT19937 whose capsule's generator is freed": """
class Sub(np.random.MT19937):
    capsule = property(lambda self: np.random.MT19937(1).capsule)
stand_in = Sub(1)
""",
}

STAND_IN_CALLS = ["mkbits(300, 200)", "mkpop('BG', 30, np.array([[100, 20]] * 8))",
                  "migrate([100000, 40000], 0.5, 0, 0, 1, None, False)", "migrate([7, 9, 3], 0.3, 1, 0, 1)"]

STAND_IN = r"""
import gc, json, sys, threading
import numpy as np
from numpy.random import mtrand
from morvex.core.mkbits import mkbits
from morvex.core.mkpop import mkpop
from morvex.core.migrate import migrate
from models import same_result

exec(sys.argv[1])
numpys = mtrand._rand._bit_generator
same = []
for call in json.loads(sys.argv[2]):
    np.random.seed(5)
    want, want_state = eval(call), np.random.randint(1 << 30)
    np.random.seed(5)
    mtrand._rand._bit_generator = stand_in
    try:
        got = eval(call)
    finally:
        mtrand._rand._bit_generator = numpys
    same.append(same_result(got, want) and np.random.randint(1 << 30) == want_state)
print(json.dumps(same))
"""


@pytest.mark.parametrize("stand_in", sorted(STAND_INS))
def test_a_stand_in_generator_gets_numpys_own_functions(stand_in):
    r = run_python("-c", STAND_IN, STAND_INS[stand_in], json.dumps(STAND_IN_CALLS), timeout=300, path=[TESTS])
    assert r.returncode == 0, r.stderr[-2000:]
    assert json.loads(r.stdout.splitlines()[-1]) == [True] * len(STAND_IN_CALLS)
