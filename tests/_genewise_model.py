"""Python models of the gene-wise mutations pertbreed, pertflat and pertpower,
drawing from the C library's srand()/rand() so that results compare value
for value."""
import math

import numpy as np
import pytest

from _realmut_model import SEED, columns, finish, fix_value, ri_result
from models import libc, seeded, uniform
from morvex.core import _polled


def per_gene(v, lind, dtype=np.float64):
    return np.broadcast_to(np.asarray(v, dtype=dtype), (lind,))


def pertbreed_model(X, F, pm, shrink, gradient, fix, delta, parallel):
    X = np.asarray(X, dtype=np.float64)
    nind, lind = X.shape
    lbs, ubs, vts, rng = columns(F)
    pm, shrink = per_gene(pm, lind), per_gene(shrink, lind)
    gradient = per_gene(gradient, lind, np.int64)
    span = [rng[j] * float(shrink[j]) for j in range(lind)]
    out = np.empty((nind, lind))
    for i in seeded(delta, parallel, nind):
        for j in range(lind):
            if span[j] <= 1e-15:
                out[i, j] = finish(lbs[j], vts[j])
                continue
            x = float(X[i, j])
            if pm[j] > uniform():
                G = int(gradient[j])
                chance = 1.0 / G if G else math.inf
                total = 0.0
                for k in range(G):
                    if chance > uniform():
                        total += 0.5 ** k
                d = max(0.5 ** (G - 1), total)
                if uniform() < 0.5:
                    d = -d
                x = x + span[j] * d
            out[i, j] = finish(fix_value(x, lbs[j], ubs[j], span[j], fix), vts[j])
    return ri_result(out, vts)


def pertflat_model(X, F, pm, alpha, middle, fix, delta, parallel):
    """alpha: a bool, a number (used at single precision) or a vector."""
    X = np.asarray(X, dtype=np.float64)
    nind, lind = X.shape
    lbs, ubs, vts, rng = columns(F)
    pm = per_gene(pm, lind)
    out = np.empty((nind, lind))
    for i in seeded(delta, parallel, nind):
        for j in range(lind):
            if rng[j] <= 1e-15:
                out[i, j] = finish(lbs[j], vts[j])
                continue
            x = v = float(X[i, j])
            if pm[j] > uniform():
                c = (lbs[j] + ubs[j]) * 0.5 if middle else x
                if isinstance(alpha, bool):
                    a = float(np.fmin(abs(ubs[j] - x), abs(x - lbs[j]))) if alpha else (ubs[j] - lbs[j]) * 0.5
                else:
                    a = float(np.float32(alpha)) if np.ndim(alpha) == 0 else float(alpha[j])
                    a = a + 0.5 if vts[j] == 1 else a
                v = (c - a) + (libc.rand() * (a + a)) * 2.0**-31
            out[i, j] = finish(fix_value(v, lbs[j], ubs[j], rng[j], fix), vts[j])
    return ri_result(out, vts)


def pertpower_model(X, F, pm, disi, fix, delta, parallel):
    X = np.asarray(X, dtype=np.float64)
    nind, lind = X.shape
    lbs, ubs, vts, rng = columns(F)
    pm, disi = per_gene(pm, lind), per_gene(disi, lind)
    out = np.empty((nind, lind))
    one_row = nind == 1  # the seeding unit is then the gene
    for i in range(nind) if one_row else seeded(delta, parallel, nind):
        for j in seeded(delta, parallel, lind) if one_row else range(lind):
            if rng[j] <= 1e-15:
                out[i, j] = finish(lbs[j], vts[j])
                continue
            R, lb, ub, e = rng[j], lbs[j], ubs[j], float(disi[j]) + 1
            v = fix_value(float(X[i, j]), lb, ub, R, fix)
            if pm[j] > uniform():
                u = uniform()
                m = u + u
                if u <= 0.5:
                    d = math.pow(math.pow(1 - (v - lb) / R, e) * (1 - m) + m, 1 / e)
                    v = v + (d - 1) * R
                else:
                    d = math.pow(math.pow(1 - (ub - v) / R, e) * (m - 1) + (2 - m), 1 / e)
                    v = v + (1 - d) * R
            out[i, j] = finish(v, vts[j])
    return ri_result(out, vts)


# ------------------------------------------------------------ the checks --

def pm_cases(name, lind):
    """(keyword arguments, message) of the Pm checks every gene-wise mutation
    shares, its name in the messages."""
    e = "error in " + name + ": "
    rng = e + "Pm must be in [0, 1]. (变异概率Pm必须在[0, 1]之间。)"
    return [
        ({"Pm": 1.5}, rng),
        ({"Pm": -0.1}, rng),
        ({"Pm": np.ones((1, lind))},
         e + "Pm must be a vector if Pm is an Numpy ndarray. (当Pm是Numpy ndarray类型时，Pm必须是一个一维数组。)"),
        ({"Pm": np.array(0.5)},
         e + "Pm must be a vector if Pm is an Numpy ndarray. (当Pm是Numpy ndarray类型时，Pm必须是一个一维数组。)"),
        ({"Pm": np.ones(lind + 1)}, e + "Pm must be a vector which length is equal the length of chromosome. "
                                        "(当Pm是Numpy ndarray一维数组时，长度必须等于染色体长度。)"),
        ({"Pm": np.r_[np.zeros(lind - 1), 2]},
         e + "Every element in Pm must be in [0, 1] if Pm is an array. (各变异概率Pm必须在[0, 1]之间。)"),
        ({"Pm": np.int64(1)},
         e + "The type of Pm must be int, float or Numpy ndarray. (变异概率Pm必须是float, int或者Numpy ndarray类型。)"),
        ({"Pm": [0.5] * lind},
         e + "The type of Pm must be int, float or Numpy ndarray. (变异概率Pm必须是float, int或者Numpy ndarray类型。)"),
    ]


def common_cases(name, lind, fdr_type, rows, cols):
    """The Encoding, Parallel, FixType and FieldDR cases, messages by name."""
    e = "error in " + name + ": "
    par = e + "Parallel must be None, True or False. (传入参数Parallel必须是None,True或者False。)"
    fix = e + "FixType must be an integer that is 1, 2, 3 or 4. (传入参数FixType必须是1,2,3或4。)"
    return {
        "enc": ({"Encoding": "P"}, e + "Encoding must be RI. (染色体编码必须是实整数值编码。)"),
        "par": ({"Parallel": 0}, par),
        "par_np": ({"Parallel": np.bool_(True)}, par),
        "fix": ({"FixType": 5}, fix),
        "fix_np": ({"FixType": np.int64(1)}, fix),
        "fix_float": ({"FixType": 1.0}, fix),
        "fdr": ({"FieldDR": "list"}, e + fdr_type),
        "rows": ({"FieldDR": "rows"}, e + "FieldDR must be a matrix with 3 rows. " + rows),
        "cols": ({"FieldDR": "cols"}, e + "FieldDR and OldChrom disagree. " + cols),
    }


def call(fn, X, F, kw):
    """fn("RI", X, F) with the keyword arguments kw; a FieldDR of "list",
    "rows" or "cols" stands for F as a list, F without its last row, or F
    without its last column."""
    args = {"Encoding": "RI", "OldChrom": X, "FieldDR": F}
    args.update(kw)
    if isinstance(args["FieldDR"], str):
        args["FieldDR"] = {"list": F.tolist(), "rows": F[:2], "cols": F[:, :-1]}[args["FieldDR"]]
    return fn(**args)


def same(a, b):
    assert a.dtype == b.dtype and a.shape == b.shape
    np.testing.assert_array_equal(a, b)


def faults_from(order, k):
    """The keyword arguments of fault k together with every later fault of
    `order` on another argument: fault k's check must be the one to speak."""
    kw = {}
    for extra, _ in order[k:]:
        for key, value in extra.items():
            kw.setdefault(key, value)
    return kw


def inside(got, F, slack=0.0):
    """Every gene within [lb - slack, ub + slack] of its column, and whole
    where the column is discrete."""
    got = got.astype(np.float64)
    assert np.all((got >= F[0] - slack) & (got <= F[1] + slack))
    disc = F[2] == 1
    assert np.all(got[:, disc] == np.round(got[:, disc]))


# ------------------------------------------------- shared test fixtures --

# Two continuous columns, one discrete, one continuous with lb = ub.
FIELD = np.array([[0.0, -5.0, 1.0, 2.0], [10.0, 5.0, 6.0, 2.0], [0.0, 0.0, 1.0, 0.0]])
L = FIELD.shape[1]


def population(nind, seed=0):
    return np.random.default_rng(seed).uniform(-6.0, 12.0, size=(nind, L))


# OldChrom values that are no matrix of int dimensions, and their exceptions.
NOT_A_MATRIX = [(np.zeros(L), ValueError), (np.zeros((1, 1, L)), ValueError), ([[0.0] * L], AttributeError),
                (np.broadcast_to(0.0, (2**31, L)), OverflowError), (np.broadcast_to(0.0, (1, 2**31)), OverflowError)]


def no_genes_or_rows(fn):
    """Pm None with no genes divides by zero; a given Pm and no genes give an
    int32 matrix (no varTypes entry is 0); no rows an empty matrix."""
    with pytest.raises(ZeroDivisionError, match="float division"):
        fn("RI", np.zeros((2, 0)), np.zeros((3, 0)))
    got = fn("RI", np.zeros((2, 0)), np.zeros((3, 0)), 0.5)
    assert got.shape == (2, 0) and got.dtype == np.int32
    assert fn("RI", np.zeros((0, L)), FIELD).shape == (0, L)


def result_types(fn, name, nan_from_inf=None):
    """int32 when every varTypes entry is nonzero, float64 when one is 0 (0.5
    truncates to 0); a gene that cannot become an int32 raises ValueError.
    nan_from_inf: the arguments after Pm that make an infinite gene NaN."""
    X = np.array([[1.4, 2.6], [3.0, 4.0]])
    F = np.array([[0.0, 0.0], [9.0, 9.0], [1.0, 2.0]])
    same(fn("RI", X, F, 0.0), np.array([[1, 2], [3, 4]], dtype=np.int32))
    F[2, 1] = 0.5
    assert fn("RI", X, F, 0.0).dtype == np.float64
    F[2, 1] = 1.0
    with pytest.raises(ValueError, match=r"^error in " + name + ": .*int32"):
        fn("RI", np.array([[math.nan, 1.0]]), F, 0.0)
    if nan_from_inf is not None:
        with pytest.raises(ValueError, match=r"^error in " + name + ": .*int32"):
            fn("RI", np.array([[math.inf, 1.0]]), F, 1.0, *nan_from_inf)


# Short rows of L genes in a row of more genes than a block of the polled
# loop has steps (a gene weighs at least one).
LONG = _polled.STEPS_PER_POLL // L + 1


def long_rows_as_whole_rows(seeds, fn, X, args, encoding="RI"):
    """fn(encoding, X, *args, Parallel=...), X holding 2 LONG short rows and
    args the arguments after X for one short row (FieldDR and vectors tiled
    for the long ones).  Rows too long for a block are cut into pieces and
    come out as whole rows of the same genes: without Parallel the two long
    rows of X's genes as X does (one run of draws through every gene), with
    Parallel long row i as its LONG short rows do alone under
    randDelta + i."""
    _, given = seeds

    def run(X, k, parallel):
        return fn(encoding, X, *(np.tile(a, k) if isinstance(a, np.ndarray) else a for a in args), Parallel=parallel)

    long = X.reshape(2, LONG * X.shape[1])
    given += [SEED, SEED, 1000, 1000, 1001]
    same(run(long, LONG, False), run(X, 1, False).reshape(long.shape))
    par = run(long, LONG, True)
    for i in range(2):
        same(par[i], run(X[i * LONG:(i + 1) * LONG], 1, False).reshape(long.shape[1]))


def rows_independent(fn, seeds, args, rows=lambda X, i: X[i:i + 1]):
    """Parallel True: row i comes out as it does alone under randDelta + i."""
    _, given = seeds
    X = population(6, 9)
    given.append(1000)
    full = fn("RI", X, FIELD, *args, Parallel=True)
    for i in range(6):
        given.append(1000 + i)
        same(fn("RI", rows(X, i), FIELD, *args, Parallel=True)[:1], full[i:i + 1])
