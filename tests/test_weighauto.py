"""weighauto: the worked examples with and without CV and maxormins, element
types, the checks, and the mended shapes."""
import warnings

import numpy as np
import pytest

from morvex.core.weighauto import weighauto

OBJV_ERR = "error in weighauto: ObjV must be a Numpy ndarray. (ObjV必须是numpy的array类型。)"
MM_ERR = "error in weighauto: maxormins and ObjV disagree. (输入参数maxormins和ObjV不匹配，详见help()帮助文档。)"
CV_ERR = "error in weighauto: CV and ObjV disagree. (违反约束程度矩阵的行数必须和目标函数值矩阵的行数相同。)"

A = np.array([[1, 4], [3, 0]])


@pytest.mark.parametrize("kw,expected", [
    ({}, [[2 / 2.1 + 16 / 4.1], [6 / 2.1]]),
    ({"maxormins": np.array([1, -1])}, [[2 / 2.1 - 16 / 4.1], [6 / 2.1]]),
    ({"CV": np.array([[0], [0.5]])}, [[2.5 / 2.6 + 2 / 0.6], [8.75 / 2.6 + 2.25 / 0.6]]),
    ({"CV": np.array([[0.0, -1.0], [0.0, 0.0]])}, [[2 / 2.1 + 16 / 4.1], [6 / 2.1]]),
    ({"CV": np.zeros((2, 0))}, [[2 / 2.1 + 16 / 4.1], [6 / 2.1]]),
])
def test_worked_examples(kw, expected):
    saved = {k: v.copy() for k, v in kw.items()}
    out = weighauto(A, **kw)
    assert out.shape == (2, 1) and out.dtype == np.float64
    np.testing.assert_allclose(out, expected, rtol=1e-14)
    np.testing.assert_array_equal(A, [[1, 4], [3, 0]])
    for k, v in kw.items():
        np.testing.assert_array_equal(v, saved[k])


def test_equal_column_has_no_weight_and_nan_spreads():
    np.testing.assert_allclose(weighauto(np.array([[1.0, 7.0], [3.0, 7.0]])), [[2 / 2.1], [6 / 2.1]], rtol=1e-14)
    assert np.isnan(weighauto(np.array([[1.0, np.nan], [3.0, 0.0]]))).all()


def test_element_types():
    f32 = np.array([[1, 4], [3, 0]], dtype=np.float32)
    assert weighauto(f32).dtype == np.float32
    assert weighauto(f32, np.zeros((2, 1))).dtype == np.float64
    np.testing.assert_allclose(weighauto(np.asfortranarray(A.astype(float)), np.zeros((2, 1))), weighauto(A),
                               rtol=1e-15)


@pytest.mark.parametrize("args,kw,msg", [
    (([[1.0, 2.0]],), {}, OBJV_ERR),
    ((A,), {"maxormins": [1, 1]}, MM_ERR),
    ((A,), {"maxormins": np.ones((1, 2))}, MM_ERR),
    ((A,), {"maxormins": np.ones(3)}, MM_ERR),
    ((A,), {"maxormins": np.ones(3), "CV": np.zeros(2)}, MM_ERR),
    ((A,), {"CV": np.zeros(2)}, CV_ERR),
    ((A,), {"CV": np.zeros((3, 1))}, CV_ERR),
])
def test_messages(args, kw, msg):
    with pytest.raises(RuntimeError) as e:
        weighauto(*args, **kw)
    assert str(e.value) == msg


@pytest.mark.parametrize("ObjV,kw,error", [
    (A, {"CV": [[0], [1]]}, AttributeError),
    (np.array([1.0, 2.0]), {"CV": np.zeros((2, 1))}, IndexError),
    (np.array([1.0, 2.0]), {"maxormins": np.ones(2)}, IndexError),
    (np.ones((2, 2, 2)), {"CV": np.ones((2, 1))}, ValueError),
    (np.zeros((0, 2)), {}, ValueError),
    (np.zeros((0, 2)), {"CV": np.zeros((0, 1))}, ValueError),
])
def test_errors_passed_through_and_mended(ObjV, kw, error):
    saved = ObjV.copy()
    with pytest.raises(error):
        weighauto(ObjV, **kw)
    np.testing.assert_array_equal(ObjV, saved)


def numpy_weighauto(work):
    """The aggregation as plain numpy computes it on the working matrix."""
    work = np.ascontiguousarray(work)
    zp, zm = np.max(work, axis=0), np.min(work, axis=0)
    weight = np.sum((work - zm) / (zp - zm + 0.1), axis=0)
    return np.sum(weight * work, axis=1, keepdims=True)


@pytest.mark.parametrize("dtype", [np.float64, np.float32])
def test_large_matrices_give_numpys_bits(dtype):
    # Four million entries: numpy's passes, one call each, give its bits,
    # NaN signs and payloads included, where NaN, infinities and both zeros
    # meet; the caller's error state holds.
    rng = np.random.default_rng(5)
    X = rng.standard_normal((2**19 + 3, 8)).astype(dtype)
    for value, share in [(0.0, 0.2), (-0.0, 0.2), (np.inf, 0.01), (-np.inf, 0.01), (np.nan, 0.01), (-np.nan, 0.01)]:
        X[rng.random(X.shape) < share] = value
    X[:, 3] = np.inf  # inf - inf: the processor's own NaN
    F = np.asfortranarray(X)
    mm = np.array([1, -1] * 4)
    with np.errstate(invalid="ignore"):
        for got, expected in [(weighauto(X), numpy_weighauto(X)), (weighauto(F, None, mm), numpy_weighauto(mm * F))]:
            assert got.dtype == expected.dtype and got.tobytes() == expected.tobytes()
    with np.errstate(invalid="raise"), pytest.raises(FloatingPointError):
        weighauto(X)


@pytest.mark.parametrize("rows", [3, 2**19])
def test_warnings_come_from_the_callers_line(rows):
    # 2^19 rows of 8: numpy's passes over four million entries, made on the
    # caller's thread as a small matrix's are, warn from the caller's line
    # (where a caller's filter by module or line meets them)
    X = np.ones((rows, 8))
    X[:, 2] = np.inf  # inf - inf: numpy warns of an invalid value
    with warnings.catch_warnings(record=True) as w:
        warnings.simplefilter("always")
        weighauto(X)
    assert [x.category for x in w] == [RuntimeWarning] * 2
    assert {(x.filename, str(x.message)) for x in w} == {(__file__, "invalid value encountered in subtract")}
