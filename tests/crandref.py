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
