"""Argument binding: the interpreter's TypeError texts, shared by every module."""
import pytest

from morvex.core.mkbits import mkbits


@pytest.mark.parametrize("args,kwargs,msg", [
    ((), {}, "mkbits() takes at least 2 positional arguments (0 given)"),
    ((1,), {}, "mkbits() takes at least 2 positional arguments (1 given)"),
    ((1, 2, 3, 4), {}, "mkbits() takes at most 3 positional arguments (4 given)"),
    ((), {"Lind": 2}, "mkbits() takes at least 2 positional arguments (0 given)"),
    ((), {"Nind": 2}, "mkbits() takes at least 2 positional arguments (1 given)"),
    ((1, 2), {"foo": 3}, "mkbits() got an unexpected keyword argument 'foo'"),
    ((1, 2), {"Nind": 3}, "mkbits() got multiple values for keyword argument 'Nind'"),
])
def test_binding_errors(args, kwargs, msg):
    with pytest.raises(TypeError) as e:
        mkbits(*args, **kwargs)
    assert str(e.value) == msg


def test_binding_by_keyword():
    assert mkbits(Lind=3, Nind=2, params2=None).shape == (2, 3)
    assert mkbits(2, Lind=5).shape == (2, 5)
