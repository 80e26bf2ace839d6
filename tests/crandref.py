"""Former name of tests/models.py, re-exported for test files written before
the move; new tests import from models."""
from models import glibc_only, libc, numpy_draws, seed_of, uniform  # noqa: F401
