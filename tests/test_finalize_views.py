"""Array arguments whose subclass changes the arrays made from them.

Making a view of an ndarray subclass runs the subclass's `__array_finalize__`
on the new view, and Python code there may set the view's `dtype` or
`shape`, or keep the view and set its fields later, when another array is
made.  A call reads every array argument through a plain numpy.ndarray view
of its own, or a copy of its own, which no such code reaches.

Every array argument of every public function (the valid calls of ROWS in
tests/models.py, the cosine functions beside them and a few calls of other
element types) is handed in, one at a time and then all at once, as a
subclass whose `__array_finalize__`, armed only during the call, does one
of:

- set each new view's element type to the one of twice, or of half, the
  argument's item size (where its last axis allows it: numpy refuses
  elsewhere, and the refusal is let go),
- flatten each new view,
- keep every new array and, when the second or the third is made in the
  call, set the element type of those kept to int8, or flatten them.

Each call must give what the same call gives on the plain arrays, with
numpy's seed the same, or raise an ordinary exception.  A fault is any
other result, a MemoryError (a length read from another array, an
allocation that ran away), tens of thousands of arrays made from small
arguments (a loop whose length came from another array), a write past the
end of an argument, a crash and a hang.  The arguments' copies sit at the
start of zeroed buffers (outside AddressSanitizer, which sees every access
past their end), so what a read past their end finds is the same at every
run.  A child process runs a few modules, each case with its address space
and CPU time limited.  When a child ends otherwise than after its last case
(a crash may come from damage an earlier case made), its modules run again,
one a child: a case that ends its module's child is named, and the cases
after it run in a child of their own.
"""
import json
import os
import signal
import subprocess
import sys

import numpy as np
import pytest

from models import ROWS, child_env, in_batches, under_address_sanitizer

HERE = os.path.dirname(os.path.abspath(__file__))
SANITIZED = under_address_sanitizer()
# bytes of address space a case may take beyond what its child holds when it
# begins (none under AddressSanitizer): far above what the calls need, and
# soon reached by an allocation that runs away
HEADROOM = 64 << 20
# seconds of CPU time a case may take: only guards a loop that runs away (a
# case takes milliseconds)
CPU = 30
# modules a child runs, at most
BATCH = 8
# seconds of wall time a child may take: only guards a hang
TIMEOUT = 900 if SANITIZED else 300
MARK = "@finalize "

CHILD = r"""
import importlib, json, os, resource, sys, warnings
import numpy as np
import models
from models import outcome, same_outcome

warnings.simplefilter("ignore")
modules, start, headroom, cpu, sanitized = json.loads(sys.argv[1])
MARK = "@finalize "
POP, GENE_ID, BITS = models.POP, models.GENE_ID, models.BITS
# arrays a call may make from its arguments: these calls make a few, and
# numpy's own loops over such small arrays some thousands at most; more is a
# loop whose length came from another view
MANY = 20000

# calls beside ROWS: (module, function, arguments)
EXTRA = [
    ("anchorniche", "cos_simularity", (models.OBJ_V, models.REF_POINTS, False)),
    ("anchorguide", "cos_pairmetric", (models.OBJ_V, models.REF_POINTS, True)),
    ("anchorguide", "cos_simularity_self_and_modify_the_eye_elements", (models.OBJ_V, False)),
    # an int32 population whose int64 views hold its genes (each followed by
    # -1), within the int32 range
    ("cxtwo", "cxtwo", (np.insert(-2 - np.arange(16, dtype=np.int32).reshape(4, 4), range(1, 5), -1, axis=1),
                        0.9, False)),
    # an even number of bits: int64 views of the rows exist
    ("pertbits", "pertbits", ("BG", np.hstack([BITS, BITS[:, :1]]), None, 0.4)),
]


class Armed:
    route = None  # what the finalize does while a call runs
    seen = 0      # arrays made from a subclass since the call began


KEPT = []
TAILS = []  # the zeros after the arguments' copies
# (module, argument) whose own methods the call asks, taking the values they
# answer (docs/subclasses.md): pickbest's argmax of FitnV, migrate's indexing
# and negation of each FitnVs column, weighauto's products with ObjV and
# maxormins.  A finalize that changes the views those methods make changes
# their answer, so there any result is the call's; a crash, a runaway or a
# write past an argument is still a fault.
# There the routes that keep arrays are left out: the arrays kept are those
# numpy's own methods build (argmax's raveled view and result), and numpy
# does not guard against their being retyped midway: with pickbest's
# argmax done in Python the same case corrupts numpy's heap.
ASKED = {("pickbest", 0), ("migrate", 5), ("weighauto", 0), ("weighauto", 2)}


def retyped(dtype, factor):
    # the element type of `factor` times dtype's item size (None where none is)
    n, kind = dtype.itemsize, dtype.kind
    if factor == 2:
        if kind == "b":
            return np.dtype(np.int16)
        if kind in "iu":
            return np.dtype(kind + str(2 * n)) if n < 8 else np.dtype(np.complex128)
        if kind in "fc":
            wide = np.dtype(np.complex128) if (kind, n) in (("f", 8), ("c", 8)) else \
                np.dtype(np.clongdouble) if kind == "c" else np.dtype(kind + str(2 * n))
            return wide if wide.itemsize == 2 * n else None
        return None
    if kind in "iufc" and n > 1:
        return np.dtype(("f" if kind == "c" and n == 8 else kind) + str(n // 2))
    return None


def set_dtype(v, dtype):
    if dtype is None:
        return
    try:
        v.dtype = dtype
    except Exception:  # numpy refuses where the last axis does not allow it
        pass


def flatten(v):
    try:
        v.shape = (v.size,)
    except Exception:  # a view numpy cannot flatten in place
        pass


def on_views(change):
    # change every new view of an argument's buffer (a new array numpy fills
    # itself, a copy, is left as it is: numpy's own copy into it would refuse)
    def route(v):
        if v.base is not None:
            change(v)
    return route


def keeping(at, change):
    # keep every new array; at the `at`-th of the call, change the ones kept
    # before it (another argument's, when all are subclasses)
    def route(v):
        if Armed.seen == at:
            # those kept so far: a change may make views of its own, kept in turn
            for w in list(KEPT):
                change(w)
        KEPT.append(v)
    return route


ROUTES = {
    "sets a view's dtype to twice the item size": on_views(lambda v: set_dtype(v, type(v).wide)),
    "sets a view's dtype to half the item size": on_views(lambda v: set_dtype(v, type(v).narrow)),
    "flattens a view": on_views(flatten),
    "keeps the arrays, sets their dtype to int8 at the 2nd": keeping(2, lambda w: set_dtype(w, np.int8)),
    "keeps the arrays, sets their dtype to int8 at the 3rd": keeping(3, lambda w: set_dtype(w, np.int8)),
    "keeps the arrays, flattens them at the 2nd": keeping(2, flatten),
    "keeps the arrays, flattens them at the 3rd": keeping(3, flatten),
}


def finalize(self, obj):
    if Armed.route is not None:
        Armed.seen += 1
        if Armed.seen > MANY:  # the call runs away: ended here, and a fault whatever it gives
            raise RuntimeError("too many arrays made from the arguments")
        Armed.route(self)


def finalizing(a):
    # `a` viewed as a subclass of its own, made while disarmed (it begins as
    # the array it views), whose views take its twice and half element types
    return a.view(type("Finalizing", (np.ndarray,), {"__array_finalize__": finalize,
                                                    "wide": retyped(a.dtype, 2), "narrow": retyped(a.dtype, 0.5)}))


def paths(x, at=()):
    # the positions of the array arguments, inside lists and tuples too
    if isinstance(x, np.ndarray):
        return [at] if x.ndim else []
    if isinstance(x, (list, tuple)):
        return [p for k, y in enumerate(x) for p in paths(y, at + (k,))]
    return []


def padded(a):
    # a copy of `a` at the start of a zeroed buffer four times its size
    # (outside AddressSanitizer, which sees every access past the end): a
    # read past its end finds zeros at every run, not whatever the heap
    # holds, and a write there stays in TAILS
    buf = np.zeros((1 if sanitized else 4) * a.nbytes, np.uint8)
    TAILS.append(buf[a.nbytes:])
    c = buf[:a.nbytes].view(a.dtype).reshape(a.shape)
    c[...] = a
    return c


def given(x, chosen, at=()):
    # fresh copies of the arguments, those at `chosen` viewed as a subclass
    if isinstance(x, np.ndarray):
        c = padded(x)
        return finalizing(c) if at in chosen else c
    if isinstance(x, (list, tuple)):
        return type(x)(given(y, chosen, at + (k,)) for k, y in enumerate(x))
    return x


def armed(fn, route):
    def call(*args):
        Armed.route, Armed.seen = route, 0
        try:
            return fn(*args)
        finally:
            Armed.route = None
            del KEPT[:]
    return call


def limited(call):
    # call() with `headroom` bytes of address space beyond what the process
    # holds now (outside AddressSanitizer) and `cpu` seconds of CPU time
    # beyond what it spent: an allocation that runs away is a MemoryError, a
    # loop that runs away ends the process (SIGXCPU); the limits as they were
    # after it (soft limits only: the next case may raise them again)
    kept = {r: resource.getrlimit(r) for r in (resource.RLIMIT_AS, resource.RLIMIT_CPU)}

    def soft(r, v):
        hard = kept[r][1]
        resource.setrlimit(r, (v if hard == resource.RLIM_INFINITY else min(v, hard), hard))

    if headroom and os.path.exists("/proc/self/status"):
        with open("/proc/self/status") as f:
            size = int(next(line for line in f if line.startswith("VmSize:")).split()[1]) * 1024
        soft(resource.RLIMIT_AS, size + headroom)
    used = resource.getrusage(resource.RUSAGE_SELF)
    soft(resource.RLIMIT_CPU, int(used.ru_utime + used.ru_stime) + 1 + cpu)
    try:
        return call()
    finally:
        for r, v in kept.items():
            resource.setrlimit(r, v)


def cases(module):
    calls = [(r.name, r.args) for r in models.ROWS if r.name == module]
    calls += [(f, a) for m, f, a in EXTRA if m == module]
    for k, (name, args) in enumerate(calls):
        ps = paths(args)
        targets = [(p, [p]) for p in ps] + ([("every array argument", ps)] if len(ps) > 1 else [])
        for what, chosen in targets:
            if what != "every array argument":
                a = args[what[0]]
                for j in what[1:]:
                    a = a[j]
                what = "argument %s (%s %s)" % ("][".join(map(str, what)), a.dtype, a.shape)
            for route in ROUTES:
                if route.startswith("keeps") and any((module, p[0]) in ASKED for p in chosen):
                    continue
                desc = "%s, call %d, %s: a finalize that %s" % (name, k, what, route)
                yield desc, module, (name, k), args, chosen, route


everything = [case for module in modules for case in cases(module)]
wants = {}
for i, (desc, module, (name, k), args, chosen, route) in enumerate(everything[start:], start):
    print(MARK + json.dumps({"case": i, "module": module, "what": desc}), flush=True)
    fn = getattr(importlib.import_module("morvex.core." + module), name)
    if (module, k) not in wants:  # the plain arrays' outcome
        wants[(module, k)] = outcome(fn, given(args, []))
    want = wants[(module, k)]
    del TAILS[:]
    got = limited(lambda: outcome(armed(fn, ROUTES[route]), given(args, chosen)))
    clean = got[0] == "error" and not got[1].startswith("MemoryError")
    # an argument whose own methods the call asks takes what they answer
    answered = got[0] == "value" and any((module, p[0]) in ASKED for p in chosen)
    if Armed.seen > MANY:
        bad = "more than %d arrays made from the arguments, then %s" % (MANY, str(got)[:160])
    elif any(t.any() for t in TAILS):
        bad = "written past the end of an argument, then %s" % str(got)[:160]
    elif not clean and not answered and not same_outcome(got, want):
        bad = "%s, not %s" % (str(got)[:160], str(want)[:160])
    else:
        continue
    print(MARK + json.dumps({"module": module, "bad": desc + ": " + bad}), flush=True)
print(MARK + json.dumps({"done": True}), flush=True)
"""


def env():
    # one thread for numpy's linear algebra: a child's address space is then
    # about what its calls hold
    e = dict(child_env([HERE]), OPENBLAS_NUM_THREADS="1", OMP_NUM_THREADS="1", MKL_NUM_THREADS="1")
    if SANITIZED:  # an allocation that runs away is refused (a MemoryError), not made
        e["ASAN_OPTIONS"] = e.get("ASAN_OPTIONS", "detect_leaks=0") + \
            ":allocator_may_return_null=1:max_allocation_size_mb=2048"
    return e


def ended(code):
    """A child's exit status in words."""
    if not isinstance(code, int):
        return code
    if code < 0:
        try:
            return "signal %s" % signal.Signals(-code).name
        except ValueError:
            return "signal %d" % -code
    return "status %d" % code


def report(stderr):
    """The head of a sanitizer's or Python's report in `stderr`, else its tail."""
    at = [stderr.find(w) for w in ("AddressSanitizer", "runtime error:", "Fatal Python error", "Traceback")
          if w in stderr]
    return stderr[min(at):][:2500] if at else stderr[-1500:]


def run_batch(modules):
    """{module: its faults, one line each} of the cases of `modules`, run in
    a child.  A child that ends otherwise than by its last case's return
    may end on damage an earlier case made: each module then runs alone, and
    a case that ends its child (a crash, an abort, a loop or a wait that never
    ends) is one of the module's faults, the cases after it run in a child of
    their own."""
    faults, start = {m: [] for m in modules}, 0
    while True:
        try:
            r = subprocess.run([sys.executable, "-c", CHILD, json.dumps([modules, start, 0 if SANITIZED else HEADROOM,
                                                                         CPU, SANITIZED])],
                               capture_output=True, text=True, env=env(), timeout=TIMEOUT)
            out, err, code = r.stdout, r.stderr, r.returncode
        except subprocess.TimeoutExpired as e:
            out, err = [s.decode() if isinstance(s, bytes) else s or "" for s in (e.stdout, e.stderr)]
            code = "a hang"
        records = [json.loads(line[len(MARK):]) for line in out.splitlines() if line.startswith(MARK)]
        if code != 0 and len(modules) > 1:
            return {m: run_batch([m])[m] for m in modules}
        for rec in records:
            if "bad" in rec:
                faults[rec["module"]].append(rec["bad"])
        begun = [rec for rec in records if "case" in rec]
        if code == 0:
            return faults
        if records and "done" in records[-1]:
            where = "on its way out, after its last case"
        elif begun:
            where = begun[-1]["what"]
        else:
            where = "before its first case"
        faults[modules[0]].append("%s: the process ended (%s):\n%s" % (where, ended(code), report(err)))
        if not begun or "done" in records[-1]:
            return faults
        start = begun[-1]["case"] + 1


def holds_array(x):
    return isinstance(x, np.ndarray) and x.ndim > 0 or isinstance(x, (list, tuple)) and any(map(holds_array, x))


# the modules with an array argument
MODULES = list(dict.fromkeys(r.name for r in ROWS if holds_array(r.args)))


@pytest.fixture(scope="module")
def finalized(request):
    """{module: the future of its faults} of the modules whose tests run,
    BATCH modules a child, one child a core at once."""
    chosen = [item.callspec.params["module"] for item in request.session.items
              if item.module is request.module and hasattr(item, "callspec")]
    pool, futures = in_batches(chosen, run_batch, BATCH)
    yield futures
    pool.shutdown(wait=False, cancel_futures=True)


@pytest.mark.parametrize("module", MODULES)
def test_views_changed_by_a_subclass_finalize_change_no_call(module, finalized):
    faults = finalized[module].result()[module]
    assert not faults, "\n".join(faults)
