"""Rank-based fitness and linear scaling written out with numpy, step by step
as the operators define them (argsort of argsort, unique, numpy.roots), with
the feasibility penalty vectorised: the reference the compiled modules are
checked against, and the numpy baseline of the benchmark."""
import warnings

import numpy as np


def col(*v, dtype=float):
    """An objective column."""
    return np.array(v, dtype=dtype).reshape(-1, 1)


def penalise(w, CV):
    """Infeasible rows (sum v of positive CV entries > 0) become the column
    maxima of the unchanged w plus v; a NaN counts only in row 0."""
    w = np.array(w, dtype=float)
    if w.shape[0] == 0 or CV.shape[1] == 0:
        return w
    v = np.where(CV > 0, CV, 0.0).sum(axis=1)
    rest = np.full(w.shape[1], -np.inf)
    if w.shape[0] > 1:
        with warnings.catch_warnings():
            warnings.simplefilter("ignore", RuntimeWarning)  # an all-NaN column
            rest = np.nanmax(w[1:], axis=0)
    top = np.where(np.isnan(w[0]), np.nan, np.fmax(w[0], rest))
    bad = v > 0
    w[bad] = top + v[bad, None]
    return w


def rank_fun(N, RM=0, SP=2, root=None):
    """Fitness by sorted position, worst first (non-linear: with the given
    root, else with numpy.roots)."""
    if RM == 0:
        return (2 - SP) + (2 * (SP - 1) * np.arange(N)) / (N - 1)
    # The positive real root, which has the largest modulus (numpy lists the
    # roots in no particular order).
    r = root if root is not None else np.abs(np.roots(np.hstack([[SP - N], SP * np.ones(N - 1)]))).max()
    RFun = r ** np.arange(N)
    return RFun / np.sum(RFun) * N


def ranking(ObjV, CV=None, maxormins=None, RM=0, SP=2, Mask=None, root=None):
    w = ObjV.copy().astype(float)
    if maxormins is not None:
        w = maxormins * w
    RFun = Mask if Mask is not None else rank_fun(w.shape[0], RM, SP, root)
    if CV is not None:
        w = penalise(w, CV)
    w = -w
    order = np.argsort(w[:, 0], kind="mergesort")
    pos = np.argsort(order, kind="mergesort")
    _, first, inverse = np.unique(w[order, 0], return_index=True, return_inverse=True)
    return RFun[first][inverse.reshape(-1)][pos].reshape(-1, 1)


def scaling(ObjV, CV=None, maxormins=None, Smul=2.0):
    w = ObjV.astype(float)
    if maxormins is not None:
        w = w * float(maxormins[0])
    if CV is not None:
        w = penalise(w, CV)
    if np.all(w == w[0]):
        return np.ones((w.shape[0], 1))
    v = w[:, 0]
    vmax = v[0] if np.isnan(v[0]) else np.nanmax(v)
    F = vmax - v
    avg = F.sum() / F.shape[0]
    Fmax, Fmin = F.max(), F.min()
    with np.errstate(all="ignore"):
        if Fmin >= (Smul * avg - Fmax) / (Smul - 1):
            a = avg * (Smul - 1) / (Fmax - avg)
            b = avg * (Fmax - Smul * avg) / (Fmax - avg)
        else:
            a = avg / (avg - Fmin)
            b = -(Fmin * a)
        return (F * a + b).reshape(-1, 1)
