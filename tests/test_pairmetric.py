"""pairmetric: distance and cosine matrices between the rows of two matrices."""
import numpy as np
import pytest
from hypothesis import given, settings, strategies as st
from hypothesis.extra import numpy as hnp

from morvex.core._polled import STEPS_PER_POLL as EVERY
from morvex.core.pairmetric import pairmetric

MSG = {
    "parallel": "error in pairmetric: Parallel must be None, True or False. (传入参数Parallel必须是None,True或者False。)",
    "column": "error in pairmetric: The column of A must be equal to that of B. (传入参数A和B的列数必须相等。)",
    "metric": "error in pairmetric: The metric can only be euclidean, cityblock, cosine, or cosine_similarity. (metric允许的取值为：euclidean, cityblock, cosine, or cosine_similarity。)",
}
METRICS = ["euclidean", "cityblock", "cosine", "cosine_similarity"]


def reference(A, B, metric):
    """Plain numpy: every pair's differences summed over the columns."""
    A, B = np.asarray(A, float), np.asarray(B, float)
    diff = A[:, None, :] - B[None, :, :]
    if metric == "euclidean":
        return np.sqrt((diff ** 2).sum(axis=2))
    if metric == "cityblock":
        return np.abs(diff).sum(axis=2)
    with np.errstate(invalid="ignore", divide="ignore"):
        cos = (A @ B.T) / np.outer(np.linalg.norm(A, axis=1), np.linalg.norm(B, axis=1))
    return 1.0 - cos if metric == "cosine" else cos


@pytest.fixture
def AB():
    rng = np.random.default_rng(7)
    return rng.normal(size=(23, 5)), rng.normal(size=(11, 5))


@pytest.mark.parametrize("metric", METRICS)
def test_matches_the_numpy_reference(AB, metric):
    A, B = AB
    C = pairmetric(A, B, metric)
    assert C.shape == (23, 11) and C.dtype == np.float64
    np.testing.assert_allclose(C, reference(A, B, metric), rtol=1e-12, atol=1e-14)


@settings(max_examples=40, deadline=None)
@given(st.integers(1, 9), st.integers(1, 9), st.integers(0, 12), st.sampled_from(["euclidean", "cityblock"]),
       st.data())
def test_distances_match_the_reference_for_any_shape(ra, rb, m, metric, data):
    floats = st.floats(-1e3, 1e3)
    A = data.draw(hnp.arrays(np.float64, (ra, m), elements=floats))
    B = data.draw(hnp.arrays(np.float64, (rb, m), elements=floats))
    np.testing.assert_allclose(pairmetric(A, B, metric), reference(A, B, metric), rtol=1e-12, atol=1e-12)


@pytest.mark.parametrize("metric", METRICS)
@pytest.mark.parametrize("rows", [1, 5, 37])
def test_self_path_equals_the_copy_path_and_is_symmetric(metric, rows):
    A = np.random.default_rng(rows).normal(size=(rows, 6))
    self_ = pairmetric(A, A, metric)
    copy = pairmetric(A, A.copy(), metric)
    np.testing.assert_allclose(self_, copy, rtol=1e-12, atol=1e-15)
    if metric in ("euclidean", "cityblock"):
        assert np.array_equal(self_, copy) and np.array_equal(self_, self_.T)
        assert (np.diag(self_) == 0).all()


@pytest.mark.parametrize("metric", ["euclidean", "cityblock"])
def test_wide_rows_in_many_blocks(metric):
    # Wide rows are packed a few at a time: many blocks, and self blocks that
    # start inside a block.
    rng = np.random.default_rng(11)
    A, B = rng.normal(size=(29, 600)), rng.normal(size=(31, 600))
    np.testing.assert_allclose(pairmetric(A, B, metric), reference(A, B, metric), rtol=1e-12)
    C = pairmetric(A, A, metric)
    assert np.array_equal(C, pairmetric(A, A.copy(), metric)) and np.array_equal(C, C.T)


def column_order(A, B, metric):
    """Every pair's terms added column by column from 0.0, as the kernel adds them."""
    terms = [(a - b) ** 2 if metric == "euclidean" else np.abs(a - b) for a in A for b in B]
    sums = np.array([np.add.accumulate(t)[-1] for t in terms]).reshape(len(A), len(B))
    return np.sqrt(sums) if metric == "euclidean" else sums


@pytest.mark.parametrize("metric", ["euclidean", "cityblock"])
def test_rows_wider_than_a_block_keep_the_column_order(metric):
    # A row of A meets a tile of four of B's rows in more terms than a poll
    # block holds: its sums are carried from piece to piece, also across a
    # tile's end.
    rng = np.random.default_rng(12)
    A, B = rng.normal(size=(2, EVERY // 4 + 5)), rng.normal(size=(5, EVERY // 4 + 5))
    assert np.array_equal(pairmetric(A, B, metric), column_order(A, B, metric))
    assert np.array_equal(pairmetric(B, B, metric), column_order(B, B, metric))


def test_worked_examples():
    A, B = np.array([[0.0, 0.0], [3.0, 4.0]]), np.array([[0.0, 0.0]])
    assert pairmetric(A, B).tolist() == [[0.0], [5.0]]
    assert pairmetric(A, B, "cityblock").tolist() == [[0.0], [7.0]]
    assert pairmetric(A, A).tolist() == [[0.0, 5.0], [5.0, 0.0]]
    A, B = np.array([[1.0, 0.0]]), np.array([[0.0, 2.0], [-3.0, 0.0]])
    np.testing.assert_allclose(pairmetric(A, B, "cosine_similarity"), [[0.0, -1.0]], atol=1e-15)
    np.testing.assert_allclose(pairmetric(A, B, "cosine"), [[1.0, 2.0]], atol=1e-15)


@pytest.mark.parametrize("metric", ["cosine", "cosine_similarity"])
def test_zero_rows_give_nan_without_warning(metric):
    A = np.array([[1.0, 2.0], [0.0, 0.0], [3.0, -1.0]])
    B = np.array([[0.0, 0.0], [1.0, 1.0]])
    import warnings
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        C = pairmetric(A, B, metric)
    assert np.isnan(C[1]).all() and np.isnan(C[:, 0]).all()
    assert not np.isnan(C[[0, 2]][:, 1]).any()


@pytest.mark.parametrize("metric,value", [("euclidean", 0.0), ("cityblock", 0.0), ("cosine_similarity", 0.0),
                                          ("cosine", 1.0)])
def test_zero_columns(metric, value):
    C = pairmetric(np.zeros((3, 0)), np.zeros((4, 0)), metric)
    assert C.shape == (3, 4) and (C == value).all()


@pytest.mark.parametrize("metric", METRICS)
def test_zero_rows(metric):
    assert pairmetric(np.zeros((0, 3)), np.ones((2, 3)), metric).shape == (0, 2)
    assert pairmetric(np.ones((2, 3)), np.zeros((0, 3)), metric).shape == (2, 0)


@pytest.mark.parametrize("metric", METRICS)
@pytest.mark.parametrize("make", [
    lambda X: X.astype(np.int32),            # another element type
    lambda X: np.asfortranarray(X),          # another layout
    lambda X: np.repeat(X, 2, axis=1)[:, ::2],  # a strided view
    lambda X: X.astype(np.float32),
])
def test_any_numeric_layout_gives_the_contiguous_float64_result(metric, make):
    rng = np.random.default_rng(3)
    A = rng.integers(-9, 9, size=(7, 4)).astype(float)
    B = rng.integers(-9, 9, size=(5, 4)).astype(float)
    A2, B2 = make(A), make(B)
    before = (A2.copy(), B2.copy())
    expected = pairmetric(np.ascontiguousarray(A2, float), np.ascontiguousarray(B2, float), metric)
    assert np.array_equal(pairmetric(A2, B2, metric), expected, equal_nan=True)
    assert np.array_equal(pairmetric(A2, A2, metric), pairmetric(np.ascontiguousarray(A2, float),
                                                                 np.ascontiguousarray(A2, float), metric))
    assert np.array_equal(A2, before[0]) and np.array_equal(B2, before[1])


@pytest.mark.parametrize("args,kw,msg", [
    ((np.ones((2, 2)), np.ones((2, 2))), {"Parallel": 1}, "parallel"),
    ((np.ones((2, 2)), np.ones((2, 2))), {"Parallel": np.bool_(True)}, "parallel"),
    ((np.ones((2, 2)), np.ones((2, 3)), "nope"), {"Parallel": 0}, "parallel"),
    ((np.ones((2, 2)), np.ones((2, 3)), "nope"), {}, "column"),
    ((np.ones((2, 2)), np.ones((2, 2)), "Euclidean"), {}, "metric"),
    ((np.ones((2, 2)), np.ones((2, 2)), "cos"), {}, "metric"),
    ((np.ones((2, 2)), np.ones((2, 2)), " cosine"), {}, "metric"),
    ((np.ones((2, 2)), np.ones((2, 2)), None), {}, "metric"),
])
def test_messages_in_order(args, kw, msg):
    with pytest.raises(RuntimeError) as e:
        pairmetric(*args, **kw)
    assert str(e.value) == MSG[msg]


def test_parallel_values_give_the_same_result(AB):
    A, B = AB
    for metric in METRICS:
        r = pairmetric(A, B, metric)
        assert np.array_equal(pairmetric(A, B, metric, None), r)
        assert np.array_equal(pairmetric(A, B, metric, True), r)


@pytest.mark.parametrize("A,B,exc", [
    (np.ones(3), np.ones((2, 3)), IndexError),
    (np.ones((2, 3)), np.ones(3), IndexError),
    (np.ones((2, 3, 1)), np.ones((2, 3)), ValueError),
    (np.ones((2, 3)), np.ones((2, 3, 4)), ValueError),
    ([[1.0, 2.0]], np.ones((2, 2)), AttributeError),
])
def test_bad_shapes(A, B, exc):
    with pytest.raises(exc):
        pairmetric(A, B)


def test_object_with_a_shape_that_is_no_array():
    class Fake:
        shape = (2, 2)
    with pytest.raises(TypeError):
        pairmetric(Fake(), np.ones((2, 2)))


def test_result_is_new_and_inputs_untouched():
    A = np.arange(6.0).reshape(3, 2)
    keep = A.copy()
    for metric in METRICS:
        C = pairmetric(A, A, metric)
        assert not np.shares_memory(C, A)
    assert np.array_equal(A, keep)


def test_binding_and_help_text():
    A = np.ones((2, 2))
    assert pairmetric(B=A, A=A, metric="cityblock").shape == (2, 2)
    with pytest.raises(TypeError, match="at least 2"):
        pairmetric(A)
    doc = pairmetric.__doc__
    assert "Distance Calculation" in doc.splitlines()[0] and doc.endswith("Core version: 2.7")
    assert "dis = pairmetric(A, B, metric, Parallel)" in doc
