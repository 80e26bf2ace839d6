"""The benchmark cases: each operator with its peers and its baseline."""
import atexit
import functools
import importlib
import math
import os
import shutil
import tempfile
from dataclasses import dataclass, field
from typing import Callable, Dict, Optional

import numpy as np

SIZES = {"small": (100, 30), "large": (10_000, 1_000)}

_missing = {}  # import name -> why it failed


@dataclass
class Case:
    name: str
    size: str
    morvex: Optional[Callable]
    peers: Dict[str, Callable] = field(default_factory=dict)
    baseline: Optional[Callable] = None


def _op(name):
    """morvex.core.<name>.<name>, or None when the module is not built yet."""
    try:
        return getattr(importlib.import_module(f"morvex.core.{name}"), name)
    except ImportError as e:
        _missing[f"morvex.core.{name}"] = f"{type(e).__name__}: {e}"
        return None


def _peer(modname):
    """The peer module `modname`, or None when it does not import.  Any
    exception counts: a peer built against another numpy, or renamed in
    another release, must not end the run, but is reported with its cause."""
    try:
        return importlib.import_module(modname)
    except Exception as e:  # noqa: BLE001
        _missing[modname] = f"{type(e).__name__}: {e}"
        return None


def missing():
    """The imports that failed, grouped by cause: [(cause, [names])]."""
    by_cause = {}
    for name, cause in sorted(_missing.items()):
        by_cause.setdefault(cause, []).append(name)
    return sorted(by_cause.items(), key=lambda item: item[1])


def peer_versions():
    out = {}
    for name in ("pymoo", "deap", "moocore"):
        try:
            out[name] = importlib.import_module(name).__version__
        except Exception:
            pass
    return out


def _pymoo_problem(n_var, xl, xu, vtype=float):
    core = _peer("pymoo.core.problem")
    if core is None:
        return None
    return core.Problem(n_var=n_var, xl=xl, xu=xu, vtype=vtype)


def creation_cases(size):
    N, L = SIZES[size]
    lb, ub = np.zeros(L), np.full(L, 10.0)
    field_cont = np.vstack([lb, ub, np.zeros(L)])
    field_int = np.vstack([lb, ub, np.ones(L)])
    field_mixed = np.vstack([lb, ub, np.arange(L) % 2])
    field_perm = np.vstack([np.zeros(L), np.full(L, L - 1.0), np.ones(L)])
    rnd = _peer("pymoo.operators.sampling.rnd")
    rs = np.random.default_rng(0)
    prob = _pymoo_problem(L, lb, ub)
    base = lambda: np.random.random((N, L))  # noqa: E731
    out = []

    def add(name, fn, peers):
        out.append(Case(name, size, fn, {k: v for k, v in peers.items() if v is not None}, base))

    f = _op("mkcont")
    add("mkcont", f and (lambda: f(N, field_cont)), {
        "pymoo FloatRandomSampling": rnd and (lambda: rnd.FloatRandomSampling()._do(prob, N, random_state=rs))})
    f2 = _op("mkwhole")
    add("mkwhole", f2 and (lambda: f2(N, field_int)), {
        "pymoo IntegerRandomSampling": rnd and (lambda: rnd.IntegerRandomSampling()._do(prob, N, random_state=rs))})
    f3 = _op("mkmixed")
    add("mkmixed", f3 and (lambda: f3(N, field_mixed)), {})
    f4 = _op("mkbits")
    add("mkbits", f4 and (lambda: f4(N, L)), {
        "pymoo BinaryRandomSampling": rnd and (lambda: rnd.BinaryRandomSampling()._do(prob, N, random_state=rs))})
    f5 = _op("mkperm")
    add("mkperm", f5 and (lambda: f5(N, field_perm)), {
        "pymoo PermutationRandomSampling": rnd and (
            lambda: rnd.PermutationRandomSampling()._do(prob, N, random_state=rs))})
    f6 = _op("mkpop")
    add("mkpop", f6 and (lambda: f6("RI", N, field_mixed)), {
        "pymoo FloatRandomSampling": rnd and (lambda: rnd.FloatRandomSampling()._do(prob, N, random_state=rs))})
    return out


def descriptor_cases(size):
    """A real-and-integer descriptor of L variables (half of them discrete, some
    borders excluded) beside the bounds container of a pymoo problem; the
    baseline stacks ranges and types."""
    _, L = SIZES[size]
    var_types = np.arange(L) % 2
    ranges = np.vstack([np.zeros(L), np.full(L, 10.5)])
    borders = np.vstack([np.arange(L) % 3 != 0, np.ones(L)]).astype(int)
    core = _peer("pymoo.core.problem")
    peers = {}
    if core is not None:
        peers["pymoo Problem(xl, xu, vtype)"] = lambda: core.Problem(n_var=L, xl=ranges[0], xu=ranges[1], vtype=float)
    f = _op("mkdesc")
    return [Case("mkdesc", size, f and (lambda: f("RI", var_types, ranges, borders)), peers,
                 lambda: np.vstack([ranges, var_types]))]


def _field_d(nvar, bits):
    """A binary-coded descriptor: nvar variables of `bits` genes in [-5, 5]."""
    return np.vstack([
        np.full(nvar, float(bits)), np.full(nvar, -5.0), np.full(nvar, 5.0), np.zeros(nvar),
        np.zeros(nvar), np.ones(nvar), np.ones(nvar), np.zeros(nvar)])


def decode_cases(size):
    N, L = SIZES[size]
    bits = 10 if size == "small" else 20
    nvar = L // bits
    FieldD = _field_d(nvar, bits)
    rng = np.random.default_rng(1)
    Chrom = rng.integers(0, 2, size=(N, nvar * bits)).astype(np.int32)
    weights = 2.0 ** np.arange(bits - 1, -1, -1)
    scale = 10.0 / (2.0 ** bits - 1)

    def numpy_decode():
        codes = Chrom.reshape(N, nvar, bits) @ weights
        return -5.0 + codes * scale

    def numpy_whole():
        codes = Chrom.reshape(N, nvar, bits) @ weights.astype(np.int64)
        return (codes * 10 // (2**bits - 1) - 5).astype(np.int32)

    out = []
    for name, numpy_fn in (("decfloat", numpy_decode), ("decmix", numpy_decode), ("decwhole", numpy_whole)):
        f = _op(name)
        out.append(Case(name, size, f and (lambda f=f: f(Chrom, FieldD)), {"numpy vectorised": numpy_fn},
                        lambda: np.copy(Chrom)))
    return out


def encode_cases(size):
    """Real values in [-5, 5] encoded into binary chromosomes (the inverse of
    the decoding cases), beside the same encoding in vectorised numpy."""
    N, L = SIZES[size]
    bits = 10 if size == "small" else 20
    nvar = L // bits
    FieldD = _field_d(nvar, bits)
    Phen = np.random.default_rng(11).uniform(-5.0, 5.0, size=(N, nvar))
    shifts = np.arange(bits - 1, -1, -1)
    full = 2.0 ** bits - 1

    def numpy_encode():
        codes = ((Phen + 5.0) * full / 10.0).astype(np.int64)  # truncated, as for a continuous variable
        return ((codes[:, :, None] >> shifts) & 1).astype(np.int32).reshape(N, nvar * bits)

    f = _op("encmix")
    chrom_size = np.zeros((N, nvar * bits), np.int32)
    return [Case("encmix", size, f and (lambda: f(Phen, FieldD)), {"numpy vectorised": numpy_encode},
                 lambda: np.copy(chrom_size))]


def repair_cases(size):
    N, L = SIZES[size]
    rng = np.random.default_rng(2)
    lb, ub = np.zeros(L), np.ones(L)
    FieldDR = np.vstack([lb, ub, np.zeros(L)])
    X = rng.uniform(-0.5, 1.5, size=(N, L))
    br = _peer("pymoo.operators.repair.bounds_repair")
    f = _op("clampback")
    peers = {"numpy.clip": lambda: np.clip(X, lb, ub)}
    if br is not None:
        peers["pymoo repair_clamp"] = lambda: br.repair_clamp(X.copy(), lb, ub)
    return [Case("clampback", size, f and (lambda: f("RI", X, FieldDR, 1)), peers, lambda: np.copy(X))]


def _deap_pairs(pop):
    """deap_loop(op, *extra): a DEAP crossover over the pairs (k, k + N/2) of
    pop's rows as lists, the way morvex pairs them."""
    ind = pop.tolist()
    half = len(ind) // 2

    def deap_loop(op, *extra):
        def run():
            for k in range(half):
                op(ind[k], ind[k + half], *extra)
        return run
    return deap_loop


def crossover_cases(size):
    N, L = SIZES[size]
    rng = np.random.default_rng(3)
    pop = rng.random((N, L))
    X = pop.reshape(2, N // 2, L)
    rs = np.random.default_rng(4)
    pntx = _peer("pymoo.operators.crossover.pntx")
    ux = _peer("pymoo.operators.crossover.ux")
    binx = _peer("pymoo.operators.crossover.binx")
    expx = _peer("pymoo.operators.crossover.expx")
    tools = _peer("deap.tools")
    deap_loop = _deap_pairs(pop)

    def pymoo(mod, cls, **kw):
        if mod is None:
            return None
        op = getattr(mod, cls)(**kw)
        return lambda: op._do(None, X, random_state=rs)

    half = N // 2
    P1, P2 = pop[:half], pop[half:2 * half]

    def exchanged(take):
        """Both children of every pair, exchanging the genes where take is True."""
        return np.vstack([np.where(take, P2, P1), np.where(take, P1, P2)])

    def shuffled_positions():
        """Each gene's place in a random order of the positions, per pair."""
        return rs.random((half, L)).argsort(axis=1).argsort(axis=1)

    def numpy_riffle():
        return exchanged(shuffled_positions() >= rs.integers(1, L, (half, 1)))

    def numpy_riffrun():
        run = np.minimum(rs.geometric(0.3, (half, 1)), L)  # continues with probability 0.7
        return exchanged((shuffled_positions() - rs.integers(0, L, (half, 1))) % L < run)

    def numpy_pick():
        return np.vstack([np.where(rs.random((half, L)) < 0.5, P2, P1),
                          np.where(rs.random((half, L)) < 0.5, P1, P2)])

    table = [
        ("cxriffle", {"numpy vectorised": numpy_riffle}),
        ("cxriffrun", {"numpy vectorised": numpy_riffrun}),
        ("mixpick", {"numpy vectorised": numpy_pick}),
        ("cxtwo", {"pymoo TwoPointCrossover": pymoo(pntx, "TwoPointCrossover"),
                   "deap cxTwoPoint": tools and deap_loop(tools.cxTwoPoint)}),
        ("cxone", {"pymoo SinglePointCrossover": pymoo(pntx, "SinglePointCrossover"),
                   "deap cxOnePoint": tools and deap_loop(tools.cxOnePoint)}),
        ("cxflat", {"pymoo UniformCrossover": pymoo(ux, "UniformCrossover"),
                    "deap cxUniform": tools and deap_loop(tools.cxUniform, 0.5)}),
        ("cxcoin", {"pymoo BinomialCrossover": pymoo(binx, "BinomialCrossover", bias=0.7)}),
        ("cxrun", {"pymoo ExponentialCrossover": pymoo(expx, "ExponentialCrossover", prob_exp=0.7)}),
    ]
    out = []
    for name, peers in table:
        f = _op(name)
        out.append(Case(name, size, f and (lambda f=f: f(pop)),
                        {k: v for k, v in peers.items() if v is not None}, lambda: np.copy(pop)))
    return out


def permutation_cases(size):
    N, L = SIZES[size]
    rng = np.random.default_rng(5)
    pop = np.array([rng.permutation(L) for _ in range(N)], dtype=np.int32)
    FieldDR = np.vstack([np.zeros(L), np.full(L, L - 1.0), np.ones(L)])
    tools = _peer("deap.tools")
    ox = _peer("pymoo.operators.crossover.ox")
    ind = pop.tolist()
    half = N // 2
    X = pop.reshape(2, half, L)
    rs = np.random.default_rng(6)

    def deap_loop(op, *extra):
        def run():
            for k in range(half):
                op(list(ind[k]), list(ind[k + half]), *extra)
        return run

    table = [
        ("cxmatch", lambda f: f(pop), {"deap cxPartialyMatched": tools and deap_loop(tools.cxPartialyMatched)}),
        ("cxmatch", lambda f: f(pop, 0.7, False, 2),
         {"deap cxUniformPartialyMatched": tools and deap_loop(tools.cxUniformPartialyMatched, 0.5)}),
        ("cxorder", lambda f: f(pop), {"deap cxOrdered": tools and deap_loop(tools.cxOrdered),
                                       "pymoo OrderCrossover": ox and (
                                           lambda: ox.OrderCrossover()._do(None, X, random_state=rs))}),
        ("pertperm", lambda f: f("P", pop, FieldDR, 1.0),
         {"deap mutShuffleIndexes": tools and (lambda: [tools.mutShuffleIndexes(list(r), 1.0 / L) for r in ind])}),
    ]
    out = []
    for i, (name, call, peers) in enumerate(table):
        f = _op(name)
        label = name + (" (uniform)" if i == 1 else "")
        out.append(Case(label, size, f and (lambda f=f, call=call: call(f)),
                        {k: v for k, v in peers.items() if v is not None}, lambda: np.copy(pop)))
    return out


def mutation_cases(size):
    """Differential-evolution (rand/1, F 0.5) and Gaussian mutation of a
    continuous population in [0, 1], with truncation repair."""
    N, L = SIZES[size]
    rng = np.random.default_rng(7)
    lb, ub = np.zeros(L), np.ones(L)
    FieldDR = np.vstack([lb, ub, np.zeros(L)])
    pop = rng.random((N, L))
    rs = np.random.default_rng(8)
    dex = _peer("pymoo.operators.crossover.dex")
    gauss = _peer("pymoo.operators.mutation.gauss")
    tools = _peer("deap.tools")
    ind = pop.tolist()

    def numpy_de():
        r = rs.integers(0, N, size=(3, N))
        return np.clip(pop[r[0]] + 0.5 * (pop[r[1]] - pop[r[2]]), lb, ub)

    def numpy_gauss():
        hit = rs.random((N, L)) < 1.0 / L
        return np.clip(pop + hit * rs.normal(0.0, 1.0 / 6, (N, L)), lb, ub)

    de_peers = {"numpy vectorised": numpy_de}
    if dex is not None:
        de_peers["pymoo de_differential"] = lambda: np.clip(
            dex.de_differential(pop[rs.integers(0, N, size=(3, N))], 0.5, random_state=rs), lb, ub)
    gauss_peers = {"numpy vectorised": numpy_gauss}
    if gauss is not None:
        sig, prob = np.full(N, 1.0 / 6), np.full(N, 1.0 / L)
        gauss_peers["pymoo mut_gauss"] = lambda: gauss.mut_gauss(pop, lb, ub, sig, prob, random_state=rs)
    if tools is not None:
        gauss_peers["deap mutGaussian"] = lambda: [tools.mutGaussian(list(r), 0.0, 1.0 / 6, 1.0 / L) for r in ind]
    fd, fn = _op("pertdiff"), _op("pertnormal")
    copy = lambda: np.copy(pop)  # noqa: E731
    return [Case("pertdiff", size, fd and (lambda: fd("RI", pop, FieldDR)), de_peers, copy),
            Case("pertnormal", size, fn and (lambda: fn("RI", pop, FieldDR)), gauss_peers, copy)]


def genewise_mutation_cases(size):
    """Breeder-GA, uniform and polynomial mutation of a continuous population
    in [0, 1] with their defaults (Pm 1/L, truncation repair), beside DEAP's
    mutPolynomialBounded, pymoo's PM and numpy written out over the mutated
    genes."""
    N, L = SIZES[size]
    rng = np.random.default_rng(9)
    lb, ub = np.zeros(L), np.ones(L)
    FieldDR = np.vstack([lb, ub, np.zeros(L)])
    pop = rng.random((N, L))
    rs = np.random.default_rng(10)
    tools = _peer("deap.tools")
    pm_mod = _peer("pymoo.operators.mutation.pm")
    prob = _pymoo_problem(L, lb, ub) if pm_mod is not None else None
    ind = pop.tolist()
    halves = 0.5 ** np.arange(20)

    def mutated(step):
        out = pop.copy()
        i, j = np.nonzero(rs.random((N, L)) < 1.0 / L)
        out[i, j] = np.clip(step(out[i, j]), 0.0, 1.0)
        return out

    def numpy_breed():
        def step(x):
            d = np.maximum((rs.random((x.size, 20)) < 0.05) @ halves, halves[-1])
            return x + 0.5 * np.where(rs.random(x.size) < 0.5, -d, d)
        return mutated(step)

    def numpy_flat():
        return mutated(lambda x: x - 0.5 + rs.random(x.size))

    def numpy_power():
        def step(x):
            u = rs.random(x.size)
            m, e = u + u, 21.0
            low = (np.power(np.power(1 - x, e) * (1 - m) + m, 1 / e) - 1)
            high = 1 - np.power(np.power(x, e) * (m - 1) + (2 - m), 1 / e)
            return x + np.where(u <= 0.5, low, high)
        return mutated(step)

    power_peers = {"numpy vectorised": numpy_power}
    if tools is not None:
        power_peers["deap mutPolynomialBounded"] = lambda: [
            tools.mutPolynomialBounded(list(r), 20.0, 0.0, 1.0, 1.0 / L) for r in ind]
    if prob is not None:
        power_peers["pymoo PM"] = lambda: pm_mod.PM(prob=1.0, prob_var=1.0 / L, eta=20)._do(prob, pop, random_state=rs)
    copy = lambda: np.copy(pop)  # noqa: E731
    fb, ff, fp = _op("pertbreed"), _op("pertflat"), _op("pertpower")
    return [Case("pertbreed", size, fb and (lambda: fb("RI", pop, FieldDR)), {"numpy vectorised": numpy_breed}, copy),
            Case("pertflat", size, ff and (lambda: ff("RI", pop, FieldDR)), {"numpy vectorised": numpy_flat}, copy),
            Case("pertpower", size, fp and (lambda: fp("RI", pop, FieldDR)), power_peers, copy)]


def niche_cases(size):
    """Reference-point niche selection and reference-vector-guided selection, N = 2 x NR."""
    NR = 100 if size == "small" else 2000
    rng = np.random.default_rng(7)
    out = []
    f = _op("anchorniche")
    g = _op("anchorguide")
    for M in (3, 10):
        R = rng.random((NR, M))
        R /= R.sum(axis=1, keepdims=True)
        F = rng.random((2 * NR, M))
        levels = np.ones(2 * NR)
        levels[NR // 2:] = 2
        out.append(Case(f"anchorniche M={M}", size, f and (lambda f=f, F=F, levels=levels, R=R: f(F, levels, 2, NR, R)),
                        {}, lambda F=F: np.copy(F)))
        out.append(Case(f"anchorguide M={M}", size, g and (lambda g=g, F=F, R=R: g(F, R, 2.0)),
                        {}, lambda F=F: np.copy(F)))
    return out



def recombination_cases(size):
    """The real-valued recombinations, pairwise with both children, beside DEAP's
    cxBlend and cxSimulatedBinaryBounded, pymoo's SBX and numpy written out."""
    N, L = SIZES[size]
    rng = np.random.default_rng(5)
    pop = rng.random((N, L))
    half = N // 2
    P1, P2 = pop[:half], pop[half:2 * half]
    tools = _peer("deap.tools")
    sbx = _peer("pymoo.operators.crossover.sbx")
    prob = _pymoo_problem(L, np.zeros(L), np.ones(L)) if sbx is not None else None
    rs = np.random.default_rng(6)
    deap_loop = _deap_pairs(pop)

    def numpy_line():
        a = rs.random((half, 1)) * 1.5 - 0.25
        b = rs.random((half, 1)) * 1.5 - 0.25
        return np.vstack([P1 + a * (P2 - P1), P1 + b * (P2 - P1)])

    def numpy_mid():
        a = rs.random((half, L)) * 1.5 - 0.25
        b = rs.random((half, L)) * 1.5 - 0.25
        return np.vstack([P1 + a * (P2 - P1), P1 + b * (P2 - P1)])

    def numpy_gauss():
        take = rs.random((half, L)) >= 0.5
        t = rs.standard_normal((half, L)) * 1.4826 * np.where(rs.random((half, L)) > 0.5, -1, 1)
        m, D = (P1 + P2) * 0.5, (P1 - P2) * 0.5
        return np.vstack([np.where(take, m + D * t, P1), np.where(take, m - D * t, P2)])

    def numpy_sbx():
        u = rs.random((half, L))
        beta = np.where(u <= 0.5, 2 * u, 1 / (2 * (1 - u))) ** (1 / 21)
        beta = np.where(rs.random((half, L)) < 0.5, -beta, beta)
        take = rs.random((half, L)) < 0.5
        c1 = 0.5 * ((1 + beta) * P1 + (1 - beta) * P2)
        c2 = 0.5 * ((1 - beta) * P1 + (1 + beta) * P2)
        return np.vstack([np.where(take, c1, P1), np.where(take, c2, P2)])

    pymoo_sbx = None
    if sbx is not None:
        op = sbx.SBX(prob_var=0.5, eta=20)
        X = pop.reshape(2, half, L)
        pymoo_sbx = lambda: op._do(prob, X, random_state=rs)  # noqa: E731
    table = [
        ("mixray", {"deap cxBlend": tools and deap_loop(tools.cxBlend, 0.25), "numpy line": numpy_line}),
        ("mixmid", {"numpy intermediate": numpy_mid}),
        ("mixgauss", {"numpy normal-distribution": numpy_gauss}),
        ("mixsimbin", {"deap cxSimulatedBinaryBounded": tools and deap_loop(tools.cxSimulatedBinaryBounded, 20.0, 0.0, 1.0),
                       "pymoo SBX": pymoo_sbx, "numpy SBX": numpy_sbx}),
    ]
    out = []
    for name, peers in table:
        f = _op(name)
        out.append(Case(name, size, f and (lambda f=f: f(pop, 1.0)),
                        {k: v for k, v in peers.items() if v is not None}, lambda: np.copy(pop)))
    return out


def overhead_cases(size):
    """The per-call floor of a random operator: one seed draw and one allocation."""
    if size != "small":
        return []
    N, L = SIZES[size]
    one = np.ones((1, L))
    f = _op("cxtwo")
    return [Case("overhead (cxtwo, 1 row)", size, f and (lambda: f(one)), {},
                 lambda: (np.random.randint(2, 2147483647), np.empty((N, L))))]


def replica_cases(size):
    """One operator with the generator replica and with the C library's locked rand()."""
    from bench import plainrand

    N, L = SIZES[size]
    field_cont = np.vstack([np.zeros(L), np.full(L, 10.0), np.zeros(L)])
    f = _op("mkcont")
    plain = plainrand.build("mkcont") if f is not None else None
    peers = {"mkcont with plain rand()": lambda: plain(N, field_cont)} if plain else {}
    return [Case("mkcont (replica vs rand())", size, f and (lambda: f(N, field_cont)), peers,
                 lambda: np.random.random((N, L)))]


# ------------------------------------------------- sorting and crowding --

SORT_N = {"small": 100, "large": 10_000}
SORT_M = {"small": (2, 5), "large": tuple(range(2, 11))}


def _simplex(rng, n, m):
    """n random points on the unit simplex: mutually non-dominated."""
    e = rng.exponential(size=(n, m))
    return e / e.sum(axis=1, keepdims=True)


def sorting_sets(size, m):
    """(label, ObjV): uniform random points, and 20 fronts with 10% duplicates
    (front f is a simplex shifted by f in every objective, so that each of its
    points is dominated by every point of front f - 1)."""
    n = SORT_N[size]
    rng = np.random.default_rng(100 + m)
    uniform = rng.random((n, m))
    distinct = n - n // 10
    fronts = np.vstack([_simplex(rng, len(c), m) + f for f, c in enumerate(np.array_split(np.arange(distinct), 20))])
    fronts = np.vstack([fronts, fronts[rng.integers(0, distinct, n - distinct)]])
    return [("uniform", uniform), ("20 fronts", fronts[rng.permutation(n)])]


def _deap_population(ObjV):
    """DEAP individuals whose (minimised) fitness values are the rows of ObjV."""
    base, creator = _peer("deap.base"), _peer("deap.creator")
    if base is None:
        return None
    m = ObjV.shape[1]
    fit = f"FitnessMin{m}"
    if not hasattr(creator, fit):
        creator.create(fit, base.Fitness, weights=(-1.0,) * m)
        creator.create(f"Individual{m}", list, fitness=getattr(creator, fit))
    Ind = getattr(creator, f"Individual{m}")
    pop = []
    for row in ObjV.tolist():
        ind = Ind(row)
        ind.fitness.values = tuple(row)
        pop.append(ind)
    return pop


def sorting_cases(size):
    moo = _peer("moocore")
    nds = _peer("pymoo.util.nds.non_dominated_sorting")
    emo = _peer("deap.tools.emo")
    f_tree, f_seq, f_elim = _op("layertree"), _op("layerseq"), _op("layerelim")
    out = []
    for m in SORT_M[size]:
        for label, X in sorting_sets(size, m):
            peers = {}
            if moo is not None:
                peers["moocore pareto_rank"] = lambda X=X: moo.pareto_rank(X)
            if nds is not None:
                srt = nds.NonDominatedSorting()
                peers["pymoo NonDominatedSorting"] = lambda X=X, srt=srt: srt.do(X, return_rank=True)
            pop = _deap_population(X) if emo is not None else None
            if pop is not None:
                peers["deap sortLogNondominated"] = lambda pop=pop: emo.sortLogNondominated(pop, len(pop))
            base = lambda X=X: np.lexsort(X.T[::-1])  # noqa: E731  (one lexicographic sort of the rows)
            tag = f"M={m}, {label}"
            for name, f in (("layertree", f_tree), ("layerseq", f_seq), ("layerelim", f_elim)):
                out.append(Case(f"{name} ({tag})", size, f and (lambda f=f, X=X: f(X)), peers, base))
    if size == "large":
        # growth with N at three objectives, uniform points: N = 1,000 and 100,000
        for n in (1_000, 100_000):
            X = np.random.default_rng(103).random((n, 3))
            peers = {"moocore pareto_rank": lambda X=X: moo.pareto_rank(X)} if moo is not None else {}
            base = lambda X=X: np.lexsort(X.T[::-1])  # noqa: E731
            for name, f in (("layertree", f_tree), ("layerseq", f_seq), ("layerelim", f_elim)):
                out.append(Case(f"{name} (M=3, uniform, N={n:,})", size, f and (lambda f=f, X=X: f(X)), peers, base))
        # one NaN among the objectives, which the sorts take through their NaN
        # paths: a chain of 4,000 levels, and 20,000 rows in one level
        t = np.arange(4000.0)
        chain = np.repeat(t[::-1, None], 3, 1)
        chain[0, 0] = np.nan
        t = np.arange(20000.0)
        flat = np.c_[t, t[::-1], t]
        flat[0, 0] = np.nan
        for label, X, names in (("chain, one NaN, N=4,000", chain, ("layertree", "layerseq", "layerelim")),
                                ("one level, one NaN, N=20,000", flat, ("layertree", "layerseq"))):
            base = lambda X=X: np.lexsort(X.T[::-1])  # noqa: E731
            for name, f in (("layertree", f_tree), ("layerseq", f_seq), ("layerelim", f_elim)):
                if name in names:
                    out.append(Case(f"{name} (M=3, {label})", size, f and (lambda f=f, X=X: f(X)), {}, base))
    return out


def crowding_cases(size):
    n = SORT_N[size]
    pymoo_cd = _peer("pymoo.operators.survival.rank_and_crowding.metrics")
    emo = _peer("deap.tools.emo")
    f = _op("nichegap")
    out = []
    for m in SORT_M[size]:
        X = _simplex(np.random.default_rng(200 + m), n, m)  # one front
        levels = np.ones(n)
        peers = {}
        if pymoo_cd is not None:
            peers["pymoo calc_crowding_distance"] = lambda X=X: pymoo_cd.calc_crowding_distance(X)
        pop = _deap_population(X) if emo is not None else None
        if pop is not None:
            peers["deap assignCrowdingDist"] = lambda pop=pop: emo.assignCrowdingDist(pop)
        base = lambda X=X: np.argsort(X, axis=0, kind="stable")  # noqa: E731  (the per-objective sorts)
        out.append(Case(f"nichegap (M={m}, one front)", size, f and (lambda X=X: f(X, levels)), peers, base))
    return out


SELECTION_N = {"small": 1_000, "large": 100_000}


def _checked(fn):
    """A peer callable that ran once without error, else None (peer APIs move)."""
    if fn is None:
        return None
    try:
        fn()
    except Exception:
        return None
    return fn


def _deap_selection(fit):
    """DEAP's tournament, roulette and stochastic universal sampling over the same fitness."""
    base, creator, tools = _peer("deap.base"), _peer("deap.creator"), _peer("deap.tools")
    if base is None or creator is None or tools is None:
        return {}
    if not hasattr(creator, "MvxSelFit"):
        creator.create("MvxSelFit", base.Fitness, weights=(1.0,))
        creator.create("MvxSelInd", list, fitness=creator.MvxSelFit)
    inds = []
    for i, v in enumerate(fit):
        ind = creator.MvxSelInd([i])
        ind.fitness.values = (float(v),)
        inds.append(ind)
    n = len(inds)
    return {
        "tournament": _checked(lambda: tools.selTournament(inds, n, 2)),
        "roulette": _checked(lambda: tools.selRoulette(inds, n)),
        "sus": _checked(lambda: tools.selStochasticUniversalSampling(inds, n)),
    }


def _pymoo_tournament(fit):
    """pymoo's binary TournamentSelection over the same fitness (minimising -fitness)."""
    tmod, pmod = _peer("pymoo.operators.selection.tournament"), _peer("pymoo.core.population")
    if tmod is None or pmod is None:
        return None
    pop = pmod.Population.new("F", -np.asarray(fit, dtype=float).reshape(-1, 1))

    def better(pop, P, random_state=None, **kw):
        F = pop.get("F")[:, 0]
        a, b = P[:, 0], P[:, 1]
        return np.where(F[a] <= F[b], a, b)

    sel = tmod.TournamentSelection(func_comp=better, pressure=2)
    rs = np.random.default_rng(5)
    n = len(fit)
    return _checked(lambda: sel._do(None, pop, n, 1, random_state=rs))


def selection_cases(size):
    N = SELECTION_N[size]
    rng = np.random.default_rng(6)
    F = rng.random((N, 1))
    f = F[:, 0]
    rs = np.random.default_rng(7)
    deap = _deap_selection(f)
    pymoo_tour = _pymoo_tournament(f)
    ranks = np.arange(N, 0, -1, dtype=float).cumsum()

    def np_tournament():
        a, b = rs.integers(0, N, N), rs.integers(0, N, N)
        return np.where(f[b] > f[a], b, a)

    def np_roulette():
        c = np.cumsum(f)
        return np.searchsorted(c, rs.random(N) * c[-1], side="right")

    def np_sus():
        c = np.cumsum(f)
        return np.searchsorted(c, (rs.random() + np.arange(N)) * (c[-1] / N), side="right")

    def np_clone():
        return rs.permutation(np.argsort(-f, kind="stable"))

    def np_pair():
        half = N // 2
        return rs.permutation(f.reshape(2, half).argmax(axis=0) * half + np.arange(half))

    def np_dune():
        return np.argsort(-f, kind="stable")[rs.integers(0, (N + 1) // 2, N)]

    def np_fern():
        return np.argsort(-f, kind="stable")[np.searchsorted(ranks, rs.random(N) * ranks[-1], side="right")]

    tour_peers = {"deap selTournament": deap.get("tournament"), "pymoo TournamentSelection": pymoo_tour}
    table = [
        ("pickbest", (F, N), {"numpy argmax + tile": lambda: np.tile(np.argmax(F), N)}, None),
        ("pickclone", (F, N), {}, np_clone),
        ("pickarena", (F, N), tour_peers, np_tournament),
        ("pickelm", (F, N), tour_peers, np_tournament),
        ("pickpair", (F, N // 2), {}, np_pair),
        ("pickamber", (F, N), {"deap selRoulette": deap.get("roulette")}, np_roulette),
        ("pickbirch", (F, N), {"deap selStochasticUniversalSampling": deap.get("sus")}, np_sus),
        ("pickcedar", (F, N), {}, lambda: rs.integers(0, N, N)),
        ("pickdune", (F, N), {}, np_dune),
        ("pickfern", (F, N), {}, np_fern),
    ]
    out = []
    for name, args, peers, baseline in table:
        fn = _op(name)
        out.append(Case(f"{name} (N={N})", size, fn and (lambda fn=fn, args=args: fn(*args)),
                        {k: v for k, v in peers.items() if v is not None}, baseline))
    return out


GROUP_SIZES = {"small": 100, "large": 10_000}


def group_cases(size):
    """pickgroups and migrate at 4 and 16 populations."""
    n = GROUP_SIZES[size]
    rng = np.random.default_rng(8)
    groups, plan = _op("pickgroups"), _op("migrate")
    cedar = _op("pickcedar")
    tools = _peer("deap.tools")
    out = []
    for pops in (4, 16):
        FitnVs = [rng.random((n, 1)) for _ in range(pops)]
        stacked = np.vstack(FitnVs)
        sizes = [n] * pops

        def mask_loop(FitnVs=FitnVs, stacked=stacked, pops=pops):
            picks = cedar(stacked, len(stacked))
            res = []
            for i in range(pops):
                lo, hi = i * n, i * n + n - 1
                res.append((picks[np.where((picks >= lo) & (picks <= hi))[0]] - lo).tolist())
            return res

        def numpy_plan(pops=pops):
            r = np.random.randint(pops)
            fp = (np.arange(pops) + r) % pops
            k = max(1, int(np.float32(n) * np.float32(0.2)))
            emig, stay = [], []
            for i in range(pops):
                o = np.random.choice(n, k, replace=False)
                emig.append(list(o.astype(np.int32)))
                stay.append(np.delete(np.arange(n), o).tolist())
            return stay, [emig[p] for p in fp], fp

        peers = {}
        if tools is not None:
            deme = [[[float(v)] for v in f[:, 0]] for f in FitnVs]
            peers["deap migRing"] = _checked(
                lambda deme=deme: tools.migRing([list(d) for d in deme], max(1, n // 5), lambda d, k: d[:k]))
        out.append(Case(f"pickgroups ({pops} x {n})", size,
                        groups and cedar and (lambda FitnVs=FitnVs: groups("pickcedar", FitnVs)), {},
                        cedar and mask_loop))
        out.append(Case(f"migrate ({pops} x {n})", size, plan and (lambda sizes=sizes: plan(sizes, 0.2)),
                        {k: v for k, v in peers.items() if v is not None}, numpy_plan))
    return out


def _fitness_model():
    """The numpy version of ranking and scaling that the tests check against."""
    import importlib.util
    from pathlib import Path

    path = Path(__file__).resolve().parents[1] / "tests" / "_fitness_model.py"
    modspec = importlib.util.spec_from_file_location("_fitness_model", path)
    mod = importlib.util.module_from_spec(modspec)
    modspec.loader.exec_module(mod)
    return mod


def fitness_cases(size):
    """Fitness assignment against the same computation in vectorised numpy
    (argsort of argsort and unique; the non-linear root by numpy.roots, whose
    companion-matrix eigenvalues are out of reach at the large size, where the
    numpy version is given the root instead)."""
    N, _ = SIZES[size]
    rng = np.random.default_rng(5)
    ObjV = rng.integers(0, N // 2, size=(N, 1)).astype(float)  # ties
    CV = rng.choice([-1.0, 0.0, 0.0, 0.0, 0.5, 2.0], size=(N, 3))
    model = _fitness_model()
    rk, sc = _op("ranking"), _op("scaling")
    root = None if size == "small" else float(np.exp(np.log(2.0) / N))  # a stand-in of the right size
    nonlinear = "numpy (numpy.roots)" if root is None else "numpy (root given)"
    copy = lambda: np.copy(ObjV)  # noqa: E731
    return [
        Case("ranking (linear, CV)", size, rk and (lambda: rk(ObjV, CV)), {"numpy": lambda: model.ranking(ObjV, CV)},
             copy),
        Case("ranking (non-linear, CV)", size, rk and (lambda: rk(ObjV, CV, None, 1, 2)),
             {nonlinear: lambda: model.ranking(ObjV, CV, None, 1, 2, None, root)}, copy),
        Case("scaling (CV)", size, sc and (lambda: sc(ObjV, CV)), {"numpy": lambda: model.scaling(ObjV, CV)}, copy),
        Case("scaling", size, sc and (lambda: sc(ObjV)), {"numpy": lambda: model.scaling(ObjV)}, copy),
    ]


def decomposition_cases(size):
    """Ideal point and the Chebyshev, boundary-intersection and adaptive-weight
    aggregations, at the population size of `size` with 3 and 10 objectives."""
    N = SIZES[size][0]
    tcheb = _peer("pymoo.decomposition.tchebicheff")
    pbi = _peer("pymoo.decomposition.pbi")
    fu, fm, fp, fa = _op("mkutopia"), _op("weighmax"), _op("weighpen"), _op("weighauto")
    out = []
    for M in (3, 10):
        rng = np.random.default_rng(5 + M)
        F = rng.random((N, M))
        W = rng.random((N, M)) + 0.01
        z = F.min(axis=0) - 0.1
        old = z + 0.05

        def numpy_pbi(F=F, W=W, z=z):
            d = F - z
            d1 = np.sum(d * W, axis=1, keepdims=True) / np.linalg.norm(W, axis=1, keepdims=True)
            d2 = np.sqrt(np.abs(np.sum(d * d, axis=1, keepdims=True) - d1 * d1))
            return d1 + 5.0 * d2

        def peers(numpy_fn, pymoo_mod, cls, **kw):
            out = {"numpy vectorised": numpy_fn}
            if pymoo_mod is not None:
                op = getattr(pymoo_mod, cls)(**kw)
                out[f"pymoo {cls}"] = lambda F=F, W=W, z=z: op.do(F, W, ideal_point=z)
            return out

        copy = lambda F=F: np.copy(F)  # noqa: E731
        out.append(Case(f"mkutopia M={M}", size, fu and (lambda F=F, old=old: fu(F, None, None, old)),
                        {"numpy min + minimum": lambda F=F, old=old: np.minimum(F.min(axis=0), old)}, copy))
        out.append(Case(f"weighmax M={M}", size, fm and (lambda F=F, W=W, z=z: fm(F, W, z)),
                        peers(lambda F=F, W=W, z=z: np.max(np.abs(F - z) * W, axis=1, keepdims=True),
                              tcheb, "Tchebicheff"), copy))
        out.append(Case(f"weighpen M={M}", size, fp and (lambda F=F, W=W, z=z: fp(F, W, z)),
                        peers(numpy_pbi, pbi, "PBI", theta=5), copy))

        def numpy_auto(F=F):
            zm = F.min(axis=0)
            weight = ((F - zm) / (F.max(axis=0) - zm + 0.1)).sum(axis=0)
            return (weight * F).sum(axis=1, keepdims=True)

        out.append(Case(f"weighauto M={M}", size, fa and (lambda F=F: fa(F)), {"numpy vectorised": numpy_auto}, copy))
    return out


@functools.lru_cache(maxsize=None)
def _chart_folder():
    """A folder for the charts' SVG files, made at the first chart and removed at exit."""
    folder = tempfile.mkdtemp(prefix="morvex-bench-")
    atexit.register(shutil.rmtree, folder, True)
    return folder + os.sep


def plot_cases(size):
    """Two SVG line charts of a trace of 100 or 10,000 generations, beside the
    same charts drawn with matplotlib directly; the figures are closed after
    every call."""
    import logging
    import warnings

    N = SIZES[size][0]
    trace = np.cumsum(np.random.default_rng(12).random((N, 2)), axis=0)
    plt = _peer("matplotlib.pyplot")
    f = _op("logchart")
    if plt is None:
        return [Case("logchart", size, None)]
    plt.switch_backend("Agg")
    # logchart asks for the font SimHei; where it is missing, matplotlib says so at every text
    logging.getLogger("matplotlib.font_manager").setLevel(logging.ERROR)

    def closed(draw):
        def run():
            folder = _chart_folder()
            with warnings.catch_warnings():
                warnings.simplefilter("ignore")  # show() on a non-interactive backend
                draw(folder)
            plt.close("all")
        return run

    def matplotlib_charts(folder):
        for k, title in enumerate(("A", "B")):
            plt.figure()
            plt.plot(trace[:, k], label=title.lower())
            plt.legend()
            plt.xlabel("Number of Generation")
            plt.ylabel("Value")
            plt.title(title)
            plt.savefig(folder + "mpl" + title + ".svg", dpi=600, bbox_inches="tight")

    return [Case("logchart", size, f and closed(lambda folder: f(trace, [["a"], ["b"]], [["A"], ["B"]], folder)),
                 {"matplotlib plot + savefig": closed(matplotlib_charts)})]


def _same_rows(a, b):
    """The same set of points, once both are lifted to the 1e-6 floor."""
    a, b = np.maximum(a, 1e-6), np.maximum(np.asarray(b, float), 1e-6)
    sort = lambda X: X[np.lexsort(X.T[::-1])]  # noqa: E731
    return a.shape == b.shape and np.allclose(sort(a), sort(b), rtol=0, atol=1e-12)


def refpoint_cases(size):
    """Reference points on the simplex and the grid, and distance matrices."""
    f_s, f_l, f_p = _op("mksimplex"), _op("mklattice"), _op("pairmetric")
    rd = _peer("pymoo.util.ref_dirs")
    tools = _peer("deap.tools")
    out = []
    simplex = {"small": [(3, 12), (5, 6), (8, 4), (10, 3)], "large": [(10, 12)]}[size]
    for M, H in simplex:
        peers = {}
        mine = f_s(M, None, H)[0] if f_s else None
        if rd is not None:
            peers["pymoo das-dennis"] = lambda M=M, H=H: rd.get_reference_directions("das-dennis", M, n_partitions=H)
        if tools is not None:
            peers["deap uniform_reference_points"] = lambda M=M, H=H: tools.uniform_reference_points(M, p=H)
        if mine is not None:
            for name, fn in peers.items():
                if not _same_rows(mine, fn()):
                    raise AssertionError(f"mksimplex({M}, None, {H}) and {name} give different points")
        rows = math.comb(H + M - 1, M - 1)
        out.append(Case(f"mksimplex M={M} H={H}", size, f_s and (lambda M=M, H=H: f_s(M, None, H)), peers,
                        lambda rows=rows, M=M, H=H: np.ones((rows, M)) / H))

    def meshgrid_grid(Dim, NUM):
        n = int(NUM ** (1 / Dim))
        X = np.meshgrid(*([np.linspace(0, 1, n)] * Dim))
        return np.hstack([x.reshape(-1, 1) for x in X])

    Dim, NUM = {"small": (3, 1000), "large": (4, 30**4)}[size]
    rows = int(NUM ** (1 / Dim)) ** Dim
    out.append(Case(f"mklattice Dim={Dim}", size, f_l and (lambda: f_l(Dim, NUM)),
                    {"numpy meshgrid + hstack": lambda: meshgrid_grid(Dim, NUM)},
                    lambda: np.ones((rows, Dim))))

    rng = np.random.default_rng(8)
    na, nb = {"small": (100, 30), "large": (10_000, 300)}[size]
    X, Y = rng.random((na, 10)), rng.random((nb, 10))
    dist = _peer("scipy.spatial.distance")
    for metric in ("euclidean", "cityblock", "cosine"):
        peers = {"scipy cdist": lambda metric=metric: dist.cdist(X, Y, metric)} if dist else {}
        out.append(Case(f"pairmetric {metric}", size, f_p and (lambda metric=metric: f_p(X, Y, metric)), peers,
                        lambda: X @ Y.T))
    return out


def segment_cases(size):
    """Segment moves, inversions and swaps of permutation rows (every row
    mutates) and bit flips at 1/L per gene; numpy's vectorised row
    rearrangement is the common peer."""
    N, L = SIZES[size]
    rng = np.random.default_rng(9)
    perm = np.array([rng.permutation(L) for _ in range(N)], dtype=np.int32)
    bits = rng.integers(0, 2, (N, L)).astype(np.int32)
    FieldDR = np.vstack([np.zeros(L), np.full(L, L - 1.0), np.ones(L)])
    rs = np.random.default_rng(10)
    tools = _peer("deap.tools")
    bitflip = _peer("pymoo.operators.mutation.bitflip")
    inversion = _peer("pymoo.operators.mutation.inversion")
    rows, J = np.arange(N)[:, None], np.arange(L)[None, :]

    def numpy_reverse():
        a, b = np.sort(rs.integers(0, L + 1, (2, N, 1)), axis=0)
        return np.take_along_axis(perm, np.where((J >= a) & (J < b), a + b - 1 - J, J), axis=1)

    def numpy_shift():
        n = rs.integers(1, L, (N, 1))
        s, t = rs.integers(0, L - n + 1), rs.integers(0, L - n + 1)
        r = np.where(J < t, J, J - n)  # position in the row without the segment
        idx = np.where((J >= t) & (J < t + n), s + J - t, np.where(r < s, r, r + n))
        return np.take_along_axis(perm, idx, axis=1)

    def numpy_swap():
        out = perm.copy()
        a = rs.integers(0, L, N)
        b = (a + 1 + rs.integers(0, L - 1, N)) % L
        out[rows[:, 0], a], out[rows[:, 0], b] = perm[rows[:, 0], b], perm[rows[:, 0], a]
        return out

    def numpy_flip():
        return np.where(rs.random((N, L)) < 1.0 / L, 1 - bits, bits)

    def peers(**kw):
        return {k: v for k, v in kw.items() if v is not None}

    def deap_rows(op, pop, *extra):
        return tools and (lambda: [op(list(r), *extra) for r in pop.tolist()])

    prob = _pymoo_problem(L, np.zeros(L), np.ones(L), bool)
    table = [
        ("pertshift", lambda f: f("P", perm, FieldDR), peers(**{"numpy vectorised": numpy_shift})),
        ("pertreverse", lambda f: f("P", perm, FieldDR), peers(**{
            "numpy vectorised": numpy_reverse,
            "pymoo InversionMutation": inversion and (
                lambda: inversion.InversionMutation(prob=1.0)._do(None, perm, random_state=rs))})),
        ("pertexch", lambda f: f("P", perm, FieldDR), peers(**{
            "numpy vectorised": numpy_swap,
            "deap mutShuffleIndexes": deap_rows(tools.mutShuffleIndexes, perm, 1.0 / L) if tools else None})),
        ("pertbits", lambda f: f("BG", bits), peers(**{
            "numpy vectorised": numpy_flip,
            "deap mutFlipBit": deap_rows(tools.mutFlipBit, bits, 1.0 / L) if tools else None,
            "pymoo BitflipMutation": bitflip and (
                lambda: bitflip.BitflipMutation(prob=1.0, prob_var=1.0 / L)._do(prob, bits.astype(bool),
                                                                                random_state=rs))})),
    ]
    out = []
    for name, call, case_peers in table:
        f = _op(name)
        base = perm if name != "pertbits" else bits
        out.append(Case(name, size, f and (lambda f=f, call=call: call(f)), case_peers,
                        lambda base=base: np.copy(base)))
    return out


# Every group of cases, in the order of the report; a new family adds its line.
GROUPS = [
    overhead_cases,
    replica_cases,
    descriptor_cases,
    creation_cases,
    decode_cases,
    encode_cases,
    repair_cases,
    crossover_cases,
    permutation_cases,
    recombination_cases,
    mutation_cases,
    genewise_mutation_cases,
    segment_cases,
    fitness_cases,
    selection_cases,
    group_cases,
    refpoint_cases,
    niche_cases,
    decomposition_cases,
    sorting_cases,
    crowding_cases,
    plot_cases,
]


def build(size):
    return [case for group in GROUPS for case in group(size)]
