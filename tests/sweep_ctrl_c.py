"""The Ctrl-C sweep: every public function, grown along every dimension that
grows its cost, must answer Ctrl-C within half a second of CPU time.

Not part of the default test run (its file name does not match `test_*.py`;
it takes minutes and gigabytes): run it by naming it,

    python -m pytest -q tests/sweep_ctrl_c.py
    python -m pytest -q -s tests/sweep_ctrl_c.py -k pertbits   # one function, its figures printed

(.ci/run does, in a job of its own, not under the sanitizers).  One test per
function and dimension, so that a failure names both.

DIMS holds, for every public function, the dimensions that grow its cost,
each with a builder of its arguments at size s and a first size that is
already some milliseconds of work.  For each one a child process (one per
function, its dimensions in turn; as many children at once as there are
cores and as half the available memory holds at MEMORY_CAP each, or
MORVEX_SWEEP_JOBS) grows s, by four while a call is far below TARGET and by
two near it, until one call takes TARGET seconds of CPU time or the next
call's resident memory would pass MEMORY_CAP (2.5 GiB).

Through every call a timer sends SIGINT every 10 ms of the process's CPU
time to the main thread, and the Python handler records that CPU time and
returns.  A handler only runs when compiled code polls (the kernels' stop
check) or when Python code runs, so the largest gap between consecutive
records (the call's start and end included) is the longest stretch in which
Ctrl-C could not be answered.  The process's CPU time is the main thread's:
a call runs there from start to end, and BLAS runs on one thread, the main
one.

In the last call the longest stretch must be at most DEAF, and at most SHARE
of a call of TARGET / 2 or more unless it stayed put since the size before
(a bounded block): a stretch that grows with the call is deaf at the sizes
past the memory cap, which a caller may use; a stretch of at most FLOOR
passes whatever its share.  A last call that fails is made once more, and
the dimension fails only if that one fails too: a stall of a busy machine
(a page fault, counted in the CPU time) seldom comes back, a stretch of the
kernel's own does.  MORVEX_SWEEP_TARGET and
MORVEX_SWEEP_MEMORY (GiB) set a longer or larger sweep.

A dimension whose only unpolled work is numpy's own single calls (a pass
over an argument or a matrix, a sort, a factorisation: one call that
cannot be cut without changing its bits) may stay deaf: its row names the
call, its own CPU time measured alone at the dimension's last size, and the
size from which it passes DEAF (`numpy_call`), and README's list of numpy
work left unpolled names it too.  The figures are a slow core's (about 10 G
multiply-adds a second, one BLAS thread) with every core of the machine
busy, over three runs.  Nothing of morvex's own is exempt.
"""
import importlib
import json
import os
import subprocess
import sys
import types
from collections import namedtuple
from concurrent.futures import ThreadPoolExecutor

import numpy as np
import pytest

# CPU seconds of the call a dimension is grown to
TARGET = float(os.environ.get("MORVEX_SWEEP_TARGET", "1"))
DEAF = 0.5  # CPU seconds: the longest stretch allowed without an answer
# The longest stretch as a share of a call of TARGET / 2 or more, when it
# grew with the size: a stretch that grows with the call (a tenth of a
# second-long call is half a second in a call of five, which the sizes past
# the memory cap reach) is deaf too.
SHARE = 0.1
# CPU seconds: a stretch this short passes whatever its share (on a busy
# host the page faults of fresh memory alone can take a few tenths of a second)
FLOOR = 0.35
# bytes (2.5 GiB): the largest resident memory a child's call may reach
MEMORY_CAP = int(float(os.environ.get("MORVEX_SWEEP_MEMORY", "2.5")) * 2**30)
MAX_STEPS = 16

# function: "<module>" or "<module>.<attribute>" of morvex.core; dim: what
# grows; build(s): the arguments at size s; start: the first size; limit: the
# largest size, where the cost stops growing; raises: the call ends with this
# exception (its run until then is measured); numpy_call: numpy's single call
# left deaf, its figure and the size from which it passes DEAF.
# left: why a dimension known to be deaf is not mended yet (its test is
# expected to fail and says why).
Dim = namedtuple("Dim", "function dim build start limit raises numpy_call left", defaults=(None, None, None, None))

A = np.array
rng = np.random.default_rng(1)


def fn_path(function):
    """The module and attribute of a function's name: "name" or "module.attr"
    in morvex.core, or "package.module:attr"."""
    if ":" in function:
        return function.split(":")
    module, name = function.split(".") if "." in function else (function, function)
    return "morvex.core." + module, name


def ri_field(n, lo=0.0, hi=1.0, kind=0.0):
    """A FieldDR of n variables (lower, upper, kind), each of its rows a
    broadcast of one value: no memory however many variables."""
    return np.broadcast_to(A([[lo], [hi], [kind]]), (3, n))


def field_d(n, bits=25.0, kind=0.0):
    """A FieldD of n variables of `bits` bits each, broadcast."""
    return np.broadcast_to(A([[bits], [0.0], [9.0], [1.0], [0.0], [1.0], [1.0], [kind]]), (8, n))


def random(rows, cols):
    return rng.random((rows, cols))


def with_nan(X):
    X[0, 0] = np.nan
    return X


def perm_rows(n, L=10):
    return np.tile(np.arange(L, dtype=np.int32), (n, 1))


def two_perms(n):
    return np.vstack([np.arange(n, dtype=np.int32), np.arange(n, dtype=np.int32)[::-1]])


# numpy's minimum of the minimisation space's ObjV over its rows
IDEAL_POINT = "numpy's minimum of ObjV over its rows (the ideal point)"
# The cosine functions' products that stay numpy's one call (refpoints/matprod.hpp):
# blocks would change their bits, or there are too few rows for two blocks.
SELF_PRODUCT = "numpy's one product of the unit rows with their own transpose (a symmetric rank-k update, never cut)"
FEW_ROWS_PRODUCT = "numpy's one product of A's 50 unit rows with B's (too few rows of A for two blocks)"
# weighauto's aggregation: numpy's max, min, subtraction, division, sums and
# product over the working matrix, polled between them
WEIGHAUTO_PASSES = ("numpy's passes over the working matrix, one call each (the longest: ObjV - min and its quotient, "
                    "each writing a new matrix)")

CROSSOVERS = ("cxtwo", "cxriffle", "cxrun", "cxriffrun", "mixpick", "cxflat", "cxone", "cxcoin")
RECOMBINATIONS = ("mixray", "mixmid", "mixgauss", "mixsimbin")
CREATORS = ("mkmixed", "mkwhole", "mkcont")
GENE_MUTATIONS = ("pertnormal", "pertflat", "pertpower", "pertshift", "pertreverse", "pertexch", "pertbreed")
PICKS = ("pickbest", "pickclone", "pickamber", "pickbirch", "pickcedar", "pickdune", "pickelm", "pickfern")
LAYERS = ("layertree", "layerseq", "layerelim")

DIMS = [
    # create
    Dim("mkdesc", "variables (RI)", lambda s: ("RI", np.zeros(s), np.tile([[0.0], [1.0]], s)), 10**5),
    Dim("mkdesc", "variables (BG)", lambda s: ("BG", np.zeros(s), np.tile([[0.0], [1.0]], s), None, np.full(s, 3)),
        10**5),
    Dim("mkbits", "rows", lambda s: (s, 1), 10**6),
    Dim("mkbits", "genes", lambda s: (1, s), 10**6),
    *[d for name in CREATORS for d in (
        Dim(name, "rows", lambda s: (s, A([[0.0], [9.0], [1.0]])), 10**6),
        Dim(name, "rows, Parallel", lambda s: (s, A([[0.0], [9.0], [1.0]]), True), 10**6),
        Dim(name, "genes", lambda s: (1, ri_field(s, 0.0, 9.0, 1.0)), 10**6),
        Dim(name, "genes, Parallel", lambda s: (2, ri_field(s, 0.0, 9.0, 1.0), True), 10**6),
    )],
    Dim("mkperm", "rows", lambda s: (s, A([[0.0], [9.0], [1.0]])), 10**5),
    Dim("mkperm", "rows, Parallel", lambda s: (s, A([[0.0], [9.0], [1.0]]), True), 10**5),
    Dim("mkperm", "genes", lambda s: (2, A([[0.0], [s - 1.0], [1.0]])), 10**5),
    Dim("mkpop", "rows (RI)", lambda s: ("RI", s, A([[0.0], [9.0], [1.0]])), 10**6),
    Dim("mkpop", "genes (RI)", lambda s: ("RI", 1, ri_field(s, 0.0, 9.0, 1.0)), 10**6),
    Dim("mkpop", "rows (P), Parallel", lambda s: ("P", s, A([[0.0], [9.0], [1.0]]), True), 10**5),
    Dim("mkpop", "rows (BG)", lambda s: ("BG", s, np.ones((1, 8))), 10**6),

    # coding
    *[d for name, kind in (("decmix", 1.0), ("decfloat", 0.0), ("decwhole", 1.0)) for d in (
        Dim(name, "rows", lambda s, kind=kind: (np.ones((s, 25), np.int32), field_d(1, 25.0, kind)), 10**5),
        Dim(name, "variables", lambda s, kind=kind: (np.ones((1, 2 * s), np.int32), field_d(s, 2.0, kind)), 10**5),
        Dim(name, "variables, Parallel",
            lambda s, kind=kind: (np.ones((2, 2 * s), np.int32), field_d(s, 2.0, kind), True), 10**5),
    )],
    Dim("encmix", "rows", lambda s: (np.full((s, 1), 5.0), field_d(1)), 10**5),
    Dim("encmix", "variables", lambda s: (np.full((1, s), 5.0), field_d(s)), 10**5),

    # repair
    Dim("clampback", "rows", lambda s: ("RI", np.full((s, 1), 2.0), ri_field(1), 4), 10**6),
    Dim("clampback", "genes", lambda s: ("RI", np.full((1, s), 2.0), ri_field(s), 4), 10**6),
    # cyclic repair of values that fmod walks a thousand binary orders down
    Dim("clampback", "genes, far values",
        lambda s: ("RI", np.full((1, s), 1e300), np.broadcast_to(A([[0.0], [1e-14], [0.0]]), (3, s)), 2), 10**5),
    Dim("clampback", "genes, Parallel", lambda s: ("RI", np.full((2, s), 2.0), ri_field(s), 1, True), 10**6),

    # crossover and recombination
    *[d for name in CROSSOVERS for d in (
        Dim(name, "rows", lambda s: (np.zeros((s, 1)), 1.0), 10**6),
        Dim(name, "rows, Parallel", lambda s: (np.zeros((s, 1)), 1.0, False, None, True), 10**6),
        Dim(name, "rows, Half_N (global)", lambda s: (np.zeros((s, 1)), 1.0, s, None, True), 10**6),
        Dim(name, "genes", lambda s: (np.zeros((2, s)), 1.0), 10**6),
        Dim(name, "genes, GeneID", lambda s: (np.zeros((2, s)), 1.0, False, np.arange(s)[::-1]), 10**6),
    )],
    *[d for name in RECOMBINATIONS for d in (
        Dim(name, "rows", lambda s: (np.zeros((s, 1)), 1.0), 10**6),
        Dim(name, "rows, Parallel", lambda s: (np.zeros((s, 1)), 1.0, False, None, True), 10**6),
        Dim(name, "rows, Half_N (global)", lambda s: (np.zeros((s, 1)), 1.0, s, None, True), 10**6),
        Dim(name, "genes", lambda s: (np.zeros((2, s)), 1.0), 10**6),
    )],
    *[d for name in ("cxmatch", "cxorder") for d in (
        Dim(name, "rows", lambda s: (perm_rows(s), 1.0), 10**5),
        Dim(name, "rows, Parallel",
            lambda s, name=name: (perm_rows(s), 1.0, False) + ((1, True) if name == "cxmatch" else (True,)), 10**5),
        Dim(name, "rows, Half_N (global)", lambda s: (perm_rows(s), 1.0, s), 10**5),
        Dim(name, "genes", lambda s: (two_perms(s), 1.0), 10**5),
        # the extremes of a view of one value, taken in place, before the refusal
        Dim(name, "cells of a broadcast view", lambda s: (np.broadcast_to(np.zeros(1), (s, s)),), 2**10,
            limit=2**24, raises="RuntimeError"),
    )],

    # mutation
    Dim("pertperm", "rows", lambda s: ("P", perm_rows(s), A([[0] * 10, [9] * 10]), 0.5, 1), 10**5),
    Dim("pertperm", "rows, Parallel", lambda s: ("P", perm_rows(s), A([[0] * 10, [9] * 10]), 0.5, 1, True), 10**5),
    Dim("pertperm", "genes", lambda s: ("P", two_perms(s), np.tile([[0], [s - 1]], s), 0.5, 10), 10**5),
    Dim("pertdiff", "rows", lambda s: ("RI", np.zeros((s, 1)), ri_field(1), None, 0.5, 4), 10**5),
    Dim("pertdiff", "genes", lambda s: ("RI", np.zeros((1, s)), ri_field(s), None, 0.5, 4), 10**5),
    Dim("pertdiff", "Mask_N (count)", lambda s: ("RI", np.zeros((2, 1)), ri_field(1), None, 0.5, 1, s, True), 10**6),
    Dim("pertdiff", "Mask_N (mask)",
        lambda s: ("RI", np.zeros((2, 1)), ri_field(1), None, 0.5, 1, np.ones((s, 1), bool), True), 10**6),
    *[d for name in GENE_MUTATIONS for d in (
        Dim(name, "rows", lambda s: ("RI", np.full((s, 3), 0.5), ri_field(3), 1.0), 10**5),
        Dim(name, "rows, Parallel",
            lambda s, name=name: ("RI", np.full((s, 3), 0.5), ri_field(3), 1.0) + PARALLEL_AT[name], 10**5),
        Dim(name, "genes", lambda s: ("RI", np.full((1, s), 0.5), ri_field(s), 1.0), 10**5),
        Dim(name, "genes, Parallel",
            lambda s, name=name: ("RI", np.full((2, s), 0.5), ri_field(s), 1.0) + PARALLEL_AT[name], 10**5),
    )],
    Dim("pertexch", "rows (BG)", lambda s: ("BG", np.zeros((s, 2), np.int32), None, 0.5, True), 10**5),
    Dim("pertbreed", "genes, Gradient 1075", lambda s: ("RI", np.full((1, s), 0.5), ri_field(s), 1.0, 0.5, 1075),
        10**4),
    Dim("pertbreed", "Gradient", lambda s: ("RI", np.full((2, 1), 0.5), ri_field(1), 1.0, 0.5, s), 10**3,
        limit=2**31 - 1),
    Dim("pertbits", "rows", lambda s: ("BG", np.zeros((s, 1), np.int32), None, 0.5), 10**6),
    Dim("pertbits", "rows, Parallel", lambda s: ("BG", np.zeros((s, 1), np.int32), None, 0.5, True), 10**6),
    Dim("pertbits", "genes", lambda s: ("BG", np.zeros((1, s), np.int32), None, 0.5), 10**6),

    # selection
    Dim("ranking", "rows", lambda s: (random(s, 1),), 10**5),
    Dim("ranking", "rows, NaN and Mask",
        lambda s: (with_nan(random(s, 1)), None, None, 0, 2, np.arange(s, dtype=float)), 10**5),
    Dim("ranking", "rows, CV", lambda s: (random(s, 1), random(s, 3)), 10**5),
    Dim("ranking", "CV columns", lambda s: (random(100, 1), random(100, s)), 10**4),
    Dim("scaling", "rows", lambda s: (random(s, 1), random(s, 1)), 10**5),
    Dim("scaling", "CV columns", lambda s: (random(100, 1), random(100, s)), 10**4),
    *[d for name in PICKS for d in (
        Dim(name, "Nsel", lambda s: (A([[1.0], [3.0], [2.0], [0.5], [2.5]]), s), 10**6),
        Dim(name, "Nsel, int population", lambda s: (2**31 - 1, s), 10**6),
        Dim(name, "rows", lambda s: (random(s, 1) + 0.5, 3), 10**6,
            numpy_call="numpy's argmax of FitnV_N: 0.34 s at 2.56e8 rows, past 0.5 s from about 4e8"
            if name == "pickbest" else None),
    )],
    Dim("pickarena", "Nsel", lambda s: (A([[1.0], [3.0], [2.0], [0.5], [2.5]]), s), 10**6),
    Dim("pickarena", "Nsel, Parallel", lambda s: (5, s, 4, True), 10**6),
    Dim("pickarena", "Tour", lambda s: (random(s, 1), 100, s, True), 10**5),
    Dim("pickarena", "rows", lambda s: (random(s, 1), 3), 10**6),
    Dim("pickpair", "Nsel", lambda s: (random(2 * s, 1), s), 10**6),
    Dim("pickpair", "Nsel, int population", lambda s: (2 * s, s), 10**6),
    Dim("pickpair", "rows", lambda s: (random(s, 1), 2), 10**6),
    Dim("pickgroups", "NSel (pickarena)", lambda s: ("pickarena", [random(100, 1), random(50, 1)], s), 10**6),
    Dim("pickgroups", "NSel (pickcedar)", lambda s: ("pickcedar", [np.ones((3, 1))], s), 10**5),
    Dim("pickgroups", "rows (pickarena)", lambda s: ("pickarena", [random(s, 1), random(s, 1)]), 10**6),
    Dim("pickgroups", "populations", lambda s: ("pickcedar", [np.ones((1, 1))] * s), 10**4),
    Dim("migrate", "population size", lambda s: ([s, s],), 10**5),
    Dim("migrate", "population size, Replacement", lambda s: ([s, s], 0.2, 0, 0, 1, None, False), 10**5),
    Dim("migrate", "population size, FitnVs",
        lambda s: ([s, s], 1.0, 1, 1, 0, [random(s, 1), random(s, 1)]), 10**5),
    Dim("migrate", "population size, FitnVs with ties",
        lambda s: ([s, s], 1.0, 1, 1, 0, [np.ones((s, 1)), np.ones((s, 1))]), 10**5,
        numpy_call="numpy's argsort of the negated column, ties in numpy's own order: 0.03 s at 3.2e6 members "
                   "(0.12 s on fresh memory); past 0.5 s from 1.02e8 (1.88 s; 0.34 s at 5.12e7)"),
    Dim("migrate", "populations", lambda s: ([10] * s, 0.2, 2), 10**4),

    # sorting
    *[d for name in LAYERS for d in (
        Dim(name, "rows", lambda s: (random(s, 2),), 10**3 if name == "layerelim" else 10**4),
        Dim(name, "rows, NaN", lambda s: (with_nan(random(s, 4)),), 10**3 if name == "layerelim" else 10**4),
        Dim(name, "objectives", lambda s: (random(100, s),), 10**4),
        Dim(name, "objectives, NaN", lambda s: (with_nan(np.zeros((100, s))),), 10**4),
        Dim(name, "CV columns", lambda s: (random(100, 2), None, None, random(100, s)), 10**4),
        # rows that hold NaN in the same place: numpy's unique of the rows decides their order
        Dim(name, "rows, NaN in each", lambda s: (np.c_[np.full(s, np.nan), rng.random(s)],),
            10**3 if name == "layerelim" else 10**4),
    )],
    Dim("layertree", "rows alike in objective 1", lambda s: (np.c_[np.zeros(s), rng.random(s)],), 10**5),
    Dim("nichegap", "rows", lambda s: (random(s, 3), np.ones(s)), 10**5),
    Dim("nichegap", "rows, enhanceFlag", lambda s: (random(s, 3), np.ones(s), True), 10**5),
    Dim("nichegap", "rows alike in objective 1, enhanceFlag",
        lambda s: (np.c_[np.zeros(s), rng.random(s)], np.ones(s), True), 10**5),
    Dim("nichegap", "objectives", lambda s: (random(100, s), np.ones(100)), 10**4),

    # reference points
    Dim("mksimplex", "NUM", lambda s: (3, s), 10**5),
    Dim("mksimplex", "Div", lambda s: (3, None, s), 100),
    # rows counted until numpy refuses to hold them
    Dim("mksimplex", "Dim", lambda s: (s, None, 1), 10**5, raises="MemoryError"),
    # Python's exact binomial of fewer than 518 factors whatever n; from 518
    # on (C(2m, m) > 2^1030) refused at once
    Dim("mksimplex.comb", "n", lambda s: (s, 2), 10**4),
    Dim("mksimplex.comb", "m", lambda s: (2 * s, s), 16, raises="OverflowError"),
    Dim("mklattice", "NUM", lambda s: (2, s), 10**5),
    Dim("mklattice", "Dim", lambda s: (s.bit_length() - 1, s), 2**10),
    Dim("pairmetric", "rows", lambda s: (random(s, 3), random(s, 3)), 10**3),
    Dim("pairmetric", "objectives", lambda s: (random(100, s), random(100, s)), 10**4),
    Dim("pairmetric", "rows, cosine", lambda s: (random(s, 1000),) * 2 + ("cosine",), 500,
        numpy_call=SELF_PRODUCT + ": 2.7 to 3.2 s at 8000 rows x 1000, past 0.5 s from about 3300 rows"),
    Dim("pairmetric", "objectives, cosine", lambda s: (random(500, s),) * 2 + ("cosine",), 10**3,
        numpy_call=SELF_PRODUCT + ": 0.75 to 0.86 s at 500 rows x 64000, past 0.5 s from about 40000 objectives"),
    Dim("pairmetric", "rows of B, cosine", lambda s: (random(50, 3), random(s, 3), "cosine"), 10**4,
        numpy_call=FEW_ROWS_PRODUCT + ": 0.6 to 1.5 s at 2.56e6 rows x 3, 1.8 s at 5.12e6, past 0.5 s from about "
                   "1e6 rows"),
    Dim("pairmetric", "rows, cityblock", lambda s: (random(s, 3),) * 2 + ("cityblock",), 10**3),
    Dim("anchorniche", "rows", lambda s: (random(s, 3), np.ones(s), 1, s - 1, random(10, 3)), 10**4,
        numpy_call="numpy's copy of the candidates, ObjV[candMask] (the longest of the level split's passes, one "
                   "call each): 0.14 to 0.17 s at 2.56e6 rows x 3; past 0.5 s from about 8e6 rows"),
    Dim("anchorniche", "objectives", lambda s: (random(1000, s), np.ones(1000), 1, 999, random(10, s)), 10**3,
        numpy_call="numpy.linalg.det, then numpy.linalg.solve, of the M x M extreme points (an LU factorisation "
                   "each): 2.0 to 2.5 s each at 4000 objectives; past 0.5 s from about 2400"),
    Dim("anchorniche", "reference points", lambda s: (random(1000, 3), np.ones(1000), 1, 999, random(s, 3)), 10**3),
    Dim("anchorniche.cos_simularity", "rows", lambda s: (random(s, 1000),) * 2 + (True,), 500),
    Dim("anchorniche.cos_simularity", "objectives", lambda s: (random(500, s),) * 2 + (True,), 10**3),
    Dim("anchorniche.cos_simularity", "rows of B", lambda s: (random(50, 3), random(s, 3), True), 10**4,
        numpy_call=FEW_ROWS_PRODUCT + ": 0.6 to 1.1 s at 2.56e6 rows x 3, 1.4 to 2.2 s at 5.12e6, past 0.5 s from "
                   "about 1e6 rows"),
    Dim("anchorguide", "rows", lambda s: (random(s, 3), random(100, 3), 2.0), 10**4),
    Dim("anchorguide", "objectives", lambda s: (random(1000, s), random(100, s), 2.0), 10**3),
    Dim("anchorguide", "reference points", lambda s: (random(1000, 3), random(s, 3), 2.0), 10**3,
        numpy_call=SELF_PRODUCT + " (the reference vectors' cosines): 0.65 to 1.2 s at 8000 reference points x 3; "
                   "past 0.5 s from about 6000"),
    Dim("anchorguide.cos_pairmetric", "rows", lambda s: (random(s, 1000),) * 2 + (True,), 500),
    Dim("anchorguide.cos_pairmetric", "objectives", lambda s: (random(500, s),) * 2 + (True,), 10**3),
    Dim("anchorguide.cos_pairmetric", "rows of B", lambda s: (random(50, 3), random(s, 3), True), 10**4,
        numpy_call=FEW_ROWS_PRODUCT + ": 0.6 to 1.2 s at 2.56e6 rows x 3, 1.1 to 2.0 s at 5.12e6, past 0.5 s from "
                   "about 1e6 rows"),
    Dim("anchorguide.cos_simularity_self_and_modify_the_eye_elements", "rows", lambda s: (random(s, 1000), True), 500,
        numpy_call=SELF_PRODUCT + ": 2.6 to 3.0 s at 8000 rows x 1000, past 0.5 s from about 3500 rows"),
    Dim("anchorguide.cos_simularity_self_and_modify_the_eye_elements", "objectives",
        lambda s: (random(500, s), True), 10**3,
        numpy_call=SELF_PRODUCT + ": 0.6 to 0.8 s at 500 rows x 64000, 1.4 to 1.8 s at 128000, past 0.5 s from "
                   "about 45000 objectives"),

    # decomposition
    Dim("mkutopia", "rows", lambda s: (random(s, 3), random(s, 2)), 10**5,
        numpy_call=IDEAL_POINT + ": 0.77 to 1.03 s at 1.28e7 rows x 3, past 0.5 s from about 7e6"),
    Dim("mkutopia", "objectives", lambda s: (random(100, s),), 10**5,
        numpy_call=IDEAL_POINT + ": 0.61 to 0.76 s at 100 rows x 3.2e6, past 0.5 s from about 2.5e6"),
    Dim("mkutopia", "CV columns", lambda s: (random(100, 3), random(100, s)), 10**5),
    Dim("weighmax", "rows", lambda s: (random(s, 3), random(s, 3), np.zeros(3)), 10**5),
    Dim("weighmax", "rows, default ideal point", lambda s: (random(s, 3), random(s, 3)), 10**5,
        numpy_call=IDEAL_POINT + ": 0.87 to 1.0 s at 1.28e7 rows x 3, past 0.5 s from about 7e6"),
    Dim("weighmax", "objectives", lambda s: (random(10, s), random(10, s), np.zeros(s)), 10**5),
    Dim("weighpen", "rows", lambda s: (random(s, 3), random(s, 3), np.zeros(3)), 10**5),
    Dim("weighpen", "rows, default ideal point", lambda s: (random(s, 3), random(s, 3)), 10**5,
        numpy_call=IDEAL_POINT + ": 0.80 to 0.98 s at 1.28e7 rows x 3, past 0.5 s from about 7e6"),
    Dim("weighpen", "objectives", lambda s: (random(1, s), random(3, s), np.zeros(s)), 10**5),
    Dim("weighauto", "rows", lambda s: (random(s, 10),), 10**5,
        numpy_call=WEIGHAUTO_PASSES + ": 0.24 to 0.29 s at 3.2e6 rows x 10, 0.88 s on memory fresh to the VM; past "
                   "0.5 s from 6.4e6 rows"),
    Dim("weighauto", "objectives", lambda s: (random(100, s),), 10**4,
        numpy_call=WEIGHAUTO_PASSES + ": 0.36 to 1.7 s at 100 x 6.4e5 (the more on memory fresh to the VM), "
                   "0.10 s at 100 x 3.2e5; past 0.5 s from 100 x 6.4e5"),
    Dim("weighauto", "CV columns", lambda s: (random(100, 2), random(100, s)), 10**4),

    # plotting
    Dim("logchart", "rows of the trace", lambda s: (random(s, 2), [["a"], ["b"]], None, CHARTS), 10**4,
        left="pyplot's savefig draws the figure once more on its canvas after saving it, each line one call of "
             "matplotlib's Agg renderer; the module calls plt.savefig as it is"),
]

# The harness itself: a loop that states its cost answers, one that
# understates it (a block of seconds between two polls) and a call that
# never polls do not.
HARNESS = [
    Dim("_polled.spin", "units of a stated cost", lambda s: (s, 1000, 1000), 10**3),
    Dim("_polled.spin", "units of an understated cost", lambda s: (s, 1, 2000), 10**3),
    Dim("builtins:sum", "a range", lambda s: (range(s),), 10**6),
]

# The Parallel flag's position after the first four arguments of each gene mutation.
PARALLEL_AT = {
    "pertnormal": (False, False, 1, True), "pertflat": (False, False, 1, True), "pertpower": (20, 1, True),
    "pertshift": (None, 0, True), "pertreverse": (None, True), "pertexch": (True,), "pertbreed": (0.5, 20, 1, True),
}
CHARTS = os.path.join(os.environ.get("TMPDIR", "/tmp"), "morvex-sweep-charts-") + os.sep

# ------------------------------------------------------------ the child --

CHILD_SCRIPT = r"""
import gc, importlib, json, math, resource, signal, sys, time
import numpy as np
import sweep_ctrl_c as S
from models import CLOCK_PROCESS_CPUTIME_ID, cpu_timer

function = sys.argv[1]
module, name = S.fn_path(function)
fn = getattr(importlib.import_module(module), name)
dims = [d for d in S.DIMS + S.HARNESS if d.function == function]


# the process's CPU clock; each signal sent to the main thread, where
# Python runs its handlers
set_timer = cpu_timer(CLOCK_PROCESS_CPUTIME_ID, signal.SIGINT)


def arm(seconds):
    set_timer(seconds, seconds)


# a guard against a runaway call: MemoryError ends the dimension's growth
resource.setrlimit(resource.RLIMIT_AS, (4 * S.MEMORY_CAP, resource.getrlimit(resource.RLIMIT_AS)[1]))
records = []
signal.signal(signal.SIGINT, lambda signum, frame: records.append(time.process_time()))


def status(key):
    with open("/proc/self/status") as f:
        for line in f:
            if line.startswith(key + ":"):
                return int(line.split()[1]) * 1024


def measure(args, raises=None):
    # (CPU seconds of the call, its longest stretch without a handler run,
    # its peak resident bytes); the exception named `raises` ends it as a
    # return would.  The result is dropped after the measure: a caller keeps
    # it, and freeing a list of millions of objects is no part of the call.
    gc.collect()
    with open("/proc/self/clear_refs", "w") as f:
        f.write("5")  # the peak resident size starts again from the present one
    records.clear()
    out = None
    t0 = time.process_time()
    arm(0.01)
    try:
        out = fn(*args)
    except Exception as e:
        if type(e).__name__ != raises:
            raise
    finally:
        arm(0)
        t1 = time.process_time()
    del out
    marks = [t0] + [r for r in records if t0 <= r <= t1] + [t1]
    return t1 - t0, max(b - a for a, b in zip(marks, marks[1:])), status("VmHWM")


for d in dims:
    s, steps, stop = d.start, [], None
    while True:
        base = status("VmRSS")
        try:
            args = d.build(s)
            cpu, deaf, peak = measure(args, d.raises)
        except MemoryError:  # past the guard below
            stop = "memory"
            break
        del args
        steps.append([s, round(cpu, 4), round(deaf, 4), peak - base])
        if cpu >= S.TARGET:
            stop = "target"
            break
        if d.limit is not None and s >= d.limit:
            stop = "limit"
            break
        if len(steps) >= S.MAX_STEPS:
            stop = "steps"
            break
        factor = 4 if cpu < S.TARGET / 8 else 2
        if d.limit is not None:
            factor = min(factor, d.limit / s)
        # memory: linear in s, or as the last two steps grew once they are large
        used = max(peak - base, 1)
        grow = factor
        if len(steps) >= 2 and steps[-2][3] >= 64 << 20:
            q = math.log(max(used / steps[-2][3], 1.0)) / math.log(s / steps[-2][0])
            grow = factor ** min(max(q, 1.0), 2.0)
        if base + used * grow > S.MEMORY_CAP:
            stop = "memory cap"
            break
        s = int(s * factor)
    again = None
    if steps and S.too_deaf(steps):
        # once more: a stretch of the kernel's own comes back, a stall of the
        # machine's (a page fault on a busy host) seldom does
        args = d.build(s)
        cpu, deaf, peak = measure(args, d.raises)
        del args
        again = [s, round(cpu, 4), round(deaf, 4)]
    print(json.dumps({"dim": d.dim, "steps": steps, "stop": stop, "again": again}), flush=True)
"""


def child_env():
    """The children's environment: this folder and morvex as in models.child_env,
    then this process's own PYTHONPATH (where pytest may be), and numpy's linear
    algebra on one thread, the main one, whose time is the call's."""
    from models import child_env as env

    env = env([os.path.dirname(os.path.abspath(__file__))])
    if os.environ.get("PYTHONPATH"):
        env["PYTHONPATH"] += os.pathsep + os.environ["PYTHONPATH"]
    return dict(env, OPENBLAS_NUM_THREADS="1", OMP_NUM_THREADS="1", MKL_NUM_THREADS="1", BLIS_NUM_THREADS="1")


def sweep(function, timeout=900):
    """{dimension: (steps, stop)} of one function, swept in a child process."""
    r = subprocess.run([sys.executable, "-c", CHILD_SCRIPT, function], capture_output=True, text=True,
                       env=child_env(), timeout=timeout)
    out = {}
    for line in r.stdout.splitlines():
        rec = json.loads(line)
        out[rec["dim"]] = rec
    if r.returncode != 0:
        out["error"] = r.stderr[-3000:]
    return out


def jobs():
    """Children at once: MORVEX_SWEEP_JOBS, else one a core, as many as half
    the available memory holds at MEMORY_CAP each."""
    env = os.environ.get("MORVEX_SWEEP_JOBS")
    if env:
        return int(env)
    with open("/proc/meminfo") as f:
        available = next(int(line.split()[1]) * 1024 for line in f if line.startswith("MemAvailable:"))
    return max(1, min(len(os.sched_getaffinity(0)), available // 2 // MEMORY_CAP))


@pytest.fixture(scope="module")
def swept(request):
    """The futures of the sweeps of the functions whose tests run, in a pool
    of one child per core."""
    functions = []
    for item in request.session.items:
        call = getattr(item, "callspec", None)
        if call and "dim" in call.params and call.params["dim"].function not in functions:
            functions.append(call.params["dim"].function)
    os.makedirs(CHARTS, exist_ok=True)
    pool = ThreadPoolExecutor(jobs())
    futures = {f: pool.submit(sweep, f) for f in functions}
    yield futures
    pool.shutdown(wait=False, cancel_futures=True)


def too_deaf(steps, last=None):
    """Whether the last call of `steps` ([size, CPU, deaf, ...] each), or
    `last` made at its size, fails: a stretch past DEAF, or past SHARE of a
    call of TARGET / 2 or more that grew with the size since the step before
    (by the square root of the size's growth or more; a stretch that stays
    put is a bounded block, however long its share)."""
    s, cpu, deaf = (last or steps[-1])[:3]
    if deaf > DEAF:
        return True
    if cpu < TARGET / 2 or deaf <= max(SHARE * cpu, FLOOR):
        return False
    if len(steps) < 2:
        return True
    s0, _, deaf0 = steps[-2][:3]
    return deaf >= deaf0 * (s / s0) ** 0.5


def verdict(dim, rec):
    """None when the last call of a dimension's sweep answered in time (or
    its repetition did), else why not."""
    steps = rec["steps"]
    if not steps:
        return f"no call measured ({rec['stop']})"
    s, cpu, deaf, mem = steps[-1]
    if not too_deaf(steps) or (rec.get("again") and not too_deaf(steps, rec["again"])):
        return None
    return (f"size {s}: deaf {deaf:.3f} s of CPU in a call of {cpu:.3f} s ({rec['stop']}), again {rec.get('again')}; "
            f"steps {steps}")


@pytest.mark.parametrize("dim", DIMS, ids=[f"{d.function}-{d.dim}" for d in DIMS])
def test_ctrl_c_is_answered(dim, swept):
    result = swept[dim.function].result()
    rec = result.get(dim.dim)
    assert rec is not None, result.get("error", "no result")
    s, cpu, deaf, mem = rec["steps"][-1] if rec["steps"] else (0, 0, 0, 0)
    again = f" | again {rec['again'][2]:.3f}" if rec.get("again") else ""
    recorded = f" | recorded: {dim.numpy_call}" if dim.numpy_call else ""
    print(f"{dim.function} | {dim.dim} | {s} | {cpu:.3f} | {deaf:.3f} | {mem >> 20} MiB | {rec['stop']}{again}"
          + recorded)
    why = verdict(dim, rec)
    if why is not None and dim.left:
        pytest.xfail(f"{dim.left}: {why}")
    assert why is None or dim.numpy_call, f"{dim.function}, {dim.dim}: {why}"


def test_the_sweep_tells_a_polled_loop_from_a_deaf_call():
    polled, understated, never = HARNESS
    spun, summed = sweep(polled.function), sweep(never.function)
    assert verdict(polled, spun[polled.dim]) is None, spun
    assert spun[understated.dim]["steps"][-1][2] > DEAF, spun
    assert summed[never.dim]["steps"][-1][2] > DEAF, summed


def public_functions():
    """The sweep's names of the public functions of every module the build
    makes: the module's own "<name>" and its other functions "<name>.<attr>"
    (names a module takes from another module left out)."""
    from models import built_module_paths

    names = []
    for _, name in built_module_paths():
        module = importlib.import_module("morvex.core." + name)
        for attr in dir(module):
            f = getattr(module, attr)
            own = isinstance(f, types.BuiltinFunctionType) and f.__module__ == module.__name__
            if own and not attr.startswith("_"):
                names.append(name if attr == name else f"{name}.{attr}")
    return names


def test_every_public_function_is_swept():
    assert sorted(set(public_functions()) - {d.function for d in DIMS}) == []
