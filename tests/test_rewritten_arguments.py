"""A signal handler that rewrites the caller's arguments while a call runs:
no crash, and the process fit to call again.

Python code runs in the middle of a call: a poll runs the program's signal
handlers, and so does every numpy function written in Python that the call
uses.  Every public function is called here at sizes where its loops poll
(the Ctrl-C sweep's table, tests/sweep_ctrl_c.py: the builder of each
dimension's arguments at size s and its start size) with a SIGALRM handler
that, at each firing, rewrites every array argument in place (the rows or
the columns reversed, the values put back, then out-of-range values: 10**9,
-10**9 and the ends of the type for ints, NaN and infinities for floats) and
empties every list argument.  A broadcast view of one column (a FieldDR
broadcast over its variables) is rewritten through the array it views.

At each firing the handler also sets the arrays' own fields in place, over
the same buffer, as numpy lets any Python code do: an element type of half
the item size and back, the shape flattened and back, the strides of the
other order and back (a call reads an argument through an array object of
its own, never through the caller's again).  A second route runs the same
rewrites from a `sys.setprofile` hook at every call of numpy's Python
functions during the call (at the dimension's first size: what it runs is
fixed by the arguments, so it fires the same number of times at every run).

The call may raise whatever it likes; the process must not end.  Around it,
the same arguments built afresh are given to a call with no handler before
and after: the two outcomes must be one (result, or exception and message).
The handler must have run during the call (between its start and its return,
not on the way out), or the case proves nothing.

The calls run in child processes, many dimensions a child; each child
prints a dimension before calling it, so that a crash names the function
and the dimension, and the dimensions after it run in a child of their own.
Each dimension is called at sizes growing from a fraction of the sweep's
start size until the handler has run some times during the call: a few
more on the plain build, twice under AddressSanitizer (CI's sanitized job,
where an access out of bounds is seen whether or not it would crash), so
that the calls stay short there.
"""
import json
import subprocess
import sys

import pytest

import sweep_ctrl_c as S
from models import in_batches, under_address_sanitizer

SANITIZED = under_address_sanitizer()
# seconds of wall time between two firings of the handler
INTERVAL = 0.0002
# dimensions a child runs, at most
BATCH = 12
# seconds of wall time a child may take (a dimension that hangs fails, the rest
# go on): a guard against a hang, far above a busy two-core machine's figure
TIMEOUT = 1800 if SANITIZED else 600
# bytes of address space a child may use (none under AddressSanitizer, which
# reserves terabytes)
ADDRESS_SPACE = 4 << 30
MARK = "@rewritten "
# Each dimension is called at start / 4**FEWER, then at four times the size
# before, until the handler has run FIRINGS times during a call, or once
# at the start size or past it, or the size is start * 4**MORE: more
# rewrites a call on the plain build, the smallest polling sizes under the
# sanitizers (which see an access out of bounds that would not crash)
FEWER, MORE, FIRINGS = (6, 3, 2) if SANITIZED else (4, 3, 8)

# Dimensions whose calls run no poll and no Python code at any size (the
# handler runs on the way out only): called at their start size, no firing
# asked for.
UNPOLLED = {
    ("pertbreed", "Gradient"): "the gradient's steps are taken at once, whatever their number",
    ("pickbest", "rows"): "numpy's one argmax of FitnV_N, then Nsel rows",
    ("pickcedar", "rows"): "fitness ignored: Nsel draws, whatever the rows",
    ("pickelm", "rows"): "Nsel tournaments of two, whatever the rows",
    ("mksimplex.comb", "n"): "Python's exact binomial of fewer than 518 factors, whatever n",
    ("mksimplex.comb", "m"): "fewer than 518 factors, and refused at once from m = 518 on",
}
# Dimensions not called here, and why
LEFT_OUT = {
    ("pickfern", "Nsel, int population"): "5 s a call whatever Nsel (the rank sums of 2**31 - 1 "
                                          "rows); its loops are met in pickfern's Nsel and rows dimensions",
}
DIMS = [d for d in S.DIMS if (d.function, d.dim) not in LEFT_OUT]


CHILD_SCRIPT = r"""
import collections, itertools, importlib, json, os, resource, signal, sys, time, warnings
import numpy as np
import sweep_ctrl_c as S
from models import outcome, same_outcome

indices, fewer, more, firings, interval, limit, unpolled = json.loads(sys.argv[1])
MARK = "@rewritten "  # this script's lines among what the calls print
if limit:
    resource.setrlimit(resource.RLIMIT_AS, (limit, limit))
os.makedirs(S.CHARTS, exist_ok=True)


def build(d, s):
    # the same arguments at every build: the sweep's builders draw from its generator
    S.rng = np.random.default_rng(1)
    return d.build(s)


def owner(a):
    # the array whose memory `a` views, when `a` itself cannot be written
    # (a broadcast view); None when neither can
    while not a.flags.writeable and isinstance(a.base, np.ndarray):
        a = a.base
    return a if a.flags.writeable else None


def targets(args):
    # (arrays to rewrite, arrays whose fields to set, lists to empty) among
    # the arguments and the lists among them; an array is rewritten through
    # a view of the test's own, whatever fields the handler gave it
    arrays, fields, lists, todo = [], [], [], list(args)
    while todo:
        x = todo.pop()
        if isinstance(x, np.ndarray):
            w = owner(x)
            if w is not None and w.size and all(w is not a for a, _, _ in arrays):
                arrays.append((w, w.view(), w.copy()))
            if all(x is not a for a, _ in fields):
                fields.append((x, (x.dtype, x.shape, x.strides)))
        elif isinstance(x, (list, tuple)):
            if isinstance(x, list):
                lists.append(x)
            todo.extend(x)
    return arrays, fields, lists


def other_fields(x, given, k):
    # the k-th setting of x's own fields: an element type of half the item
    # size, back, the shape flattened, back, the strides of the other order,
    # back (numpy refuses some on some arrays: left as they are)
    dtype, shape, strides = given
    step = k % 6
    try:
        if step == 0 and dtype.kind in "iufc" and dtype.itemsize > 1:
            x.dtype = np.dtype(dtype.kind + str(dtype.itemsize // 2)).newbyteorder(dtype.byteorder)
        elif step == 1:
            x.dtype = dtype
        elif step == 2:
            x.shape = (x.size,)
        elif step == 3:
            x.shape = shape
        elif step == 4 and x.ndim >= 2:
            order = "F" if x.flags.c_contiguous else "C"
            x.strides = np.empty(shape, dtype, order=order).strides
        elif step == 5:
            x.strides = strides
    except (ValueError, AttributeError, TypeError):
        pass


def ints(dtype):
    info = np.iinfo(dtype)
    return [min(10**9, info.max), max(-10**9, info.min), info.max, info.min]


def rewrite(a, kept, k):
    # the k-th rewrite: reversed rows, the values back, reversed columns, the
    # values back, then one out-of-range value everywhere; and again
    step = k % 8
    if step in (0, 2) and a.ndim:
        a[...] = kept[::-1] if step == 0 or a.ndim < 2 else kept[:, ::-1]
    elif step in (1, 3):
        a[...] = kept
    elif a.dtype.kind == "b":
        a[...] = ~kept
    elif a.dtype.kind in "iu":
        a[...] = ints(a.dtype)[(k // 8 + step) % 4]
    elif a.dtype.kind in "fc":
        a[...] = [np.nan, np.inf, -np.inf, 1e308][(k // 8 + step) % 4]


class Handler:
    def __init__(self, args, before, after):
        self.arrays, self.fields, self.lists = targets(args)
        self.before, self.after = before, after
        self.fired = self.during = 0
        self.busy = False
        # the handler's rewrites take at most half the call's time, counted
        # in this thread's CPU time: a busy machine that stalls a rewrite
        # does not silence the firings after it
        self.free_at = 0.0

    def running(self):
        # between the call's start and its return: the marker before it
        # taken, the one after it not yet
        return self.before.__length_hint__() == 0 and self.after.__length_hint__() == 1

    def fire(self):
        self.during += self.running()
        with warnings.catch_warnings():  # numpy 2.4 deprecates setting the strides
            warnings.simplefilter("ignore")
            for _, a, kept in self.arrays:
                rewrite(a, kept, self.fired)
            for x, given in self.fields:
                other_fields(x, given, self.fired)
        for lst in self.lists:
            lst.clear()
        self.fired += 1

    def __call__(self, signum, frame):
        t0 = time.thread_time()
        if self.busy or t0 < self.free_at:  # a firing during the handler's own work waits for the next
            return
        self.busy = True
        try:
            self.fire()
        finally:
            self.busy = False
            t1 = time.thread_time()
            self.free_at = 2 * t1 - t0

    def profile(self, frame, event, arg):
        # a call of numpy's Python code during the call (a profile hook runs
        # no hook of its own, so the rewrites' numpy calls fire nothing)
        if event == "call" and self.running() and frame.f_globals.get("__name__", "").startswith("numpy"):
            self.fire()


def hostile(fn, args, profiled=False):
    # fn(*args) called from compiled code between two markers, the handler
    # firing every `interval` seconds, or at numpy's Python calls when
    # `profiled`; (firings during the call, its exception)
    before, after = iter([None]), iter([None])
    handler = Handler(args, before, after)
    if profiled:
        sys.setprofile(handler.profile)
    else:
        signal.signal(signal.SIGALRM, handler)
        signal.setitimer(signal.ITIMER_REAL, interval, interval)
    raised = None
    try:
        collections.deque(itertools.chain(before, itertools.starmap(fn, [args]), after), maxlen=0)
    except Exception as e:
        raised = type(e).__name__
    finally:
        sys.setprofile(None)
        signal.setitimer(signal.ITIMER_REAL, 0, 0)
        signal.signal(signal.SIGALRM, signal.SIG_IGN)
    return handler.during, raised


def sizes(d):
    if [d.function, d.dim] in unpolled:
        return [d.start]
    # from start / 4**FEWER up to start * 4**MORE (within the dimension's limit)
    first = max(d.start // 4**fewer, 2)
    out = [first]
    while out[-1] < d.start * 4**more and (d.limit is None or out[-1] < d.limit):
        out.append(min(out[-1] * 4, d.limit or out[-1] * 4))
    return out


for i in indices:
    d = S.DIMS[i]
    module, name = S.fn_path(d.function)
    fn = getattr(importlib.import_module(module), name)
    s = sizes(d)[0]
    print(MARK + json.dumps({"index": i, "size": s, "route": "profile"}), flush=True)
    want = outcome(fn, build(d, s))
    profiled, raised = hostile(fn, build(d, s), profiled=True)
    if not same_outcome(outcome(fn, build(d, s)), want):
        raised = "a call after it differs from one before"
    profiled = {"profiled": profiled, "profile_raised": raised}
    for s in sizes(d):
        print(MARK + json.dumps({"index": i, "size": s}), flush=True)
        want = outcome(fn, build(d, s))
        during, raised = hostile(fn, build(d, s))
        again = outcome(fn, build(d, s))
        if during >= firings or (during and s >= d.start):
            break
    print(MARK + json.dumps({"index": i, "size": s, "during": during, "raised": raised,
                             "same": same_outcome(again, want), "want": str(want)[:200],
                             "again": str(again)[:200], **profiled}), flush=True)
"""


def child_env():
    env = S.child_env()
    if SANITIZED:
        env.setdefault("ASAN_OPTIONS", "detect_leaks=0:allocator_may_return_null=1")
    return env


def report(stderr):
    """The head of a sanitizer's report in `stderr`, else its tail."""
    at = [stderr.find(w) for w in ("ERROR: AddressSanitizer", "runtime error:", "Traceback") if w in stderr]
    return stderr[max(min(at) - 300, 0):][:6000] if at else stderr[-6000:]


def run_batch(indices):
    """{index: record} of the dimensions of `indices` run in a child; a
    dimension whose call ended the child gets its output as its record, and
    the dimensions after it run in a child of their own."""
    out = {}
    while indices:
        args = json.dumps([indices, FEWER, MORE, FIRINGS, INTERVAL, 0 if SANITIZED else ADDRESS_SPACE,
                           list(UNPOLLED)])
        try:
            r = subprocess.run([sys.executable, "-c", CHILD_SCRIPT, args], capture_output=True, text=True,
                               env=child_env(), timeout=TIMEOUT)
            stdout, stderr, code = r.stdout, r.stderr, r.returncode
        except subprocess.TimeoutExpired as e:
            stdout, stderr, code = (e.stdout or b"").decode(), (e.stderr or b"").decode(), "timeout"
        last = None
        for line in stdout.splitlines():
            if not line.startswith(MARK):
                continue
            rec = json.loads(line[len(MARK):])
            last = rec
            if "during" in rec:
                out[rec["index"]] = rec
        if code == 0:
            break
        # the dimension that was running when the child ended
        ended = last["index"] if last and last["index"] not in out else indices[0]
        out[ended] = {"index": ended, "size": last and last["size"], "route": last and last.get("route", "signal"),
                      "ended": code, "stderr": report(stderr)}
        indices = indices[indices.index(ended) + 1:]
    return out


@pytest.fixture(scope="module")
def rewritten(request):
    """The futures of the records of the dimensions whose tests run, in
    batches of BATCH dimensions, one child a core at once."""
    chosen = []
    for item in request.session.items:
        call = getattr(item, "callspec", None)
        if call and "dim" in call.params and call.params["dim"] in S.DIMS:
            i = S.DIMS.index(call.params["dim"])
            if i not in chosen:
                chosen.append(i)
    pool, futures = in_batches(chosen, run_batch, BATCH)
    yield futures
    pool.shutdown(wait=False, cancel_futures=True)


@pytest.mark.parametrize("dim", DIMS, ids=[f"{d.function}-{d.dim}" for d in DIMS])
def test_a_handler_that_rewrites_the_arguments_crashes_nothing(dim, rewritten):
    i = S.DIMS.index(dim)
    rec = rewritten[i].result()[i]
    where = f"{dim.function}, {dim.dim}, size {rec['size']}"
    assert "ended" not in rec, f"{where} ({rec['route']}): the process ended ({rec['ended']}):\n{rec['stderr']}"
    assert rec["profile_raised"] != "a call after it differs from one before", f"{where}: after the profiled call"
    if (dim.function, dim.dim) not in UNPOLLED:
        assert rec["during"] >= 1, f"{where}: the handler never ran during the call"
    assert rec["same"], f"{where}: a call after it gives {rec['again']}, before it {rec['want']}"
