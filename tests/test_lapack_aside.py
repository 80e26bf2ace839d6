"""numpy.linalg.det and solve of large matrices run aside (host/lapack.hpp):
numpy's own LAPACK routine on a thread of its own, numpy's steps around it
repeated, so that Ctrl-C is answered meanwhile.  Reached through _polled's
det(a, from_order) and solve(a, b, from_order), which take the path from
the order given (anchorniche takes it from 256 objectives)."""
import os
import signal
import subprocess
import sys
import time
import warnings

import numpy as np
import pytest

from models import child_env

from morvex.core import _polled


def _matrices():
    rng = np.random.default_rng(45)
    # small orders: the bits of the same routine on the same layout; a busy
    # host runs large factorisations on many BLAS threads very slowly
    for M in (1, 2, 3, 40, 120):
        yield f"uniform{M}", rng.random((M, M))
        yield f"normal{M}", rng.standard_normal((M, M))
        yield f"eye{M}", np.eye(M) * 3
        yield f"huge{M}", rng.random((M, M)) * 1e300 * (M > 1)
        yield f"tiny{M}", rng.random((M, M)) * 1e-300
        yield f"zeros{M}", np.zeros((M, M))
        a = rng.random((M, M)); a[0, 0] = np.inf
        yield f"inf{M}", a
        a = rng.random((M, M)); a[M // 2, 0] = np.nan
        yield f"nan{M}", a
        if M > 1:
            a = rng.random((M, M)); a[-1] = a[0]
            yield f"singular{M}", a
            a = rng.random((M, M)); a[:, 1] = a[:, 0] * (1 + 1e-15)
            yield f"nearsingular{M}", a
            yield f"smallints{M}", rng.integers(-3, 4, (M, M)).astype(float)


MATRICES = list(_matrices())


def outcome(f, err):
    """f()'s bits, or its exception, and the warnings it gave, under errstate(**err)."""
    with warnings.catch_warnings(record=True) as w, np.errstate(**err):
        warnings.simplefilter("always")
        try:
            r = np.asarray(f()).tobytes()
        except Exception as e:  # noqa: BLE001 - the exception is the outcome compared
            r = (type(e), str(e))
    return r, [(x.category, str(x.message)) for x in w]


@pytest.mark.skipif(not _polled.LAPACK_FOUND, reason="numpy's LAPACK is not one of known names here")
@pytest.mark.parametrize("err", [{}, {"all": "raise"}, {"all": "ignore"}])
@pytest.mark.parametrize("name,a", MATRICES, ids=[n for n, _ in MATRICES])
def test_det_and_solve_aside_give_numpys_bits_warnings_and_errors(name, a, err):
    b = np.ones((a.shape[0], 1))
    assert outcome(lambda: _polled.det(a, 1), err) == outcome(lambda: float(np.linalg.det(a)), err)
    assert outcome(lambda: _polled.solve(a, b, 1), err) == outcome(lambda: np.linalg.solve(a, b), err)


def test_solve_of_several_right_hand_sides():
    rng = np.random.default_rng(7)
    a, b = rng.random((300, 300)), rng.random((300, 5))
    assert _polled.solve(a, b, 1).tobytes() == np.linalg.solve(a, b).tobytes()


def test_numpys_lapack_is_found_for_numpys_own_openblas():
    config = getattr(np.__config__, "CONFIG", None)
    if config is not None:
        named = config["Build Dependencies"]["lapack"]["name"]
    else:  # numpy 1.x says it through the libraries its wheel bundles
        libs = os.path.join(os.path.dirname(os.path.dirname(np.__file__)), "numpy.libs")
        named = " ".join(os.listdir(libs)) if os.path.isdir(libs) else ""
    if "openblas" not in named:
        pytest.skip("numpy built against another LAPACK")
    assert _polled.LAPACK_FOUND


GAPS = r"""
import signal, sys, time
import numpy as np
from morvex.core import _polled
A = np.random.default_rng(0).random((4000, 4000))
np.seterr(all="ignore")  # its determinant overflows
marks = []
signal.signal(signal.SIGINT, lambda s, f: marks.append(time.thread_time()))
print("ready", flush=True)
time.sleep(0.2)
marks.append(time.thread_time())
_polled.det(A, 1)
marks.append(time.thread_time())
print(max(b - a for a, b in zip(marks, marks[1:])), len(marks), flush=True)
"""


@pytest.mark.skipif(not _polled.LAPACK_FOUND, reason="numpy's LAPACK is not one of known names here")
def test_det_aside_answers_ctrl_c_within_half_a_second_of_cpu():
    # numpy's own det of this matrix keeps the interpreter lock for about a
    # second of CPU; aside, the calling thread answers every SIGINT
    env = dict(child_env(), OPENBLAS_NUM_THREADS="1")
    child = subprocess.Popen([sys.executable, "-c", GAPS], stdout=subprocess.PIPE, text=True, env=env)
    try:
        assert child.stdout.readline() == "ready\n"
        while child.poll() is None:
            child.send_signal(signal.SIGINT)
            time.sleep(0.01)
    finally:
        if child.poll() is None:
            child.kill()
        out, _ = child.communicate()
    gap, marks = out.split()
    assert int(marks) > 3 and float(gap) < 0.5
