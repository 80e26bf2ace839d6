"""The selection operators written out plainly, draw by draw, on the C
library's own srand()/rand(): the reference the compiled selectors are checked
against.  Each model takes the fitness as a list of floats and the call's seed."""
import ctypes
import math

import numpy as np

from models import libc, seeded, uniform



def srand(seed):
    libc.srand(ctypes.c_uint(seed % 2**32))


def gt(a, b):
    """a > b as C compares doubles (False whenever a NaN takes part)."""
    return a > b


def order(f):
    """Fittest first, ties in row order, NaN last."""
    nums = sorted((i for i in range(len(f)) if not math.isnan(f[i])), key=lambda i: (-f[i], i))
    return nums + [i for i in range(len(f)) if math.isnan(f[i])]


def shuffle(idx, seed):
    srand(seed)
    n = len(idx)
    for i in range(n):
        j = i + libc.rand() % (n - i)
        idx[i], idx[j] = idx[j], idx[i]
    return idx


def pickclone(f, nsel, seed):
    o = order(f)
    return shuffle([o[k % len(o)] for k in range(nsel)], seed)


def pickbest(f, nsel):
    return [int(np.argmax(np.array(f)))] * nsel


def tournament_picks(f, nsel, tour, seed, parallel):
    n = len(f)
    out = []
    for _ in seeded(seed, parallel, nsel):
        if tour < 2:
            out.append(libc.rand() % n)
            continue
        w = libc.rand() % n
        for _ in range(tour - 1):
            c = libc.rand() % n
            if gt(f[c], f[w]):
                w = c
        out.append(w)
    return out


def pickarena(f, nsel, tour, seed, parallel):
    out = tournament_picks(f, nsel, tour, seed, parallel)
    return elitist(f, out)


def elitist(f, out):
    b = 0
    for i in range(1, len(f)):
        if gt(f[i], f[b]):
            b = i
    if len(out) == 1:
        return [b]
    if b not in out:
        p = 0
        for i in range(1, len(out)):
            if gt(f[out[i]], f[out[p]]):
                p = i
        out[p] = b
    return out


def pickpair(f, nsel, seed):
    blocks = len(f) // nsel
    out = []
    for j in range(nsel):
        k = 0
        for kk in range(1, blocks):
            if gt(f[kk * nsel + j], f[k * nsel + j]):
                k = kk
        out.append(k * nsel + j)
    return shuffle(out, seed)


def _weights(f):
    top = max(f)
    return [x / top for x in f] if top > 0 else [1.0] * len(f)


def _cumulative(w):
    run, c = 0.0, []
    for x in w:
        run += x
        c.append(run)
    return c


def _wheel(c, nsel, seed):
    srand(seed)
    out = []
    for _ in range(nsel):
        target = uniform() * c[-1]
        out.append(next(i for i, x in enumerate(c) if x > target))
    return out


def pickamber(f, nsel, seed):
    return _wheel(_cumulative(_weights(f)), nsel, seed)


def pickbirch(f, nsel, seed):
    c = _cumulative(_weights(f))
    srand(seed)
    u = uniform()
    out, done = [], 0
    for i in range(len(f)):
        upto = nsel if i == len(f) - 1 else min(nsel, max(0, math.ceil(nsel * (c[i] / c[-1]) - u)))
        out += [i] * (upto - done)
        done = max(done, upto)
    return out


def pickcedar(f, nsel, seed):
    srand(seed)
    return [libc.rand() % len(f) for _ in range(nsel)]


def pickdune(f, nsel, seed):
    o = order(f)
    h = (len(f) + 1) // 2
    srand(seed)
    return [o[libc.rand() % h] for _ in range(nsel)]


def pickelm(f, nsel, seed):
    return tournament_picks(f, nsel, 2, seed, False)


def pickfern(f, nsel, seed):
    o = order(f)
    n = len(f)
    return [o[r] for r in _wheel(_cumulative([float(n - r) for r in range(n)]), nsel, seed)]
