"""The generator replica against the C library's own srand()/rand()."""
import ctypes

import pytest

from morvex.core import _crand

from models import glibc_only, libc

pytestmark = glibc_only


def c_draws(seed, n):
    libc.srand(ctypes.c_uint(seed))
    return [libc.rand() for _ in range(n)]


@pytest.mark.parametrize("seed", [0, 1, 2, 12345, 2**31 - 2, 2**31 - 1, 2**31, 2**31 + 7, 3_000_000_000, 2**32 - 1])
def test_replica_matches_rand_and_hands_state_back(seed):
    ref = c_draws(seed, 700)
    assert _crand.seeded(seed, 600) == ref[:600]
    # rand() continues where the replica stopped
    assert [libc.rand() for _ in range(100)] == ref[600:]


def test_resume_continues_the_c_generator_without_seeding():
    ref = c_draws(987654, 40)
    c_draws(987654, 0)
    assert [libc.rand() for _ in range(7)] == ref[:7]
    assert _crand.resumed(20) == ref[7:27]
    assert [libc.rand() for _ in range(13)] == ref[27:]


@pytest.mark.parametrize("seed", [1, 2**31 - 1, 3_000_000_000])
@pytest.mark.parametrize("skip", [0, 1, 30, 31, 255, 256, 257, 1000, 31 * 1009, 100_003])
def test_skip_lands_where_the_draws_would(seed, skip):
    ref = c_draws(seed, skip + 50)
    assert _crand.skipped(seed, skip, 20) == ref[skip:skip + 20]
    # and the C library continues from there
    assert [libc.rand() for _ in range(30)] == ref[skip + 20:]


@pytest.mark.parametrize("skip", [2**20 - 1, 2**31 - 1, 2**31, 2**40 + 12345])
def test_long_skips_compose(skip):
    """One more draw passed over is one draw further on, whatever the length."""
    assert _crand.skipped(77, skip + 1, 5) == _crand.skipped(77, skip, 6)[1:]
    assert _crand.skipped(77, skip + 31, 5) == _crand.skipped(77, skip, 36)[31:]
