import numpy as np
import pytest

from morvex.core.mkbits import mkbits

NIND_ERR = "error in mkbits: Nind must be a int number > 0. (种群个体数Nind必须是大于0的int类型数。)"
LIND_ERR = "error in mkbits: Lind must be a int number > 0. (染色体长度Lind必须是大于0的int类型数。)"


def test_values_shape_and_type():
    c = mkbits(3, 4)
    assert c.shape == (3, 4) and c.dtype == np.dtype(int)
    assert set(np.unique(c)) <= {0, 1}
    assert mkbits(True, 2).shape == (1, 2)


def test_matches_numpy_draw_whatever_params2():
    outs = []
    for p in (None, True, "x"):
        np.random.seed(7)
        outs.append(mkbits(5, 6, p))
    np.random.seed(7)
    ref = np.random.randint(2, size=(5, 6))
    for o in outs:
        np.testing.assert_array_equal(o, ref)


@pytest.mark.parametrize("nind,lind,msg", [
    (0, 3, NIND_ERR), (2.0, 3, NIND_ERR), (np.int64(2), 3, NIND_ERR), (None, 3, NIND_ERR),
    (0, 0, NIND_ERR), (2, 0, LIND_ERR), (2, -1, LIND_ERR), (2, "3", LIND_ERR),
])
def test_errors_leave_numpy_untouched(nind, lind, msg):
    np.random.seed(3)
    with pytest.raises(RuntimeError) as e:
        mkbits(nind, lind)
    assert str(e.value) == msg
    after = np.random.randint(1000)
    np.random.seed(3)
    assert np.random.randint(1000) == after


def test_help_text():
    doc = mkbits.__doc__
    assert doc.splitlines()[0] == "mkbits : function - (Create Binary Points)创建一个二进制种群染色体矩阵"
    assert doc.rstrip().endswith("Core version: 2.7")


# ----------------------------------- the draw is numpy's, made from its state --

def _same_state(a, b):
    return all(np.array_equal(x, y) for x, y in zip(a, b)) if isinstance(a, tuple) else a == b


@pytest.mark.parametrize("shape", [(1, 1), (3, 4), (100, 30), (2, 312), (1, 625), (7, 1000)])
@pytest.mark.parametrize("seed", [0, 1, 2**32 - 1])
def test_matrix_and_state_after_are_numpys(shape, seed):
    # shapes below, at and past one block of 624 generator words
    np.random.seed(seed)
    got = mkbits(*shape)
    state = np.random.get_state()
    np.random.seed(seed)
    ref = np.random.randint(2, size=shape)
    assert got.dtype == ref.dtype and got.dtype.char == ref.dtype.char and got.flags.c_contiguous
    np.testing.assert_array_equal(got, ref)
    assert _same_state(state, np.random.get_state())


@pytest.fixture
def global_bitgen():
    orig = np.random.get_bit_generator()
    yield
    np.random.set_bit_generator(orig)


def test_another_global_bit_generator(global_bitgen):
    np.random.set_bit_generator(np.random.PCG64(5))
    got = mkbits(13, 17)
    state = np.random.get_bit_generator().state
    np.random.set_bit_generator(np.random.PCG64(5))
    np.testing.assert_array_equal(got, np.random.randint(2, size=(13, 17)))
    assert state == np.random.get_bit_generator().state


def test_calls_numpys_randint_when_it_is_replaced(monkeypatch):
    calls = []

    def fake(*a, **k):
        calls.append((a, k))
        return "drawn"

    monkeypatch.setattr(np.random, "randint", fake)
    assert mkbits(True, 5) == "drawn"
    assert calls == [((2,), {"size": (1, 5)})] and type(calls[0][1]["size"][0]) is int


@pytest.mark.parametrize("shape", [(2**31 - 1, 2**31 - 1), (2**30, 2**20), (2**31, 2), (2**70, 2)])
def test_sizes_numpy_refuses_fail_as_in_numpy(shape):
    np.random.seed(3)
    with pytest.raises(Exception) as ours:
        mkbits(*shape)
    with pytest.raises(Exception) as theirs:
        np.random.randint(2, size=shape)
    assert type(ours.value) is type(theirs.value) and str(ours.value) == str(theirs.value)
    after = np.random.randint(1000)
    np.random.seed(3)
    assert np.random.randint(1000) == after


def test_waits_for_the_generators_lock():
    # numpy draws under the bit generator's lock (and without the interpreter
    # lock); a draw of mkbits must wait for it too.
    import threading

    lock = np.random.get_bit_generator().lock
    held, release = threading.Event(), threading.Event()

    def holder():
        with lock:
            held.set()
            release.wait(30)

    h = threading.Thread(target=holder)
    h.start()
    held.wait(30)
    out = []
    m = threading.Thread(target=lambda: out.append(mkbits(2, 3)))
    m.start()
    m.join(0.2)
    assert m.is_alive() and not out  # still waiting: the lock is held
    release.set()
    m.join(30)
    h.join(30)
    assert out and out[0].shape == (2, 3)
