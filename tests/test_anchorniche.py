"""anchorniche and cos_simularity: reference-point niche selection.

The selection is checked against a direct numpy model of the whole procedure
(ideal point, extreme points, intercepts, association, distances and the
niche choice scanned the slow way) on random populations, and against the
worked example.
"""
import math

import numpy as np
import pytest
from hypothesis import given, settings
from hypothesis import strategies as st

from models import unaligned, with_shape

import morvex.core.anchorniche as mod
from morvex.core.anchorniche import anchorniche, cos_simularity

PAR = "error in anchorniche: Parallel must be None, True or False. (传入参数Parallel必须是None,True或者False。)"
MM = "error in anchorniche: maxormins and ObjV disagree. (输入参数maxormins和ObjV不匹配，详见help()帮助文档。)"
CAND = ("error in anchorniche: The number of individuals which are in and below the critical level is less than the "
        "required number. (处于临界层及其前面各层的个体总数不能小于所需要选择的个体数目。)")

OBJV = np.array([[1, 3], [0, 4], [0.2, 3.8], [4, 0], [5, 5], [3, 2], [1.8, 2.2]])
LEVELS = np.array([2, 1, 2, 1, 3, 2, 2.0])
REF = np.array([[0, 1], [0.5, 0.5], [1, 0]])
EXPECTED = [True, True, False, True, False, False, True]


# ------------------------------------------------------------------ model --

def niche_choice(K, N1, N2, NR, assoc, dist):
    choose = [0] * N2
    count = [0] * NR
    for i in range(N1):
        count[assoc[i]] += 1
    excluded = [False] * NR
    chosen = 0
    while chosen < max(K, 0):
        avail = [r for r in range(NR) if not excluded[r]]
        c = min(count[r] for r in avail)
        r = next(r for r in avail if count[r] == c)
        members = [k for k in range(N2) if assoc[N1 + k] == r and not choose[k]]
        if not members:
            excluded[r] = True
            continue
        pick = members[0]
        if count[r] == 0 and len(members) >= 2:
            for k in members[1:]:
                if dist[N1 + k] < dist[N1 + pick]:
                    pick = k
        choose[pick] = 1
        count[r] += 1
        chosen += 1
    return choose


def rowsum_sq(x):
    s = np.zeros(x.shape[0])
    for j in range(x.shape[1]):
        s = s + x[:, j] * x[:, j]
    return s


def model(ObjV, levels, cri, need, R):
    with np.errstate(invalid="ignore", divide="ignore"):
        return _model(ObjV, levels, cri, need, R)


def _model(ObjV, levels, cri, need, R):
    ObjV = np.asarray(ObjV, float)
    N = ObjV.shape[0]
    if N <= need:
        return np.arange(N, dtype=np.int32)
    choose = levels < cri
    crit = np.flatnonzero(levels == cri)
    cand_mask = choose | (levels == cri)
    cand = ObjV[cand_mask].copy()
    NC, M = cand.shape
    cand -= cand.min(axis=0)
    s = np.empty_like(cand)
    for j in range(M):
        others = [k for k in range(M) if k != j]
        s[:, j] = np.maximum(cand[:, j], (cand[:, others] / 1e-6).max(axis=1)) if others else cand[:, j]
    idx = s.argmin(axis=0)
    ext = cand[idx]
    if np.linalg.det(ext) == 0:
        h = cand.max(axis=0)
        h = np.where(h <= 1e-6, h + 1e-6, h)
        inv = 1 / h
    else:
        inv = np.linalg.solve(ext, np.ones((M, 1))).reshape(M)
    cand *= inv
    cu = cand / np.sqrt(rowsum_sq(cand))[:, None]
    ru = R / np.sqrt(rowsum_sq(R))[:, None]
    omc = 1 - (cu @ ru.T) ** 2
    assoc = omc.argmin(axis=1)
    dist = np.sqrt(rowsum_sq(cand) * np.maximum(omc[np.arange(NC), assoc], 0))
    early = choose[cand_mask]
    order = np.concatenate([np.flatnonzero(early), np.flatnonzero(~early)])
    N1 = int(choose.sum())
    picks = niche_choice(need - N1, N1, len(crit), R.shape[0], assoc[order].tolist(), dist[order].tolist())
    out = choose.copy()
    out[crit[np.array(picks, dtype=bool)]] = True
    return out


def nd_levels(F):
    """Non-dominated levels (1-based) by peeling."""
    n = len(F)
    lv = np.zeros(n)
    left = set(range(n))
    k = 1
    while left:
        front = [i for i in left
                 if not any(np.all(F[j] <= F[i]) and np.any(F[j] < F[i]) for j in left if j != i)]
        for i in front:
            lv[i] = k
        left -= set(front)
        k += 1
    return lv


def critical(lv, need):
    for c in range(1, int(lv.max()) + 1):
        if (lv <= c).sum() >= need:
            return c
    return int(lv.max())


# -------------------------------------------------------------- selection --

def test_worked_example():
    np.testing.assert_array_equal(anchorniche(OBJV, LEVELS, 2, 4, REF), EXPECTED)
    np.testing.assert_array_equal(model(OBJV, LEVELS, 2, 4, REF), EXPECTED)


def test_maximisation_and_layouts_give_the_same_choice():
    np.testing.assert_array_equal(anchorniche(-OBJV, LEVELS, 2, 4, REF, np.array([-1, -1])), EXPECTED)
    np.testing.assert_array_equal(anchorniche(-OBJV, LEVELS, 2, 4, REF, np.array([-1.7, -1.2])), EXPECTED)
    F = np.asfortranarray(OBJV.astype(np.float32))
    np.testing.assert_array_equal(anchorniche(F, LEVELS.astype(int), 2.7, 4, np.asfortranarray(REF), None, True),
                                  EXPECTED)


@settings(max_examples=40, deadline=None)
@given(st.integers(0, 2**32 - 1), st.integers(2, 5), st.integers(6, 30))
def test_matches_the_model_and_selects_need_num(seed, M, N):
    rng = np.random.default_rng(seed)
    F = np.round(rng.random((N, M)) * 4, 1)
    lv = nd_levels(F)
    need = int(rng.integers(1, N))
    cri = critical(lv, need)
    R = rng.random((int(rng.integers(1, 8)), M))
    got = anchorniche(F, lv, cri, need, R)
    np.testing.assert_array_equal(got, model(F, lv, cri, need, R))
    if (lv < cri).sum() <= need:
        assert got.sum() == need
    assert np.all(got[lv < cri])


@pytest.mark.parametrize("M", [12, 40, 150])
@pytest.mark.parametrize("seed", [1, 2])
def test_many_objectives_match_the_model(M, seed):
    # More objectives than candidates: each candidate is the extreme point of
    # several axes, and ties between equal entries keep the first row.
    rng = np.random.default_rng(seed)
    F = np.round(rng.random((9, M)) * 3, 1)
    F[4] = F[2]
    lv = np.array([1, 1, 2, 1, 2, 2, 3, 2, 2.0])
    R = rng.random((5, M))
    np.testing.assert_array_equal(anchorniche(F, lv, 2, 6, R), model(F, lv, 2, 6, R))


@pytest.mark.parametrize("seed", [1, 2])
def test_three_hundred_objectives_match_the_model(seed):
    # 300 objectives: the determinant and the solve of the 300 x 300 extreme
    # points are numpy's own calls, their bits the model's
    rng = np.random.default_rng(seed)
    N, M = 700, 300
    F = rng.random((N, M))
    lv = np.where(rng.random(N) < 0.4, 1.0, 2.0)
    need = int((lv < 2).sum()) + 30
    R = rng.random((40, M))
    np.testing.assert_array_equal(anchorniche(F, lv, 2, need, R), model(F, lv, 2, need, R))


def test_niche_choice_cases():
    assert niche_choice(2, 0, 3, 2, [1, 1, 0], [0.5, 0.2, 0.9]) == [0, 1, 1]
    assert niche_choice(1, 1, 2, 2, [0, 0, 0], [0.0, 0.9, 0.1]) == [1, 0]


def _with_cosines(monkeypatch, cos):
    calls = []

    def fake(A, B, P):
        calls.append((A.shape, B.shape, P))
        return np.array(cos, dtype=float)

    monkeypatch.setattr(mod, "cos_simularity", fake)
    return calls


def test_core_calls_the_module_attribute_and_the_niche_rules(monkeypatch):
    # three critical candidates, no earlier level; K = 2, NR = 2
    F = np.array([[1.0, 0.0], [0.0, 1.0], [0.5, 0.5], [2.0, 2.0]])
    lv = np.array([1, 1, 1, 2.0])
    # rows 0, 1 -> reference 1, row 2 -> reference 0
    calls = _with_cosines(monkeypatch, [[0.1, 0.9], [0.2, 0.95], [0.99, 0.0]])
    out = anchorniche(F, lv, 1, 2, np.array([[1.0, 1.0], [0.0, 1.0]]))
    assert calls == [((3, 2), (2, 2), False)]
    # reference 0 takes row 2; reference 1 takes the nearer of rows 0 and 1
    d0 = math.sqrt(1.0 * (1 - 0.9**2))
    d1 = math.sqrt(1.0 * (1 - 0.95**2))
    assert out.tolist() == [d0 < d1, d1 <= d0, True, False]


def test_a_candidate_on_its_reference_line_has_distance_zero(monkeypatch):
    F = np.array([[1.0, 0.0], [0.0, 1.0], [3.0, 3.0]])
    lv = np.array([1, 1, 2.0])
    # row 1's cosine came out just above 1: 1 - cos^2 < 0 is taken as 0
    _with_cosines(monkeypatch, [[0.5], [1.0000000000000002]])
    assert anchorniche(F, lv, 1, 1, np.array([[0.0, 1.0]])).tolist() == [False, True, False]


def test_an_unaligned_cosine_result_gives_the_same_choice(monkeypatch):
    real = mod.cos_simularity
    monkeypatch.setattr(mod, "cos_simularity", lambda A, B, P: unaligned(real(A, B, P)))
    np.testing.assert_array_equal(anchorniche(OBJV, LEVELS, 2, 4, REF), EXPECTED)


def _readonly():
    a = np.zeros((2, 1))
    a.flags.writeable = False
    return a


@pytest.mark.parametrize("bad", [np.zeros((3, 1)), np.zeros((2, 2)), np.zeros((2, 1), dtype=np.float32),
                                 np.zeros(2), _readonly(), np.zeros((2, 2))[:, :1], [[0.0], [0.0]], None])
def test_malformed_cosine_results_refused(monkeypatch, bad):
    F = np.array([[1.0, 0.0], [0.0, 1.0], [3.0, 3.0]])
    monkeypatch.setattr(mod, "cos_simularity", lambda A, B, P: bad)
    with pytest.raises(ValueError):
        anchorniche(F, np.array([1, 1, 2.0]), 1, 1, np.array([[0.0, 1.0]]))


# -------------------------------------------------------- early return --

def test_early_return_draws_nothing_and_reads_nothing_else():
    state = np.random.get_state()[1].copy()
    out = anchorniche(OBJV, "not read", "x", 7, "not read")
    assert out.dtype == np.int32 and out.tolist() == list(range(7))
    assert np.array_equal(np.random.get_state()[1], state)
    with pytest.raises(RuntimeError) as e:
        anchorniche(OBJV, LEVELS, 2, 9, REF, [1, 1])
    assert str(e.value) == MM


def test_one_draw_when_the_core_runs():
    np.random.seed(3)
    anchorniche(OBJV, LEVELS, 2, 4, REF)
    after = np.random.get_state()[1].copy()
    np.random.seed(3)
    np.random.randint(2, 2147483647)
    assert np.array_equal(np.random.get_state()[1], after)


# ------------------------------------------------------------- messages --

@pytest.mark.parametrize("kw,msg", [
    (dict(Parallel=1), PAR), (dict(Parallel=0), PAR), (dict(Parallel=np.bool_(True)), PAR),
    (dict(Parallel=1, maxormins=[1]), PAR),
    (dict(maxormins=[1, 1]), MM), (dict(maxormins=np.ones((1, 2))), MM), (dict(maxormins=np.ones(3)), MM),
    (dict(maxormins=np.array([1.0, np.nan])), MM), (dict(maxormins=np.array([1.0, 3e9])), MM),
])
def test_messages_in_order(kw, msg):
    with pytest.raises(RuntimeError) as e:
        anchorniche(OBJV, LEVELS, 2, 4, REF, **kw)
    assert str(e.value) == msg


def test_candidate_count_message_after_the_draw():
    np.random.seed(1)
    with pytest.raises(RuntimeError) as e:
        anchorniche(OBJV, LEVELS, 1, 4, REF)
    assert str(e.value) == CAND
    after = np.random.get_state()[1].copy()
    np.random.seed(1)
    np.random.randint(2, 2147483647)
    assert np.array_equal(np.random.get_state()[1], after)


@pytest.mark.parametrize("args,exc", [
    ((OBJV, LEVELS, 2, 4, np.zeros((0, 2))), ValueError),          # no reference points
    ((OBJV, LEVELS, 2, 4, None), TypeError),
    ((OBJV, LEVELS, 2, 4, [[0.0, 1.0]]), TypeError),
    ((OBJV, LEVELS, 2, 4, REF.astype(np.float32)), ValueError),
    ((OBJV, LEVELS, 2, 4, REF[None]), ValueError),
    ((OBJV, LEVELS[None], 2, 4, REF), ValueError),                 # levels not 1-D
    ((OBJV, LEVELS[:5], 2, 4, REF), IndexError),
    ((OBJV[:, None, :], LEVELS, 2, 4, REF, np.array([1])), ValueError),
    ((OBJV[0], LEVELS, 2, 0, REF, np.array([1, 1])), IndexError),
    ((OBJV[None], LEVELS, 2, 4, REF), ValueError),
    ((OBJV, LEVELS, 0, 0, REF), IndexError),                       # no candidates at all
    ((OBJV, LEVELS, 2, 4, REF[:, :1]), ValueError),                # column count differs
    ((OBJV, LEVELS, "a", 4, REF), TypeError),
    ((OBJV, LEVELS, 2**40, 4, REF), OverflowError),
    ((OBJV.tolist(), LEVELS, 2, 4, REF), AttributeError),
])
def test_bad_input_gives_python_exceptions(args, exc):
    with pytest.raises(exc):
        anchorniche(*args)


@pytest.mark.parametrize("levels", [LEVELS.astype(object), LEVELS.astype(np.int8), LEVELS.astype(">f4"),
                                    np.ma.masked_array(LEVELS)])
def test_levels_of_any_element_type_give_the_same_choice(levels):
    np.testing.assert_array_equal(anchorniche(OBJV, levels, 2, 4, REF), EXPECTED)


class Both:
    """A level below criLevel and equal to it at once."""

    def __lt__(self, other):
        return True

    def __eq__(self, other):
        return True

    __hash__ = object.__hash__


class ShortBelow(np.ndarray):
    """levels whose `<` answers for one row fewer than it holds."""

    def __lt__(self, other):
        return np.asarray(self)[:-1] < other


# Whether the seed was drawn tells the step: the type and the dimensions of
# levels are checked with refPoint's, the rest once the core has drawn.
@pytest.mark.parametrize("levels,exc,drawn", [
    (2, TypeError, False),
    (LEVELS.tolist(), TypeError, False),
    (with_shape(LEVELS.tolist(), (7,)), TypeError, False),
    (np.array([Both()] + LEVELS[1:].tolist(), dtype=object), ValueError, True),
    (LEVELS.view(ShortBelow), ValueError, True),
    (LEVELS[:5], IndexError, True),
    (np.broadcast_to(2.0, (2**31 + 5,)), IndexError, True),
])
def test_levels_that_do_not_fit_are_refused_naming_levels(levels, exc, drawn):
    np.random.seed(3)
    with pytest.raises(exc, match="error in anchorniche: levels"):
        anchorniche(OBJV, levels, 2, 4, REF)
    after = np.random.get_state()[1].copy()
    np.random.seed(3)
    assert np.array_equal(np.random.get_state()[1], after) != drawn


def test_caller_arrays_unchanged():
    O, L, R, mm = OBJV.copy(), LEVELS.copy(), REF.copy(), np.array([1, 1])
    anchorniche(O, L, 2, 4, R, mm)
    anchorniche(O, L, 2, 4, R)
    np.testing.assert_array_equal(O, OBJV)
    np.testing.assert_array_equal(L, LEVELS)
    np.testing.assert_array_equal(R, REF)
    assert mm.tolist() == [1, 1]


# --------------------------------------------------------- cos_simularity --

def test_cos_simularity_values_and_edges():
    got = cos_simularity(np.array([[3, 4]]), np.array([[1, 0], [0, 2], [-3, -4]]), False)
    np.testing.assert_allclose(got, [[0.6, 0.8, -1.0]], rtol=1e-15)
    z = cos_simularity(np.array([[0.0, 0.0], [1.0, 0.0]]), np.array([[1.0, 1.0], [0.0, 0.0]]), True)
    assert np.isnan(z[0]).all() and np.isnan(z[:, 1]).all() and z[1, 0] == pytest.approx(math.sqrt(0.5))
    assert cos_simularity(np.zeros((0, 2)), np.ones((3, 2)), 0).shape == (0, 3)
    assert cos_simularity(np.ones((2, 2)), np.zeros((0, 2)), 0).shape == (2, 0)
    np.testing.assert_array_equal(cos_simularity(np.zeros((2, 0)), np.zeros((3, 0)), 0), np.zeros((2, 3)))


def test_cos_simularity_layouts_and_parallel_values_agree():
    rng = np.random.default_rng(0)
    A, B = rng.random((6, 4)), rng.random((5, 4))
    want = cos_simularity(A, B, False)
    keep = A.copy()
    for P in (True, 0, 1, 0.5, 2, -1):
        np.testing.assert_array_equal(cos_simularity(np.asfortranarray(A), B[::-1][::-1], P), want)
    np.testing.assert_array_equal(cos_simularity(A.T.copy().T, B, False), want)
    np.testing.assert_array_equal(A, keep)


@pytest.mark.parametrize("args,exc", [
    ((np.ones((2, 2)), np.ones((2, 2)), None), TypeError),
    (([[1.0]], np.ones((1, 1)), 0), AttributeError),
    ((np.ones(3), np.ones((2, 3)), 0), IndexError),
    ((np.ones((2, 2, 2)), np.ones((2, 2)), 0), ValueError),
    ((np.ones((2, 2)), np.ones((2, 3)), 0), ValueError),
    ((np.ones((2, 2)), np.ones((2, 2)), 2**40), OverflowError),
    # refused at the cost of reading the shape, before a copy of gigabytes
    ((np.broadcast_to(np.float32(1), (2**31 + 5, 2)), np.ones((2, 2)), 0), OverflowError),
    ((np.ones((2, 2)), np.broadcast_to(np.float32(1), (2**31 - 1,)), 0), IndexError),
])
def test_cos_simularity_errors(args, exc):
    with pytest.raises(exc):
        cos_simularity(*args)



def test_many_rows_match_the_model():
    # A million rows: the levels split and the candidates' copy are numpy's
    # passes over them, one call each.
    rng = np.random.default_rng(4)
    N = 2**20 + 5
    F = np.round(rng.random((N, 2)) * 4, 2)
    lv = np.where(rng.random(N) < 0.5, 1.0, 3.0)
    lv[rng.choice(N, 150, replace=False)] = 2.0
    need = int((lv < 2).sum()) + 40
    R = rng.random((6, 2))
    np.testing.assert_array_equal(anchorniche(F, lv, 2, need, R), model(F, lv, 2, need, R))
