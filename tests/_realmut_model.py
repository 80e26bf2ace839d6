"""Python models of the real-and-integer repair and of the real-valued
mutations, drawing from the C library's srand()/rand() through ctypes so that
results compare value for value."""
import math
from decimal import ROUND_HALF_UP, Decimal

import numpy as np
import pytest
from hypothesis import strategies as st

from models import libc, seeded, uniform

WIDEN = 0.499999


def c_round(v):
    """C's round(): halves away from zero, sign kept (computed exactly)."""
    if not math.isfinite(v) or abs(v) >= 2.0**52:
        return v
    return math.copysign(float(Decimal(v).quantize(Decimal(1), rounding=ROUND_HALF_UP)), v)


def c_fmod(a, b):
    try:
        return math.fmod(a, b)
    except ValueError:  # fmod(inf, r) and fmod(a, 0) are NaN in C
        return math.nan


def columns(F):
    """The private column copies: widened bounds, int32 types and ranges."""
    F = np.asarray(F)
    lbs, ubs = F[0].astype(np.float64), F[1].astype(np.float64)
    vts = F[2].astype(np.int32)
    lbs[vts == 1] -= WIDEN
    ubs[vts == 1] += WIDEN
    return lbs.tolist(), ubs.tolist(), vts.tolist(), np.abs(ubs - lbs).tolist()


def fix_value(x, lb, ub, rng, fix):
    """One value repaired by rule `fix`; rule 4 draws from rand()."""
    if fix == 1:
        return lb if x < lb else (ub if x > ub else x)
    if fix == 2:
        return lb + c_fmod(x - ub, rng) if x > ub else (ub - c_fmod(lb - x, rng) if x < lb else x)
    if fix == 3:
        return ub - c_fmod(x - ub, rng) if x > ub else (lb + c_fmod(lb - x, rng) if x < lb else x)
    if x > ub or x < lb:
        return lb + rng * uniform()
    return x


def finish(v, vt):
    return c_round(v) if vt == 1 else v


def ri_result(out, vts):
    """float64 unless every type is nonzero, then int32."""
    if all(v != 0 for v in vts):
        return out.astype(np.int32)
    return out


@st.composite
def repair_cases(draw):
    """(X, F, factor, FixType, seed): finite genes, whole bounds, lb <= ub,
    continuous and discrete columns."""
    lind = draw(st.integers(1, 4))
    nind = draw(st.integers(1, 5))
    lbs = draw(st.lists(st.integers(-50, 50), min_size=lind, max_size=lind))
    widths = draw(st.lists(st.integers(0, 30), min_size=lind, max_size=lind))
    types = draw(st.lists(st.sampled_from([0.0, 1.0]), min_size=lind, max_size=lind))
    F = np.array([lbs, [a + w for a, w in zip(lbs, widths)], types], dtype=np.float64)
    X = np.array(draw(st.lists(st.floats(-1e6, 1e6), min_size=nind * lind, max_size=nind * lind))).reshape(nind, lind)
    return X, F, draw(st.floats(0.0, 3.0)), draw(st.integers(1, 4)), draw(st.integers(2, 2**31 - 2))


@pytest.fixture
def seeds(monkeypatch):
    """Replaces numpy.random.randint: records every seed draw and hands out
    the seeds appended to `given`, else SEED."""
    calls, given = [], []

    def randint(low, high):
        calls.append((low, high))
        return given.pop(0) if given else SEED

    monkeypatch.setattr(np.random, "randint", randint)
    return calls, given


SEED = 12345


# ---------------------------------------------------------------- pertdiff --

class Pool:
    """The donor pool of one unit, slot for slot."""

    def __init__(self, nind, own, exclude):
        self.nind = nind
        self.slots = [-1] * nind
        self.rest = nind
        if exclude:
            self.slots[own] = nind - 1
            self.rest = nind - 1
            if self.rest == 0:
                self.slots, self.rest = [-1] * nind, nind

    def draw(self):
        s = libc.rand() % self.rest
        v = s if self.slots[s] == -1 else self.slots[s]
        last = self.rest - 1
        self.slots[s] = last if self.slots[last] == -1 else self.slots[last]
        self.rest -= 1
        if self.rest == 0:
            self.slots, self.rest = [-1] * self.nind, self.nind
        return v


def pertdiff_model(X, F, entries, F1, F2, new_nind, fix, delta, parallel, mask=None):
    """entries: 3 or 5 of None (random), a 1-D index vector or a 2-D matrix;
    F1/F2 negative for random factors; mask a 2-D bool array or None."""
    X = np.asarray(X, dtype=np.float64)
    nind, lind = X.shape
    lbs, ubs, vts, rng = columns(F)
    two = len(entries) == 5
    if mask is None:
        units = [(i, range(lind)) for i in range(new_nind)]
        out = np.empty((new_nind, lind))
    else:
        pos = np.flatnonzero(np.asarray(mask).reshape(-1))
        units = [(int(p) // lind, [int(p) % lind]) for p in pos]
        out = np.empty(len(pos))
    flat = out.reshape(-1)
    w = 0
    for k in seeded(delta, parallel, len(units)):
        i, cols = units[k]
        pool = Pool(nind, i, new_nind == nind)
        rows = []
        for e in entries:
            if e is None:
                rows.append(X[pool.draw()])
            elif np.ndim(e) == 1:
                rows.append(X[int(e[i])])
            else:
                rows.append(np.asarray(e, dtype=np.float64)[i])
        f1 = uniform() if F1 < 0 else F1
        f2 = (uniform() if F2 < 0 else F2) if two else F2
        for j in cols:
            if rng[j] <= 1e-15:
                v = lbs[j]
            else:
                x = [float(r[j]) for r in rows]
                v = (x[1] - x[2]) * f1 + x[0]
                if two:
                    v = (x[3] - x[4]) * f2 + v
                v = fix_value(v, lbs[j], ubs[j], rng[j], fix)
            flat[w] = finish(v, vts[j])
            w += 1
    return ri_result(out, vts)


# -------------------------------------------------------------- pertnormal --

class Gauss:
    """Box-Muller pairs with the zero-U guard: sine value, then cosine value."""

    def __init__(self):
        self.phase = 0

    def __call__(self):
        if self.phase == 0:
            ru = libc.rand()
            u = ru * 2.0**-31 if ru else 2.0**-32
            v = uniform()
            self.radius, self.angle = math.sqrt(math.log(u) * -2.0), v * 6.28318531
            self.phase = 1
            return self.radius * math.sin(self.angle)
        self.phase = 0
        return self.radius * math.cos(self.angle)


def pertnormal_model(X, F, pm, sigma3, middle, fix, delta, parallel):
    """sigma3: a bool, a number or a vector; middle: the int the kernel takes."""
    X = np.asarray(X, dtype=np.float64)
    nind, lind = X.shape
    lbs, ubs, vts, rng = columns(F)
    pm = np.broadcast_to(np.asarray(pm, dtype=np.float64), (lind,))
    out = np.empty((nind, lind))
    gauss = Gauss()
    for i in seeded(delta, parallel, nind):
        if parallel:
            gauss = Gauss()
        for j in range(lind):
            x = float(X[i, j])
            if rng[j] <= 1e-15:
                out[i, j] = finish(lbs[j], vts[j])
                continue
            v = x
            if pm[j] > uniform():
                c = (lbs[j] + ubs[j]) * 0.5 if middle == 1 else x
                if isinstance(sigma3, bool):
                    s = (np.fmin(abs(ubs[j] - x), abs(x - lbs[j])) / 3 if sigma3 else (ubs[j] - lbs[j]) / 6)
                    v = c + s * gauss()
                else:
                    s3 = float(np.broadcast_to(sigma3, (lind,))[j])
                    s = (s3 + WIDEN) / 3 if vts[j] == 1 else s3 / 3
                    v = c + s * gauss() if s > 1e-15 else c
            out[i, j] = finish(fix_value(v, lbs[j], ubs[j], rng[j], fix), vts[j])
    return ri_result(out, vts)
