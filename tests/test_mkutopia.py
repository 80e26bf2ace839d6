"""mkutopia: the ideal point in the minimisation space, merged with an old one;
its checks in order and the caller's arrays left as they were."""
import numpy as np
import pytest
from hypothesis import given, settings
from hypothesis import strategies as st
from hypothesis.extra import numpy as hnp

from _minspace_model import minspace
from morvex.core.mkutopia import mkutopia

REVERSE_ERR = "error in mkutopia: reverse must be None, True or False. (传入参数reverse必须是None,True或者False。)"
OBJV_ERR = "error in mkutopia: ObjV must be a Numpy ndarray. (ObjV必须是numpy的array类型矩阵。)"
MM_ERR = "error in mkutopia: maxormins and ObjV disagree. (输入参数maxormins和ObjV不匹配，详见help()帮助文档。)"
CV_ERR = "error in mkutopia: CV and ObjV disagree. (违反约束程度矩阵的行数必须和目标函数值矩阵的行数相同。)"
OLD_ERR = ("error in mkutopia: old_idealPoint must be a 1-D Numpy ndarray. "
           "(输入参数old_idealPoint必须是一个Numpy ndarray类型的一维数组。)")
SHORT_ERR = ("error in mkutopia: The length of old_idealPoint must not be smaller than the column number of ObjV. "
             "(输入参数old_idealPoint的长度不能小于ObjV的列数。)")

A = np.array([[1, 2], [3, 4]])
B = np.array([[1.0, 5.0], [2.0, 3.0]])
nan = np.nan


@pytest.mark.parametrize("ObjV,kw,expected", [
    (A, {}, [1.0, 2.0]),
    (A, {"reverse": None}, [1.0, 2.0]),
    (A, {"maxormins": np.array([1, -1])}, [1.0, -4.0]),
    (A, {"maxormins": np.array([1, -1]), "reverse": True}, [3.0, -2.0]),
    (A, {"maxormins": np.array([0.5, 1.0])}, [0.0, 2.0]),
    (B, {"CV": np.array([[0], [2]])}, [1.0, 5.0]),
    (B, {"CV": np.array([[1], [2]])}, [3.0, 6.0]),
    (B, {"CV": np.array([[1], [2]]), "reverse": True}, [4.0, 7.0]),
    (B, {"CV": np.zeros((2, 0))}, [1.0, 3.0]),
    (B, {"CV": np.array([[0.0, -1.0], [nan, 0.0]])}, [1.0, 3.0]),
    (B, {"old_idealPoint": np.array([0, 10])}, [0.0, 3.0]),
    (B, {"old_idealPoint": np.array([0, 10]), "reverse": True}, [2.0, 10.0]),
    (B, {"old_idealPoint": np.array([0.0, 10.0, 99.0])}, [0.0, 3.0]),
    (np.array([[4.0, 1.0]]), {"old_idealPoint": np.array([3.0, 3.0])}, [3.0, 1.0]),
    (np.array([[4, 1]]), {}, [4.0, 1.0]),
    (np.array([[1.0, 1.0], [2.0, 2.0]]), {"old_idealPoint": np.array([nan, 0.0])}, [1.0, 0.0]),
    (np.array([[nan, 1.0], [2.0, 2.0]]), {"old_idealPoint": np.array([0.0, 0.0])}, [nan, 0.0]),
    (np.array([[nan, 1.0], [2.0, 2.0]]), {}, [nan, 1.0]),
    (np.zeros((3, 0)), {"maxormins": np.zeros(0)}, []),
    (np.zeros((3, 0)), {"old_idealPoint": np.zeros(0)}, []),
])
def test_values(ObjV, kw, expected):
    out = mkutopia(ObjV, **kw)
    assert out.dtype == np.float64 and out.ndim == 1
    np.testing.assert_array_equal(out, expected)


def test_tie_keeps_old_negative_zero():
    out = mkutopia(np.array([[0.0], [1.0]]), None, None, np.array([-0.0]))
    assert out[0] == 0 and np.signbit(out[0])


def test_result_is_new_array():
    one = np.array([[4.0, 1.0]])
    out = mkutopia(one)
    out[0] = 99
    assert one[0, 0] == 4.0


@pytest.mark.parametrize("args,kw,msg", [
    ((A,), {"reverse": 1}, REVERSE_ERR),
    ((A,), {"reverse": np.True_}, REVERSE_ERR),
    (([[1, 2]],), {"reverse": 1}, REVERSE_ERR),
    ((np.array([1.0, 2.0]),), {}, OBJV_ERR),
    (([[1.0, 2.0]],), {}, OBJV_ERR),
    ((A,), {"maxormins": np.array([1, 1, 1])}, MM_ERR),
    ((A,), {"maxormins": np.array([[1, 1]])}, MM_ERR),
    ((A,), {"maxormins": [1, 1]}, MM_ERR),
    ((A,), {"maxormins": np.array([1, 1]), "CV": np.zeros((3, 1))}, CV_ERR),
    ((A,), {"CV": np.zeros(2)}, CV_ERR),
    ((A,), {"CV": np.zeros((3, 1)), "old_idealPoint": [0, 0]}, CV_ERR),
    ((A,), {"old_idealPoint": np.zeros((1, 2))}, OLD_ERR),
    ((A,), {"old_idealPoint": [0.0, 0.0]}, OLD_ERR),
    ((A,), {"old_idealPoint": np.zeros(1)}, SHORT_ERR),
    ((A,), {"maxormins": np.array([1.0, np.nan])}, MM_ERR),
    ((A,), {"maxormins": np.array([np.inf, 1.0])}, MM_ERR),
    ((A,), {"maxormins": np.array([1.0, 2.0**31])}, MM_ERR),
    ((A,), {"maxormins": np.array([1.0, -2.0**31 - 1])}, MM_ERR),
])
def test_messages(args, kw, msg):
    with pytest.raises(RuntimeError) as e:
        mkutopia(*args, **kw)
    assert str(e.value) == msg


def test_extreme_int32_maxormins_pass():
    out = mkutopia(np.array([[1.0, 1.0]]), maxormins=np.array([-2147483648.9, 2147483647.9]))
    np.testing.assert_array_equal(out, [-2147483648.0, 2147483647.0])


@pytest.mark.parametrize("ObjV,kw,error", [
    (A, {"CV": [[0], [1]]}, AttributeError),
    (np.zeros((0, 2)), {}, ValueError),
    (np.zeros((0, 2)), {"old_idealPoint": np.zeros(2), "CV": np.zeros((0, 1))}, ValueError),
])
def test_errors_passed_through(ObjV, kw, error):
    with pytest.raises(error):
        mkutopia(ObjV, **kw)


finite = st.floats(-1e6, 1e6, allow_nan=False)


@settings(max_examples=60, deadline=None)
@given(st.data(), st.integers(1, 6), st.integers(1, 4), st.booleans())
def test_against_model_and_inputs_untouched(data, N, M, reverse):
    ObjV = data.draw(hnp.arrays(np.float64, (N, M), elements=finite))
    ObjV = np.asfortranarray(ObjV) if data.draw(st.booleans()) else ObjV
    CV = data.draw(st.none() | hnp.arrays(np.float64, (N, data.draw(st.integers(0, 3))),
                                          elements=st.floats(-2, 2)))
    mm = data.draw(st.none() | hnp.arrays(np.int64, M, elements=st.sampled_from([-1, 1, 2])))
    old = data.draw(st.none() | hnp.arrays(np.float64, M + data.draw(st.integers(0, 2)), elements=finite))
    saved = [None if x is None else x.copy() for x in (ObjV, CV, mm, old)]
    out = mkutopia(ObjV, CV, mm, old, reverse)
    F = minspace(ObjV, CV, mm)
    zm = F.max(axis=0) if reverse else F.min(axis=0)
    if old is not None:
        zm = np.maximum(zm, old[:M]) if reverse else np.minimum(zm, old[:M])
    np.testing.assert_array_equal(out, zm)
    for x, s in zip((ObjV, CV, mm, old), saved):
        if x is not None:
            np.testing.assert_array_equal(x, s)
