"""The parts every Python model of a random operator shares.

The operators seed the process-wide C generator with srand() and draw with
rand(); a model draws from the same functions through ctypes, so a result can
be checked value for value.  Here: the C generator and its uniform draw, the
seed a call takes from numpy (and the randint call that draws it), the
seeding rule of the Parallel flag, the pair loop and the parent draw of the
crossover operators, their exchangeable units, the population they are tested
on and the check of a crossover against its model; the child-process runners
(one that interrupts its child); a host's code run once in the middle of a
call, at its first poll or at a numpy function (hooked); arguments whose shape, dtype, astype or __array__ lie, ints whose
comparisons lie; the
unaligned form of an array; the list of modules the build makes; a small valid
call of every public function (ROWS).  Test files
import these from here, never from one another.
"""
import atexit
import ctypes
import importlib
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
from collections import namedtuple
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

import numpy as np
import pytest
from hypothesis import strategies as st

glibc_only = pytest.mark.skipif(not sys.platform.startswith("linux"), reason="glibc generator")

libc = ctypes.CDLL(None)
libc.srand.argtypes = [ctypes.c_uint]
libc.rand.restype = ctypes.c_int
libc.round.argtypes = [ctypes.c_double]
libc.round.restype = ctypes.c_double


# ------------------------------------------------------------ generator --

def rand():
    return libc.rand()


def uniform():
    """rand() times 2^-31."""
    return libc.rand() * 2.0**-31


SEED_DRAW = (2, 2147483647)  # the arguments of the numpy.random.randint call that draws a seed


def one_seed_each(ncalls):
    """The numpy.random.randint arguments that ncalls calls record, one seed draw each."""
    return [SEED_DRAW] * ncalls


def seed_of(numpy_seed):
    """The randDelta a call draws after np.random.seed(numpy_seed)."""
    np.random.seed(numpy_seed)
    return int(np.random.randint(2, 2147483647))


def plus_index(delta, k):
    """The seed of row or pair k under Parallel: randDelta + k."""
    return delta + k


def seeded(delta, parallel, count, seed_rule=plus_index):
    """Yields k = 0 .. count - 1 with the C generator seeded as a kernel seeds
    it: once with delta before everything (Parallel false), or with
    seed_rule(delta, k) right before the draws of k (Parallel true); seeds
    are taken in 32 unsigned bits."""
    if not parallel:
        libc.srand(delta % 2**32)
    for k in range(count):
        if parallel:
            libc.srand(seed_rule(delta, k) % 2**32)
        yield k


# ------------------------------------------------------------ crossover --

def parents(nind):
    """Two distinct parent rows: p1 = rand() % nind, p2 = (p1 + 1 + rand() % (nind - 1)) % nind."""
    p1 = libc.rand() % nind
    return p1, (p1 + 1 + libc.rand() % (nind - 1)) % nind


def units_of(lind, gene_id):
    """The exchangeable units: single positions in index order, or the gene
    groups by ascending ID, each group's positions ascending."""
    if gene_id is None:
        return [[j] for j in range(lind)]
    ids = np.asarray(gene_id).astype(np.int32)[:lind]
    return [list(np.flatnonzero(ids == v)) for v in np.unique(ids)]


def result_rows(nind, half_n):
    """The rows a crossover returns for Half_N (None, a bool or an int > 0)."""
    if half_n is None or isinstance(half_n, bool):
        return nind // 2 if half_n else nind
    return min(half_n, nind)


def crossover_model(pop, half_n, parallel, delta, pair, row, seed_rule=plus_index):
    """The pair loop of a crossover on a population of two or more rows.

    Pairwise mode (Half_N None or a bool): pair k joins rows k and
    k + nind // 2; pair(a, b) makes its draws and returns both children;
    child A is result row k and, unless Half_N is True, child B result row
    k + nind // 2, an odd last row copied.  Global mode (Half_N an int):
    row() makes the draws of one result row, its parents included, and
    returns it.  Seeding by seeded(), per pair or per row."""
    nind, lind = pop.shape
    is_global = not (half_n is None or isinstance(half_n, bool))
    half = nind // 2
    rows = result_rows(nind, half_n)
    out = np.empty((rows, lind), pop.dtype)
    for k in seeded(delta, parallel, rows if is_global else half, seed_rule):
        if is_global:
            out[k] = row()
            continue
        ca, cb = pair(pop[k], pop[k + half])
        out[k] = ca
        if not half_n:
            out[k + half] = cb
    if not is_global and not half_n and nind % 2:
        out[-1] = pop[-1]
    return out


def population(nind, lind, dtype=np.float64, offset=0, step=10):
    """Every gene distinct, so the source of each gene is visible."""
    return (np.arange(nind * lind).reshape(nind, lind) * step + offset).astype(dtype)


# hypothesis draws of one crossover call: population size, row length, rate,
# Half_N, gene IDs (cut to the row length), Parallel and numpy's seed
CROSSOVER_CALLS = dict(
    nind=st.integers(0, 9), lind=st.integers(1, 7),
    rate=st.sampled_from([0.0, 0.3, 0.7, 1.0, float("nan")]),
    half_n=st.one_of(st.booleans(), st.integers(1, 12)),
    groups=st.one_of(st.none(), st.lists(st.integers(-3, 3), min_size=7, max_size=7)),
    par=st.booleans(), numpy_seed=st.integers(0, 2**32 - 1),
)


def assert_crossover_matches_model(fn, model, pop, numpy_seed, rate, half_n, gene_id, par):
    """fn(pop, rate, half_n, gene_id, par) after np.random.seed(numpy_seed)
    equals model(pop, rate, half_n, gene_id, par, randDelta)."""
    np.random.seed(numpy_seed)
    out = fn(pop, rate, half_n, gene_id, par)
    np.testing.assert_array_equal(out, model(pop, rate, half_n, gene_id, par, seed_of(numpy_seed)))


def numpy_draws(call):
    """How many numpy draws a call takes (0, 1 or 2), and what it returned or raised."""
    np.random.seed(99)
    try:
        out = call()
    except Exception as e:  # noqa: BLE001
        out = e
    after = np.random.get_state()[2]
    for n in range(3):
        np.random.seed(99)
        for _ in range(n):
            np.random.randint(2, 2147483647)
        if np.random.get_state()[2] == after:
            return n, out
    raise AssertionError("more than two draws")


# --------------------------------------------------------- child process --

def environ_copy():
    """os.environ as a dict.  A pool's thread may copy it while pytest's main
    thread sets or deletes PYTEST_CURRENT_TEST, going from one test to the
    next: a copy that met such a change is taken again."""
    while True:
        try:
            return dict(os.environ)
        except (KeyError, RuntimeError):
            pass


def child_env(path=()):
    """The environment of a child process: morvex imported from where this
    process imports it (the folders in `path` come first on PYTHONPATH),
    charts drawn headless."""
    import morvex

    env = environ_copy()
    env["MPLBACKEND"] = "Agg"
    env["PYTHONPATH"] = os.pathsep.join([*path, os.path.dirname(os.path.dirname(morvex.__file__))])
    return env


def run_python(*argv, timeout=900, path=()):
    """`python *argv` in a child process, so that a crash or a hang fails the
    calling test instead of the run.  Returns the CompletedProcess, output as
    text.  `timeout`, seconds of wall time, only guards a hang: far above
    what a child takes on a busy two-core machine under the sanitizers."""
    return subprocess.run([sys.executable, *argv], capture_output=True, text=True, env=child_env(path),
                          timeout=timeout)



def in_batches(keys, run_batch, size):
    """The pool and {key: the future of run_batch(its batch)} of `keys` in
    batches of `size`, one child a core at once (shut the pool down when
    done)."""
    pool = ThreadPoolExecutor(len(os.sched_getaffinity(0)))
    futures = {}
    for k in range(0, len(keys), size):
        batch = keys[k:k + size]
        f = pool.submit(run_batch, batch)
        futures.update((key, f) for key in batch)
    return pool, futures

def hooked(fn, args, action, at=None):
    """fn(*args) with `action()` run once in the middle of the call, where a
    host's Python code runs: at its first check of the interpreter's signal
    handlers (its first poll, or its first Python code) when `at` is None,
    else when it enters numpy's Python function named `at` (a profile hook).
    Neither depends on timing: the signal is sent by another thread while
    this one waits in a lock in compiled code, so it is pending as the call
    starts and nothing before the call runs its handler.  Returns (outcome,
    whether action ran during the call)."""
    import _thread
    import itertools
    import threading

    before, after = iter([None]), iter([None])
    ran = []

    def once():
        if not ran:
            ran.append(before.__length_hint__() == 0 and after.__length_hint__() == 1)
            action()

    def profile(frame, event, arg):
        if event == "call" and frame.f_code.co_name == at and frame.f_globals.get("__name__", "").startswith("numpy"):
            once()

    go, sent = _thread.allocate_lock(), _thread.allocate_lock()
    go.acquire()
    sent.acquire()

    def send():
        with go:
            signal.pthread_kill(threading.get_ident(), signal.SIGUSR1)
        sent.release()

    steps = [itertools.starmap(fn, [args])]
    if at is None:
        old = signal.signal(signal.SIGUSR1, lambda signum, frame: once())
        sender = threading.Thread(target=send)
        sender.start()
        steps[:0] = [itertools.starmap(go.release, [()]), itertools.starmap(sent.acquire, [()])]
    else:
        sys.setprofile(profile)
    try:
        got = "value", list(itertools.chain(*steps[:-1], before, steps[-1], after))[-2]
    except Exception as e:
        got = "error", type(e).__name__ + ": " + str(e)
    finally:
        sys.setprofile(None)
        if at is None:
            sender.join()
            signal.signal(signal.SIGUSR1, old)
    return got, bool(ran and ran[0])


def outcome(fn, args, seed=7):
    """("value", fn(*args)), or ("error", "<exception>: <message>") for the
    exception it raised, numpy's and the C library's generators seeded with
    `seed` first (clampback's random repair draws without a seed of its own)."""
    np.random.seed(seed)
    libc.srand(seed)
    try:
        return "value", fn(*args)
    except Exception as e:
        return "error", type(e).__name__ + ": " + str(e)


def same_result(x, y):
    """Whether two results are the same: sequences entry by entry, arrays by
    element type, shape and values (NaN equal to NaN), ints by value (the
    caller's own int may come back), anything else by type and ==."""
    if isinstance(x, (list, tuple)):
        return type(x) is type(y) and len(x) == len(y) and all(same_result(a, b) for a, b in zip(x, y))
    if isinstance(x, np.ndarray) or isinstance(y, np.ndarray):
        x, y = np.asarray(x), np.asarray(y)
        return x.dtype == y.dtype and x.shape == y.shape and np.array_equal(x, y, equal_nan=x.dtype.kind in "fc")
    if isinstance(x, int) and isinstance(y, int):
        return int(x) == int(y)
    return type(x) is type(y) and x == y


def same_outcome(got, want):
    """Whether two outcomes of `outcome` are one: the same message, or the
    same result (same_result)."""
    return got[0] == want[0] and same_result(got[1], want[1])


def under_address_sanitizer():
    """Whether this process runs with AddressSanitizer preloaded, which
    reserves terabytes of address space: an address-space limit cannot be
    set there."""
    return "libasan" in os.environ.get("LD_PRELOAD", "")


# A test that sets an address-space limit in its child process.
limits_address_space = pytest.mark.skipif(
    under_address_sanitizer(), reason="AddressSanitizer reserves terabytes of address space: no limit can be set")


REFUSED_SCRIPT = r"""
import importlib, resource, sys
import numpy as np
if sys.argv[3]:
    limit = int(sys.argv[3])
    resource.setrlimit(resource.RLIMIT_AS, (limit, limit))
name, args = sys.argv[1], eval(sys.argv[2])
fn = getattr(importlib.import_module("morvex.core." + name), name)
try:
    fn(*args)
except Exception as e:
    print(type(e).__name__ + ": " + str(e))
else:
    print("no exception")
"""


def refused(name, args, limit=1 << 30, timeout=900):
    """What morvex.core.<name>(*eval(args)) raised in a child process whose
    address space is limited to `limit` bytes (no limit under
    AddressSanitizer): "<exception>: <message>", or "no exception"."""
    lim = "" if under_address_sanitizer() else str(limit)
    r = run_python("-c", REFUSED_SCRIPT, name, args, lim, timeout=timeout)
    assert r.returncode == 0, r.stderr[-3000:]
    return r.stdout.strip()


class Timespec(ctypes.Structure):
    _fields_ = [("tv_sec", ctypes.c_long), ("tv_nsec", ctypes.c_long)]


class Itimerspec(ctypes.Structure):
    _fields_ = [("it_interval", Timespec), ("it_value", Timespec)]


class Sigevent(ctypes.Structure):
    _fields_ = [("sigev_value", ctypes.c_void_p), ("sigev_signo", ctypes.c_int), ("sigev_notify", ctypes.c_int),
                ("pad", ctypes.c_int * 12)]


CLOCK_PROCESS_CPUTIME_ID, CLOCK_THREAD_CPUTIME_ID, SIGEV_THREAD_ID = 2, 3, 4


def cpu_timer(clock, signum):
    """A timer on a CPU-time clock of this process (CLOCK_PROCESS_CPUTIME_ID,
    or CLOCK_THREAD_CPUTIME_ID: the calling thread's) that sends `signum` to
    the calling thread, where Python runs its handlers when it is the main
    one.  Returns arm(first, period): the first expiry after `first` seconds
    of that clock, then one every `period` seconds (none when 0); arm(0, 0)
    stops it.  The signals come with the work done, however busy the machine."""
    import threading

    rt = ctypes.CDLL(None, use_errno=True)
    if not hasattr(rt, "timer_create"):  # glibc before 2.34
        rt = ctypes.CDLL("librt.so.1", use_errno=True)
    timer = ctypes.c_void_p()
    to_caller = Sigevent(None, signum, SIGEV_THREAD_ID)
    to_caller.pad[0] = threading.get_native_id()
    if rt.timer_create(clock, ctypes.byref(to_caller), ctypes.byref(timer)) != 0:
        raise OSError(ctypes.get_errno(), "timer_create")

    def arm(first, period):
        def timespec_of(seconds):
            ns = int(round(seconds * 1e9))
            return Timespec(ns // 10**9, ns % 10**9)
        if rt.timer_settime(timer, 0, ctypes.byref(Itimerspec(timespec_of(period), timespec_of(first))), None) != 0:
            raise OSError(ctypes.get_errno(), "timer_settime")

    return arm


INTERRUPTED_SCRIPT = r"""
import collections, importlib, itertools, os, signal, sys, time
import numpy as np
from models import CLOCK_THREAD_CPUTIME_ID, cpu_timer
exec(sys.argv[3])  # the child's setup
path, args, after = sys.argv[1], eval(sys.argv[2]), float(sys.argv[4])
module, name = path.rsplit(".", 1) if "." in path else ("morvex.core." + path, path)
fn = getattr(importlib.import_module(module), name)


def calls():
    # fn over and over from compiled code: no line of Python runs between two calls
    collections.deque(itertools.starmap(fn, itertools.repeat(args)), maxlen=0)


def on_sigint(signum, frame):
    # Only a poll in compiled code finds calls() the innermost frame.  A signal
    # that Python code inside a call meets (numpy's own helpers) is let go: the
    # timer sends another, until a poll answers one.
    if frame is not None and frame.f_code is calls.__code__:
        raise KeyboardInterrupt


signal.signal(signal.SIGINT, on_sigint)
# SIGINT to this thread `after` seconds of its CPU time into the calls, then
# every tenth of a second of it
arm = cpu_timer(CLOCK_THREAD_CPUTIME_ID, signal.SIGINT)
print("ready", flush=True)
first = time.thread_time() + after
arm(after, 0.1)
try:
    calls()
except KeyboardInterrupt:
    cpu = time.thread_time() - first
    arm(0, 0)
    np.random.random()  # numpy's generator is free again (its lock released)
    print("KeyboardInterrupt", flush=True)
    print("cpu " + repr(cpu), flush=True)
"""

# A thread's statistics: after the command's name, fields 14 and 15 (user and
# system time, in clock ticks) are the 12th and 13th.
THREAD_STAT = "/proc/{pid}/task/{pid}/stat"


def thread_cpu(pid):
    """The CPU time, in seconds, of the main thread of process `pid`."""
    with open(THREAD_STAT.format(pid=pid)) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


class Answer:
    """What interrupted() saw: `output`, the lines the child printed
    ("KeyboardInterrupt" when a poll inside a call answered, ["no answer"]
    when none did, ["hang"] when the child did not get that far), and `cpu`,
    the CPU seconds of the child's main thread from the first SIGINT to the
    answer (None without one)."""

    def __init__(self, output, cpu=None):
        self.output, self.cpu = output, cpu

    def __repr__(self):
        return f"Answer({self.output!r}, cpu={self.cpu})"


def interrupted(name, args, after=0.5, guard=120, setup="", hang=300):
    """Calls morvex.core.<name>(*eval(args)) over and over in a child process
    (`name` may also be the dotted path of any function; `setup`, statements
    run there first) and, from `after` seconds of the child's CPU time into
    the calls on, sends it SIGINT every tenth of a second of that CPU time
    (a timer of its own).  Returns an Answer: the lines the child printed
    and the CPU time its main thread spent from the first SIGINT to the
    answer.  Both count the child's work, which a busy machine does not
    inflate as it does wall time.

    The calls follow one another in compiled code, and only a poll inside a
    call may answer: a call that never polls is never interrupted, however
    short it is.  `guard` seconds of the child's CPU time from the first
    SIGINT on without an answer give ["no answer"] (the child is then
    killed); `hang` seconds of wall time before either give ["hang"] (a
    child that waits instead of working, or one that did not get the
    processor for that long): guards, not the measure."""
    if not os.path.exists(THREAD_STAT.format(pid=os.getpid())):
        pytest.skip("the answer is measured from /proc")
    # one thread for numpy's linear algebra: the measure is the main thread's
    env = dict(child_env([os.path.dirname(os.path.abspath(__file__))]),
               OPENBLAS_NUM_THREADS="1", OMP_NUM_THREADS="1", MKL_NUM_THREADS="1")
    child = subprocess.Popen([sys.executable, "-c", INTERRUPTED_SCRIPT, name, args, setup, str(after)],
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, env=env)
    try:
        assert child.stdout.readline() == "ready\n", child.stderr.read()
        start = thread_cpu(child.pid)
        deadline = time.monotonic() + hang
        while time.monotonic() < deadline:
            try:
                out, err = child.communicate(timeout=0.1)
            except subprocess.TimeoutExpired:
                try:
                    if thread_cpu(child.pid) - start > after + guard:
                        return Answer(["no answer"])
                except OSError:  # the child ended since: communicate reads it
                    pass
                continue
            lines = (out + err).splitlines()
            if len(lines) >= 2 and lines[-1].startswith("cpu "):
                return Answer(lines[:-1], float(lines[-1][4:]))
            return Answer(lines)
        return Answer(["hang"])
    finally:
        if child.poll() is None:
            child.kill()
            child.communicate()


# ------------------------------------------------------- lying arguments --

def with_shape(data, shape):
    """`data` (a list, or an array viewed as a subclass) whose `shape`
    attribute claims `shape`, whatever the data really hold."""
    if isinstance(data, np.ndarray):
        return data.view(type("ArrayWithShape", (np.ndarray,), {"shape": property(lambda self: shape)}))
    return type("ListWithShape", (list,), {"shape": shape})(data)


def with_dtype(buf, claimed):
    """The array `buf` viewed as a subclass whose `dtype` attribute claims
    `claimed`, whatever its buffer holds."""
    return buf.view(type("ArrayWithDtype", (np.ndarray,), {"dtype": property(lambda self: np.dtype(claimed))}))


def with_astype(a, gives):
    """A copy of the array `a` viewed as a subclass whose astype() returns a
    copy of `gives`, whatever type it is asked for."""
    return a.copy().view(type("ArrayWithAstype", (np.ndarray,), {"astype": lambda self, *k, **kw: gives.copy()}))


class ArrayDuck:
    """No ndarray: numpy reads `data` through __array__ (and indexing, len and
    astype reach it too) while the `shape` attribute claims `shape`."""

    def __init__(self, data, shape):
        self._data, self.shape = data, shape
        self.ndim, self.dtype, self.size, self.flags = data.ndim, data.dtype, data.size, data.flags

    def __array__(self, dtype=None, copy=None):
        return self._data if dtype is None else self._data.astype(dtype)

    def __len__(self):
        return len(self._data)

    def __getitem__(self, k):
        return self._data[k]

    def __iter__(self):
        return iter(self._data)

    def astype(self, *args, **kw):
        return self._data.astype(*args, **kw)

    def copy(self):
        return self._data.copy()


class Lie(int):
    """An int of value `v` whose <, <=, > and >= answer as `fake` would:
    Python-level range checks pass or fail on `fake`, C code reads `v`."""

    def __new__(cls, v, fake):
        self = super().__new__(cls, v)
        self.fake = fake
        return self

    def __lt__(self, o):
        return self.fake < o

    def __le__(self, o):
        return self.fake <= o

    def __gt__(self, o):
        return self.fake > o

    def __ge__(self, o):
        return self.fake >= o

    __hash__ = int.__hash__


class NeLie(int):
    """An int whose == is always True and != always False."""

    def __eq__(self, o):
        return True

    def __ne__(self, o):
        return False

    __hash__ = int.__hash__


# ------------------------------------------------------- array forms --

def unaligned(a):
    """A copy of `a` one byte past an aligned address (C-contiguous, writeable)."""
    buf = np.zeros(a.nbytes + 1, np.uint8)
    u = buf[1:].view(a.dtype).reshape(a.shape)
    u[...] = a
    return u


# --------------------------------------------------------- module list --

def built_module_paths():
    """(family, name) of every public module of MORVEX_MODULES in
    CMakeLists.txt, in its order (the internal test modules, named with a
    leading underscore, left out)."""
    text = (Path(__file__).resolve().parents[1] / "CMakeLists.txt").read_text(encoding="utf-8")
    block = re.search(r"set\(MORVEX_MODULES\n(.*?)\n\)", text, re.S).group(1)
    paths = [line.split("#")[0].strip() for line in block.splitlines()]
    return [tuple(p.rsplit("/", 1)) for p in paths if p and not p.rsplit("/", 1)[-1].startswith("_")]


# ------------------------------------------------ a valid call of each --

# ROWS holds one row per public function of morvex.core, a small valid call
# that the robustness tables vary.  A new module joins with one line:
#
#     Row("<module>", (<arguments of a small valid call>)),
#     Row("<module>", (<arguments>), seeded=False),   # draws no seed
#
# Options, each False only where the row says why:
#     seeded  the function draws one seed from numpy.random.randint
#     matrix  a numpy.matrix argument gives the plain array's result
#     huge    huge zero-stride arguments are refused or cheap (not so where the
#             work is, by definition, proportional to every element given)
#     strict  positions of array arguments the function takes only in one exact
#             form (written in place, or a required element type), () by default
Row = namedtuple("Row", "name args seeded matrix huge strict", defaults=(True, True, True, ()))

A = np.array
POP = A([[0.5, 1.5, 2.5, 3.5], [4.0, 5.0, 6.0, 7.0], [8.5, 9.5, 1.0, 2.0], [3.0, 4.5, 5.5, 6.5]])
FIELD_DR = A([[0.0, -1.0, 2.0], [5.0, 1.0, 9.0], [0.0, 1.0, 1.0]])
FIELD_P = A([[1.0] * 4, [6.0] * 4, [1.0] * 4])
FIELD_D = A([[3.0, 2.0], [0.0, -1.0], [7.0, 1.0], [0.0, 1.0], [0.0, 0.0], [1.0, 0.0], [1.0, 1.0], [1.0, 0.0]])
BITS = A([[1, 0, 1, 1, 0], [0, 1, 1, 0, 1], [1, 1, 1, 1, 1]], dtype=np.int32)
GENE_ID = A([1, 1, 2, 3])
PERMS = A([[1, 2, 3, 4, 5], [5, 4, 3, 2, 1], [2, 4, 1, 5, 3], [3, 1, 5, 2, 4]], dtype=np.int32)
OBJ_V = A([[1.0, 4.0], [2.0, 2.5], [3.5, 1.0], [0.5, 5.0]])
CV = A([[0.0], [1.5], [-1.0], [0.2]])
# numpy sums 8 or more numbers in an order that follows the memory layout
OBJ_3 = A([[1.0, 4.0, 0.3], [2.0, 2.5, 1.7], [3.5, 1.0, 2.2], [0.5, 5.0, 0.9], [1.5, 3.0, 2.6], [2.5, 2.0, 0.4],
           [4.0, 0.5, 1.1], [3.0, 1.5, 3.3], [0.7, 4.5, 1.9]])
FIELD_RI = A([[0.0, 0.0, 1.0, 2.0], [10.0, 10.0, 9.0, 8.0], [0.0, 1.0, 0.0, 1.0]])
FITN_V = A([[1.0], [3.0], [2.0], [0.5], [2.5]])
OBJ_1 = OBJ_V[:, :1].copy()
LEVELS = A([1.0, 1.0, 1.0, 2.0])
REF_POINTS = A([[1.0, 0.0], [0.5, 0.5], [0.0, 1.0]])
CHARTS = tempfile.mkdtemp(prefix="morvex-charts-") + os.sep
atexit.register(shutil.rmtree, CHARTS, True)

ROWS = [
    Row("mkdesc", ("RI", A([0, 1, 1]), A([[0.0, 1.5, 2.0], [1.0, 5.0, 8.0]]), A([[1, 0, 1], [0, 1, 0]])), False),
    Row("mkbits", (4, 6)),
    Row("mkmixed", (5, FIELD_DR)),
    Row("mkwhole", (5, FIELD_DR)),
    Row("mkcont", (5, FIELD_DR, True)),
    Row("mkperm", (5, FIELD_P)),
    Row("mkpop", ("RI", 5, FIELD_DR)),
    Row("decmix", (BITS, FIELD_D), False),
    Row("decfloat", (BITS, FIELD_D), False),
    Row("decwhole", (BITS, FIELD_D), False),
    Row("encmix", (A([[3.0, 0.0], [7.0, 1.0], [1.2, -1.0]]), FIELD_D), False),
    Row("clampback", ("RI", A([[7.0, -3.0, 4.4], [-1.0, 0.2, 12.0]]), FIELD_DR, 4), False),
    Row("cxtwo", (POP, 0.9, False, GENE_ID)),
    Row("cxriffle", (POP, 0.9, False, GENE_ID)),
    Row("cxrun", (POP, 0.9, 3, GENE_ID)),
    Row("cxriffrun", (POP, 0.9, False, GENE_ID)),
    Row("mixpick", (POP.astype(np.int64), 0.5, True, GENE_ID)),
    Row("cxflat", (POP, 0.5, False, GENE_ID)),
    Row("cxone", (POP, 0.9, False, GENE_ID, True)),
    Row("cxcoin", (POP.astype(np.int32), 0.4, False, GENE_ID)),
    Row("mixray", (POP, 0.9, False)),
    Row("mixmid", (POP, 0.9, 3)),
    Row("mixgauss", (POP, 0.9, False)),
    Row("mixsimbin", (POP, 0.9, True)),
    Row("pertdiff", ("RI", POP, FIELD_RI, [None, A([1, 2, 3, 0]), POP[::-1].copy()], 0.5, 2)),
    Row("pertnormal", ("RI", POP, FIELD_RI, 0.7)),
    Row("pertbreed", ("RI", POP, FIELD_RI, A([0.5, 1.0, 0.7, 0.9]), A([0.5, 0.2, 1.0, 0.7]), A([3, 1, 20, 2]), 4,
                      True)),
    Row("pertflat", ("RI", POP, FIELD_RI, A([0.5, 1.0, 0.7, 0.9]), A([0.5, 2.0, 1.0, 0.0]), True, 4, True)),
    Row("pertpower", ("RI", POP, FIELD_RI, A([0.5, 1.0, 0.7, 0.9]), A([20.0, 0.0, 5.0, 1.0]), 4, True)),
    Row("pertpower", ("RI", POP[:1], FIELD_RI, 1.0, 20, 2, True)),
    Row("pertshift", ("RI", POP, FIELD_RI, 0.9)),
    Row("pertreverse", ("RI", POP, FIELD_RI, 0.9)),
    Row("pertexch", ("RI", POP, FIELD_RI, 0.9)),
    Row("pertbits", ("BG", BITS, None, 0.4)),
    Row("ranking", (OBJ_1, CV, A([1])), False),
    Row("scaling", (OBJ_1, CV, A([-1])), False),
    Row("pickbest", (FITN_V, 3), False),
    Row("pickclone", (FITN_V, 7)),
    Row("pickarena", (FITN_V, 3, 2)),
    Row("pickpair", (FITN_V[:4], 2)),
    Row("pickamber", (FITN_V, 3)),
    Row("pickbirch", (FITN_V, 3)),
    Row("pickcedar", (FITN_V, 3)),
    Row("pickdune", (FITN_V, 3)),
    Row("pickelm", (FITN_V, 3)),
    Row("pickfern", (FITN_V, 3)),
    Row("pickgroups", ("pickarena", [FITN_V, FITN_V[:3]], 4)),
    Row("migrate", ([5, 3, 4], 0.5, 1, 1, 0, [FITN_V, FITN_V[:3], FITN_V[:4]]), False),  # numpy draws directly
    Row("layertree", (OBJ_V, None, None, CV, A([1, -1])), False),
    Row("layerseq", (OBJ_V, None, None, CV, A([1, -1])), False),
    Row("layerelim", (OBJ_V, None, None, CV, A([1, -1])), False),
    Row("nichegap", (OBJ_V, LEVELS, False), False),
    Row("nichegap", (OBJ_V, LEVELS, True), False),  # the duplicate-aware variant reads ObjV its own way
    Row("mksimplex", (3, 6), False),
    Row("mklattice", (2, 9), False),
    Row("pairmetric", (OBJ_V, REF_POINTS), False),
    Row("anchorniche", (OBJ_V, LEVELS, 1, 2, REF_POINTS, A([1, 1])), strict=(4,)),  # refPoint: 2-D float64 required
    # refPoint: C-contiguous float64 required; CV: its negative entries are set to 0 in place
    Row("anchorguide", (OBJ_V, REF_POINTS, 0.5, np.abs(CV), None, A([1, -1])), False, strict=(1, 3)),
    Row("cxmatch", (PERMS, 0.9, False)),
    Row("cxorder", (PERMS, 0.9, 3)),
    Row("pertperm", ("P", PERMS, A([[1.0] * 5, [7.0] * 5, [1.0] * 5]), 0.8, 2)),
    Row("mkutopia", (OBJ_V, CV, A([1, -1])), False),
    Row("weighmax", (OBJ_V, A([[0.2, 0.8], [0.5, 0.5], [0.9, 0.1], [1.0, 0.0]]), A([0.0, 0.5]), CV), False),
    Row("weighpen", (OBJ_V, A([[0.2, 0.8], [0.5, 0.5], [0.9, 0.1], [1.0, 0.0]]), None, CV), False),
    # a matrix ObjV: numpy.matrix's * is the matrix product
    Row("weighauto", (OBJ_V, CV, A([1, -1])), False, matrix=False),
    Row("weighauto", (OBJ_3, None, A([1, -1, 1])), False, matrix=False),
    # draws every point of the trace; a matrix trace is a single row to matplotlib
    Row("logchart", (OBJ_V, [["a"], ["b"]], [["A"], ["B"]], CHARTS), False, matrix=False, huge=False),
]


def function(name):
    return getattr(importlib.import_module("morvex.core." + name), name)
