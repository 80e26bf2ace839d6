"""The C library's own generator, for checking kernels draw for draw.

Every random kernel seeds the process-wide C generator with srand() and draws
with rand(); reference models in the tests draw from the same functions
through ctypes.
"""
import ctypes
import sys

import numpy as np
import pytest

glibc_only = pytest.mark.skipif(not sys.platform.startswith("linux"), reason="glibc generator")

libc = ctypes.CDLL(None)
libc.srand.argtypes = [ctypes.c_uint]
libc.rand.restype = ctypes.c_int
libc.round.argtypes = [ctypes.c_double]
libc.round.restype = ctypes.c_double


def seed_of(numpy_seed):
    """The randDelta a call draws after np.random.seed(numpy_seed)."""
    np.random.seed(numpy_seed)
    return int(np.random.randint(2, 2147483647))


def uniform():
    """rand() times 2^-31."""
    return libc.rand() * 2.0**-31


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
