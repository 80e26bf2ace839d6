"""anchorguide, cos_pairmetric and cos_simularity_self_and_modify_the_eye_elements:
reference-vector-guided selection.

The selection is checked against a numpy model on random populations and
against the worked example; the cosine functions are looked up in the
module at every call, which the tests use to feed chosen cosines.
"""
import math
import warnings

import numpy as np
import pytest
from hypothesis import given, settings
from hypothesis import strategies as st

from models import unaligned

import morvex.core.anchorguide as mod
from morvex.core._polled import STEPS_PER_POLL as EVERY
from morvex.core.anchorguide import anchorguide, cos_pairmetric
from morvex.core.anchorguide import cos_simularity_self_and_modify_the_eye_elements as cos_self

PAR = "error in anchorguide: Parallel must be None, True or False. (传入参数Parallel必须是None,True或者False。)"
MM = "error in anchorguide: maxormins and ObjV disagree. (输入参数maxormins和ObjV不匹配，详见help()帮助文档。)"
CVMSG = "error in anchorguide: CV and ObjV disagree. (违反约束程度矩阵的行数必须和目标函数值矩阵的行数相同。)"
WARN = ("Warning in anchorguide: Some reference points are so close to the original point."
        "(部分参考点过于接近坐标原点，此时将受到浮点精度限制的影响。)")

OBJV = np.array([[0, 1], [1, 0], [0.3, 0.4], [2, 2.0]])
REF = np.array([[1, 0], [0, 1.0]])


def unit(X):
    s = np.zeros(X.shape[0])
    for j in range(X.shape[1]):
        s = s + X[:, j] * X[:, j]
    n = np.sqrt(s)
    return X / n[:, None], n


def model(O, R, P, CV=None, gamma=None):
    with np.errstate(invalid="ignore", divide="ignore"):
        Ru, _ = unit(R)
        if gamma is None:
            S = Ru @ Ru.T
            np.fill_diagonal(S, 0.0)
            S[S >= 1] = 0
            gamma = np.arccos(S.max(axis=1))
        T = O - O.min(axis=0)
        Tu, norm = unit(T)
        cosd = 1.0 - Tu @ Ru.T
        near = cosd.argmin(axis=1)
        pen = float(np.float32(P)) / gamma
        cv = np.zeros(len(O)) if CV is None else np.where(CV < 0, 0, CV).sum(axis=1)
        flags = np.zeros(len(O), bool)
        for r in np.unique(near):
            members = np.flatnonzero(near == r)
            feas = [i for i in members if cv[i] <= 1e-12]
            if feas:
                d = [(math.acos(np.clip(1.0 - cosd[i, r], -1.0, 1.0)) * pen[r] + 1.0) * norm[i] for i in feas]
                best = 0
                for k in range(1, len(feas)):
                    if d[k] < d[best]:
                        best = k
                flags[feas[best]] = True
            else:
                best = members[0]
                for i in members[1:]:
                    if cv[i] < cv[best]:
                        best = i
                flags[best] = True
        return flags, gamma


# ------------------------------------------------------------ selection --

@pytest.mark.parametrize("P,cv,want", [
    (1, None, [False, True, True, False]),
    (4, None, [True, True, False, False]),
    (1, [[0.0], [0.0], [0.5], [-3.0]], [True, True, False, False]),
])
def test_worked_example(P, cv, want):
    CV = None if cv is None else np.array(cv)
    flags, gamma = anchorguide(OBJV, REF, P, CV)
    assert flags.dtype == np.bool_ and flags.tolist() == want
    np.testing.assert_allclose(gamma, [math.pi / 2] * 2)
    if CV is not None:
        assert CV.ravel().tolist() == [0.0, 0.0, 0.5, 0.0]


@settings(max_examples=50, deadline=None)
@given(st.integers(0, 2**32 - 1), st.integers(2, 5), st.integers(1, 30), st.integers(1, 12),
       st.sampled_from([0.0, 0.3, 1.0, 7.5]), st.booleans())
def test_matches_the_model(seed, M, N, K, P, with_cv):
    rng = np.random.default_rng(seed)
    O = rng.random((N, M))
    R = rng.random((K, M))
    CV = rng.normal(size=(N, 2)) if with_cv else None
    want, gamma = model(O, R, P, CV)
    flags, g = anchorguide(O, R, P, None if CV is None else CV.copy())
    np.testing.assert_array_equal(flags, want)
    np.testing.assert_allclose(g, gamma, rtol=1e-12)
    assert flags.sum() == len(np.unique(np.argmin(cos_pairmetric(O - O.min(0), R, False)[0], axis=1)))


def test_more_reference_vectors_than_a_block():
    # Each individual's nearest reference is found in pieces of its row of
    # cosine distances, the best so far carried between them: individuals 0
    # and 1 are nearest to a reference in the last piece and in the first.
    rng = np.random.default_rng(5)
    K = EVERY + 9
    O = 1.0 + rng.random((6, 2))
    O[4], O[5] = [1.0, 5.0], [5.0, 1.0]  # the ideal point (1, 1)
    O[0], O[1] = [2.0, 2.0], [2.0, 2.001]
    R = rng.random((K, 2)) * [1.0, 0.01]  # the others near the first axis
    R[5], R[-1] = O[1] - 1.0, O[0] - 1.0
    gamma = np.full(K, 0.5)
    want, _ = model(O, R, 2.0, gamma=gamma)
    flags, g = anchorguide(O, R, 2.0, None, gamma)
    np.testing.assert_array_equal(flags, want)
    assert g is gamma


def test_single_reference_vector_and_single_individual():
    flags, gamma = anchorguide(np.random.default_rng(0).random((6, 3)), np.array([[1.0, 2.0, 3.0]]), 2)
    assert flags.sum() == 1 and gamma.tolist() == [math.acos(0.0)]
    flags, _ = anchorguide(np.array([[3.0, 4.0]]), REF, 1)
    assert flags.tolist() == [True]


def test_identical_reference_vectors_warn_once():
    R = np.array([[1.0, 0.0], [1.0, 0.0], [0.0, 1.0], [2.0, 0.0]])
    with pytest.warns(RuntimeWarning) as rec:
        _, gamma = anchorguide(OBJV, R, 1)
    assert [str(w.message) for w in rec] == [WARN]
    assert np.all(np.isfinite(gamma))
    assert gamma.tolist() == [math.pi / 2] * 4


def test_self_cosine_above_one_counts_as_one(monkeypatch):
    monkeypatch.setattr(mod, "cos_simularity_self_and_modify_the_eye_elements",
                        lambda A, P: np.array([[0.0, 1.0000000000000002], [1.0000000000000002, 0.0]]))
    with pytest.warns(RuntimeWarning):
        _, gamma = anchorguide(OBJV, REF, 1)
    assert gamma.tolist() == [math.pi / 2, math.pi / 2]


def test_individual_on_its_reference_direction_keeps_its_distance(monkeypatch):
    # both individuals feasible and in the group of reference 0; the first lies
    # on the reference direction (1 - cos rounded just below 0)
    def fake(A, B, P):
        return np.array([[-2e-16, 1.0], [0.5, 1.0]]), np.array([2.0, 0.9])

    monkeypatch.setattr(mod, "cos_pairmetric", fake)
    flags, _ = anchorguide(np.array([[1.0, 1.0], [2.0, 2.0]]), REF, 1, None, np.array([math.pi / 2] * 2))
    # distances 2.0 and (acos(0.5) * 2/pi + 1) * 0.9 = 1.5: the second wins
    assert flags.tolist() == [False, True]


def test_maxormins_forms():
    neg = OBJV * [1, -1]
    np.testing.assert_array_equal(anchorguide(neg, REF, 1, maxormins=np.array([1, -1]))[0],
                                  anchorguide(OBJV, REF, 1)[0])
    np.testing.assert_array_equal(anchorguide(OBJV, REF, 1, maxormins=np.array([0.5, -1.0]))[0],
                                  anchorguide(OBJV * [0, -1], REF, 1)[0])


def test_given_gamma_is_returned_as_is_and_parallel_changes_nothing():
    g = np.array([0.3, 0.9])
    flags, back = anchorguide(OBJV, REF, 1, None, g, None, True)
    assert back is g
    for P in (None, False, True):
        np.testing.assert_array_equal(anchorguide(OBJV, REF, 1, None, None, None, P)[0], anchorguide(OBJV, REF, 1)[0])


def test_unaligned_gamma_and_cosine_results_give_the_same_choice(monkeypatch):
    g = np.array([0.3, 0.9])
    want = anchorguide(OBJV, REF, 1, None, g)[0], anchorguide(OBJV, REF, 1)
    flags, back = anchorguide(OBJV, REF, 1, None, unaligned(g))
    np.testing.assert_array_equal(flags, want[0])
    pair, self_cos = mod.cos_pairmetric, cos_self
    monkeypatch.setattr(mod, "cos_pairmetric", lambda A, B, P: tuple(unaligned(x) for x in pair(A, B, P)))
    monkeypatch.setattr(mod, "cos_simularity_self_and_modify_the_eye_elements", lambda R, P: unaligned(self_cos(R, P)))
    flags, gamma = anchorguide(OBJV, REF, 1)
    np.testing.assert_array_equal(flags, want[1][0])
    np.testing.assert_array_equal(gamma, want[1][1])


@pytest.mark.parametrize("view", [lambda R: R, lambda R: R[:], unaligned])
def test_a_self_cosine_function_returning_an_array_it_keeps_has_it_unchanged(monkeypatch, view):
    # the self-cosines written into (the entries at 1 set to 0) are the call's
    # own: a replacement handing back the caller's reference points, or an
    # array it keeps, finds them as they were, and the choice is the one of
    # a fresh array of those values
    R = np.array([[1.0, 0.0], [1.0, 0.0]])
    kept = view(R)
    before = kept.copy()
    monkeypatch.setattr(mod, "cos_simularity_self_and_modify_the_eye_elements", lambda A, P: before.copy())
    with pytest.warns(RuntimeWarning):
        want = anchorguide(OBJV, R, 0.5)
    monkeypatch.setattr(mod, "cos_simularity_self_and_modify_the_eye_elements", lambda A, P: kept)
    with pytest.warns(RuntimeWarning):
        got = anchorguide(OBJV, R, 0.5)
    np.testing.assert_array_equal(kept, before)
    np.testing.assert_array_equal(R, [[1.0, 0.0], [1.0, 0.0]])
    np.testing.assert_array_equal(got[0], want[0])
    np.testing.assert_array_equal(got[1], want[1])


def test_rebound_cosine_function_is_called(monkeypatch):
    seen = []
    real = mod.cos_pairmetric

    def spy(A, B, P):
        seen.append(P)
        return real(A, B, P)

    monkeypatch.setattr(mod, "cos_pairmetric", spy)
    anchorguide(OBJV, REF, 1, Parallel=True)
    assert seen == [True]


@pytest.mark.parametrize("result,exc", [
    ((np.zeros((4, 2)),), ValueError),
    ((np.zeros((4, 2)), np.zeros(4), 1), ValueError),
    ((np.zeros((4, 3)), np.zeros(4)), ValueError),
    ((np.zeros((3, 2)), np.zeros(4)), ValueError),
    ((np.zeros((4, 2), np.float32), np.zeros(4)), ValueError),
    ((np.zeros((4, 2)), [0.0] * 4), TypeError),
    ((np.zeros((4, 2)), np.zeros(3)), ValueError),
    ((np.zeros((4, 2)), np.zeros(4, np.float32)), ValueError),
    ((np.zeros((4, 2)), np.zeros(8)[::2]), ValueError),
])
def test_malformed_cosine_results_refused(monkeypatch, result, exc):
    monkeypatch.setattr(mod, "cos_pairmetric", lambda A, B, P: result)
    with pytest.raises(exc):
        anchorguide(OBJV, REF, 1)


def test_missing_cosine_function_is_a_name_error(monkeypatch):
    monkeypatch.delattr(mod, "cos_pairmetric")
    with pytest.raises(NameError):
        anchorguide(OBJV, REF, 1)


# ------------------------------------------------------------- messages --

@pytest.mark.parametrize("kw,msg", [
    (dict(Parallel=1), PAR), (dict(Parallel=np.bool_(True)), PAR), (dict(Parallel=1, maxormins=[1]), PAR),
    (dict(maxormins=[1, 1]), MM), (dict(maxormins=np.ones((2, 1))), MM), (dict(maxormins=np.ones(3)), MM),
    (dict(maxormins=np.array([np.inf, 1.0])), MM),
    (dict(CV=np.zeros((3, 1))), CVMSG),
])
def test_messages(kw, msg):
    with pytest.raises(RuntimeError) as e:
        anchorguide(OBJV, REF, 1, **kw)
    assert str(e.value) == msg


@pytest.mark.parametrize("cv,exc", [
    (np.array([[-1], [0], [2], [3]]), ValueError),            # integer CV
    (np.array([[-1.0], [0], [2], [3]], np.float32), ValueError),
    (np.array([-1.0, 0, 2, 3]), ValueError),                  # one-dimensional
    (np.array([[-1.0], [0]]), RuntimeError),                  # too few rows
    ([[-1.0], [0.0], [0.0], [0.0]], TypeError),
])
def test_cv_refused_before_it_is_changed(cv, exc):
    keep = np.array(cv, copy=True)
    with pytest.raises(exc):
        anchorguide(OBJV, REF, 1, cv)
    np.testing.assert_array_equal(cv, keep)


@pytest.mark.parametrize("args,exc", [
    ((np.zeros((0, 2)), REF, 1), ValueError),
    ((OBJV, np.zeros((0, 2)), 1), ValueError),
    ((OBJV, REF, 1, None, np.array([1.0])), ValueError),       # Gamma shorter than K
    ((OBJV, REF, 1, None, [1.0, 1.0]), TypeError),
    ((OBJV, REF, 1, None, np.ones((2, 1))), ValueError),
    ((OBJV, REF, 1, None, np.ones(2, np.float32)), ValueError),
    ((OBJV, np.asfortranarray(np.ones((3, 2))), 1), ValueError),
    ((OBJV, REF[:, :1], 1), ValueError),
    ((OBJV, REF, "x"), ValueError),
    ((OBJV[None], REF, 1), ValueError),
    ((OBJV[0], REF, 1, None, None, np.array([1, 1])), IndexError),
    ((OBJV[:, None, :], REF, 1, None, None, np.array([1])), ValueError),
    (([[1.0, 2.0]], REF, 1), AttributeError),
])
def test_bad_input(args, exc):
    with pytest.raises(exc):
        anchorguide(*args)


def test_p_theta_acts_as_its_single_precision_value():
    O = np.random.default_rng(3).random((40, 3))
    R = np.random.default_rng(4).random((6, 3))
    np.testing.assert_array_equal(anchorguide(O, R, 0.1)[0], anchorguide(O, R, float(np.float32(0.1)))[0])
    assert anchorguide(O, R, 1e300)[0].sum() >= 1


# ------------------------------------------------------ cosine functions --

def test_cos_pairmetric_values_and_edges():
    C, n = cos_pairmetric(np.array([[3, 4]]), np.array([[1, 0], [0, 2], [-3, -4]]), False)
    np.testing.assert_allclose(C, [[0.4, 0.2, 2.0]], atol=1e-15)
    assert n.tolist() == [5.0]
    C, n = cos_pairmetric(np.array([[0.0, 0.0], [1.0, 1.0]]), np.array([[1.0, 0.0], [0.0, 0.0]]), 1)
    assert np.isnan(C[0]).all() and np.isnan(C[:, 1]).all() and n[0] == 0.0
    C, n = cos_pairmetric(np.zeros((2, 0)), np.zeros((3, 0)), 0)
    assert n.tolist() == [0.0, 0.0] and C.tolist() == [[1.0] * 3] * 2
    assert cos_pairmetric(np.zeros((0, 2)), REF, 0)[0].shape == (0, 2)


def test_cosine_rows_wider_than_a_block():
    # A row's squares (and then its divisions, four steps each) are added in
    # pieces, the sum and then the norm carried between them.
    rng = np.random.default_rng(6)
    A, B = rng.normal(size=(2, EVERY // 4 + 3)), rng.normal(size=(3, EVERY // 4 + 3))
    (Au, An), (Bu, _) = unit(A), unit(B)
    C, n = cos_pairmetric(A, B, False)
    assert np.array_equal(n, An) and np.array_equal(C, 1.0 - Au @ Bu.T)


def test_cos_self_values_and_edges():
    C = cos_self(np.array([[1, 0], [1, 1], [0, 2]]), False)
    assert np.all(np.diag(C) == 0.0) and C[0, 2] == 0.0
    np.testing.assert_allclose([C[0, 1], C[1, 2]], [1 / math.sqrt(2)] * 2)
    Z = cos_self(np.array([[0.0, 0.0], [1.0, 0.0]]), 0)
    assert Z[0, 0] == 0.0 and np.isnan(Z[0, 1]) and np.isnan(Z[1, 0])
    assert cos_self(np.array([[0.0, 0.0]]), 0).tolist() == [[0.0]]
    np.testing.assert_array_equal(cos_self(np.zeros((2, 0)), 0), np.zeros((2, 2)))


def test_cosine_layouts_and_parallel_values_agree():
    rng = np.random.default_rng(1)
    A, B = rng.random((5, 3)), rng.random((4, 3))
    keep = A.copy()
    want = cos_pairmetric(A, B, False)
    for P in (True, 0, 1, 2, -1, 0.5):
        got = cos_pairmetric(np.asfortranarray(A), B.T.copy().T, P)
        np.testing.assert_array_equal(got[0], want[0])
        np.testing.assert_array_equal(got[1], want[1])
        np.testing.assert_array_equal(cos_self(np.asfortranarray(A), P), cos_self(A, False))
    np.testing.assert_array_equal(A, keep)


@pytest.mark.parametrize("fn,args,exc", [
    (cos_pairmetric, (np.ones((2, 2)), np.ones((2, 2)), None), TypeError),
    (cos_pairmetric, ([[1.0]], np.ones((1, 1)), 0), AttributeError),
    (cos_pairmetric, (np.ones(2), np.ones((1, 2)), 0), IndexError),
    (cos_pairmetric, (np.ones((2, 2, 2)), np.ones((1, 2)), 0), ValueError),
    (cos_pairmetric, (np.ones((2, 2)), np.ones((1, 3)), 0), ValueError),
    (cos_self, (np.ones((2, 2)), None), TypeError),
    (cos_self, (np.ones(2), 0), IndexError),
])
def test_cosine_errors(fn, args, exc):
    with pytest.raises(exc):
        fn(*args)


def test_many_constraints_are_summed_rows_at_a_time_with_numpys_bits():
    # A plain CV of 2^22 entries or more is clamped and summed some rows at a
    # time between polls; a subclass of ndarray takes numpy's steps at once.
    rng = np.random.default_rng(11)
    F, R = rng.random((600, 3)), rng.random((9, 3))
    CV = rng.random((600, 7000)) - 0.5
    CV[rng.random(CV.shape) < 0.01] = np.nan
    CV[rng.random(CV.shape) < 0.01] = -0.0
    CV[:, ::3] *= 1e-13  # sums near the feasibility bound
    CV[::2] = np.abs(CV[::2]) * 1e-15
    at_once = CV.copy().view(type("Sub", (np.ndarray,), {}))
    got, expected = anchorguide(F, R, 2.0, CV), anchorguide(F, R, 2.0, at_once)
    assert got[0].tobytes() == expected[0].tobytes() and got[1].tobytes() == expected[1].tobytes()
    assert CV.tobytes() == np.asarray(at_once).tobytes() and not (CV < 0).any()
