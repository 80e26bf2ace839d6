"""Line, intermediate, normal-distribution and simulated binary recombination
written out plainly, draw by draw from the C library's own srand()/rand(): the
reference the compiled kernels of mixray, mixmid, mixgauss and mixsimbin are
checked against.  Also the populations and call helpers their tests share."""
import math

import numpy as np

from models import libc, seed_of, uniform  # noqa: F401

SCALE = 2.0**-31


def rand():
    return libc.rand()


def factor():
    """A random line factor: 1.5 * (r * 2^-31) - 0.25."""
    return 1.5 * (rand() * SCALE) - 0.25


def point(x1, x2, a):
    return x1 + a * (x2 - x1)


def parents(nind):
    p1 = rand() % nind
    p2 = (p1 + 1 + rand() % (nind - 1)) % nind
    return p1, p2


def _seed(delta, k, discard):
    libc.srand((delta + k) % 2**32)
    for _ in range(discard):
        rand()


def pairwise(pop, pc, first_only, parallel, delta, cross):
    """cross(a, b, k) -> (child1, child2 or None), called for crossing pair k."""
    nind, lind = pop.shape
    h = nind // 2
    out = np.empty((h if first_only else nind, lind))
    if not parallel:
        _seed(delta, 0, 0)
    for k in range(h):
        if parallel:
            _seed(delta, k, 0)
        a, b = pop[k], pop[k + h]
        if pc > uniform():
            c1, c2 = cross(a, b, k)
        else:
            c1, c2 = a.copy(), b.copy()
        out[k] = c1
        if not first_only:
            out[k + h] = c2
    if not first_only and nind % 2:
        out[nind - 1] = pop[nind - 1]
    return out


def global_rows(pop, rows, parallel, delta, make, discard=0):
    """make(i) -> result row i."""
    out = np.empty((rows, pop.shape[1]))
    if not parallel:
        _seed(delta, 0, discard)
    for i in range(rows):
        if parallel:
            _seed(delta, i, discard)
        out[i] = make(i)
    return out


def _rows(half_n, nind):
    return min(half_n, nind)


# ------------------------------------------------------------- mixray --

def mixray(pop, pc, half_n, alpha, parallel, delta):
    pop = np.asarray(pop, dtype=np.float64)
    nind, lind = pop.shape
    h = nind // 2
    vec = isinstance(alpha, np.ndarray)
    scalar = alpha is not None and not vec
    if half_n is None or isinstance(half_n, bool):
        first = bool(half_n)

        def cross(a, b, k):
            if vec:
                a1, a2 = alpha[k], (None if first else alpha[k + h])
            elif scalar:
                a1 = a2 = float(alpha)
            else:
                a1 = factor()
                a2 = None if first else factor()
            return point(a, b, a1), (None if first else point(a, b, a2))
        return pairwise(pop, pc, first, parallel, delta, cross)

    def make(i):
        a = alpha[i] if vec else float(alpha) if scalar else factor()
        row = np.empty(lind)
        for j in range(lind):
            p1, p2 = parents(nind)
            row[j] = point(pop[p1, j], pop[p2, j], a)
        return row
    return global_rows(pop, _rows(half_n, nind), parallel, delta, make, 1 if scalar else 0)


# ------------------------------------------------------------- mixmid --

def mixmid(pop, pc, half_n, alpha, parallel, delta):
    pop = np.asarray(pop, dtype=np.float64)
    nind, lind = pop.shape
    h = nind // 2
    mat = isinstance(alpha, np.ndarray)
    scalar = alpha is not None and not mat
    if half_n is None or isinstance(half_n, bool):
        first = bool(half_n)

        def cross(a, b, k):
            c1, c2 = np.empty(lind), (None if first else np.empty(lind))
            for j in range(lind):
                if mat:
                    c1[j] = point(a[j], b[j], alpha[k, j])
                    if not first:
                        c2[j] = point(a[j], b[j], alpha[k + h, j])
                elif scalar:
                    c1[j] = point(a[j], b[j], float(alpha))
                    if not first:
                        c2[j] = c1[j]
                else:
                    c1[j] = point(a[j], b[j], factor())
                    if not first:
                        c2[j] = point(a[j], b[j], factor())
            return c1, c2
        return pairwise(pop, pc, first, parallel, delta, cross)

    def make(i):
        row = np.empty(lind)
        for j in range(lind):
            p1, p2 = parents(nind)
            a = alpha[p1, j] if mat else float(alpha) if scalar else factor()
            row[j] = point(pop[p1, j], pop[p2, j], a)
        return row
    return global_rows(pop, _rows(half_n, nind), parallel, delta, make)


def chosen_genes(pop, pc, half_n, parallel, delta, takes_part, step, fresh_state):
    """mixgauss and mixsimbin: every gene draws s and takes part when
    takes_part(s, first_only); step(x1, x2, j, state) -> (c1, c2).
    fresh_state() starts every crossing pair and every global row."""
    nind, lind = pop.shape
    if half_n is None or isinstance(half_n, bool):
        first = bool(half_n)

        def cross(a, b, k):
            state = fresh_state()
            c1, c2 = a.copy(), b.copy()
            for j in range(lind):
                if takes_part(uniform(), first):
                    c1[j], c2[j] = step(a[j], b[j], j, state)
            return c1, (None if first else c2)
        return pairwise(pop, pc, first, parallel, delta, cross)

    def make(i):
        state = fresh_state()
        row = np.empty(lind)
        for j in range(lind):
            r1, r2 = rand(), rand()
            p1 = r1 % nind
            if takes_part(uniform(), False):
                p2 = (p1 + 1 + r2 % (nind - 1)) % nind
                row[j] = step(pop[p1, j], pop[p2, j], j, state)[0]
            else:
                row[j] = pop[p1, j]
        return row
    return global_rows(pop, _rows(half_n, nind), parallel, delta, make)


# ----------------------------------------------------------- mixgauss --

class Gauss:
    """Box-Muller with the constant 6.28318531; U = 0 is taken as 2^-32."""

    def __init__(self):
        self.phase, self.U, self.V = 0, 0.0, 0.0

    def __call__(self):
        if self.phase == 0:
            r = rand()
            self.U = r * SCALE if r else 2.0**-32
            self.V = rand() * SCALE
            self.phase = 1
            return math.sqrt(math.log(self.U) * (-2)) * math.sin(self.V * 6.28318531)
        self.phase = 0
        return math.sqrt(math.log(self.U) * (-2)) * math.cos(self.V * 6.28318531)


def gauss_step(x1, x2, a, gauss):
    m = (x1 + x2) * 0.5
    D = (x1 - x2) * 0.5
    r = rand()
    z = gauss()
    if abs(D) <= 1e-15:
        return m, m
    t = a * z
    if r * SCALE > 0.5:
        t = -t
    return m + D * t, m - D * t


def mixgauss(pop, pc, half_n, A, parallel, delta):
    pop = np.asarray(pop, dtype=np.float64)
    lind = pop.shape[1]
    A = np.full(lind, 1.4826) if A is None else np.broadcast_to(np.asarray(A, dtype=np.float64), (lind,))
    return chosen_genes(pop, pc, half_n, parallel, delta, lambda s, first: s >= 0.5,
                        lambda x1, x2, j, gauss: gauss_step(x1, x2, A[j], gauss), Gauss)


# ---------------------------------------------------------- mixsimbin --

def sbx_step(x1, x2, n):
    u = uniform()
    base = 2 * u if u <= 0.5 else 1 / (2 * (1 - u))
    beta = math.pow(base, 1 / (n + 1))
    b = -beta if uniform() < 0.5 else beta
    return 0.5 * ((1 + b) * x1 + (1 - b) * x2), 0.5 * ((1 - b) * x1 + (1 + b) * x2)


def mixsimbin(pop, pc, half_n, n, parallel, delta):
    pop = np.asarray(pop, dtype=np.float64)
    lind = pop.shape[1]
    n = np.full(lind, 20.0) if n is None else np.broadcast_to(np.asarray(n, dtype=np.float64), (lind,))
    # both children and global mode step on s < 0.5, the first child only on s >= 0.5
    return chosen_genes(pop, pc, half_n, parallel, delta, lambda s, first: (s >= 0.5) if first else (s < 0.5),
                        lambda x1, x2, j, state: sbx_step(x1, x2, n[j]), lambda: None)


MODELS = {"mixray": mixray, "mixmid": mixmid, "mixgauss": mixgauss, "mixsimbin": mixsimbin}


# ------------------------------------------------------------ helpers --

def population(nind, lind, dtype=np.float64, seed=0):
    """Distinct genes, so that every child gene tells where it came from."""
    rng = np.random.default_rng(seed)
    return (rng.random((nind, lind)) * 10 - 5).astype(dtype) if dtype != np.int32 else \
        rng.integers(-50, 50, (nind, lind)).astype(np.int32)


def check_exact(fn, pop, rate, half_n, extra, parallel, numpy_seed):
    """fn(pop, rate, half_n, extra, parallel) equals the model bit for bit,
    and the C generator continues from where the kernel left it."""
    np.random.seed(numpy_seed)
    got = fn(pop, rate, half_n, extra, parallel)
    after = [libc.rand() for _ in range(3)]
    want = MODELS[fn.__name__](pop, rate, half_n, extra, parallel, seed_of(numpy_seed))
    assert [libc.rand() for _ in range(3)] == after
    assert got.dtype == np.float64 and got.flags.c_contiguous
    np.testing.assert_array_equal(got, want)
    return got
