"""Integer arguments that lie about themselves: every count, index, offset or
divisor a module hands to compiled code is an int subclass here whose
comparisons answer for another value (`Lie(v, fake)`) or whose == is always
True (`NeLie(v)`).  A Python-level test that such a value passes must not let
its true value reach a kernel: each call refuses with an ordinary Python
exception or gives the result of the plain int(v), under the same seeds.

The calls of one module run in one child process, so that a crash fails that
module's row (naming the last call it started) and not the run; the child's
address space is limited, so a true value that asks for gigabytes raises
MemoryError instead of taking them.
"""
import json
import os

import pytest

from models import run_python, under_address_sanitizer

TESTS = os.path.dirname(os.path.abspath(__file__))  # the child imports Lie from models

# The lies told of an argument whose valid value is `ok`: true values on
# both sides of every range test (and past the C types the kernels take),
# each dressed as `ok` or as a value past the other end, and NeLie forms.
BIG = [-2**64, -2**63 - 1, -2**32, -2**31 - 1, -2**31, -1, 0, 1, 2**31 - 1, 2**31, 2**32 + 3, 2**63, 2**64]
if under_address_sanitizer():
    # no address-space limit there: no count that a plain int makes a
    # gigabyte result of
    BIG = [v for v in BIG if not 2**31 - 1 <= v < 2**63]
# factorials: true values that stay cheap
SMALL = [-2**64, -2**31, -1, 0, 1]
# a population of 2^31 - 1 equally fit individuals is seconds of work
FEWER = [v for v in BIG if v != 2**31 - 1]

A = "np.array"
POP = "np.array([[0.5, 1.5, 2.5, 3.5], [4.0, 5.0, 6.0, 7.0], [8.5, 9.5, 1.0, 2.0], [3.0, 4.5, 5.5, 6.5]])"
FIELD_RI = "np.array([[0.0, 0.0, 1.0, 2.0], [10.0, 10.0, 9.0, 8.0], [0.0, 1.0, 0.0, 1.0]])"
FIELD_DR = "np.array([[0.0, -1.0, 2.0], [5.0, 1.0, 9.0], [0.0, 1.0, 1.0]])"
FIELD_P = "np.array([[1.0] * 4, [6.0] * 4, [1.0] * 4])"
PERMS = "np.array([[1, 2, 3, 4, 5], [5, 4, 3, 2, 1], [2, 4, 1, 5, 3], [3, 1, 5, 2, 4]], dtype=np.int32)"
FITN_V = "np.array([[1.0], [3.0], [2.0], [0.5], [2.5], [1.5]])"
FITN_VS = f"[{FITN_V}[:5], {FITN_V}[:3], {FITN_V}[:4]]"
OBJ_V = "np.array([[1.0, 4.0], [2.0, 2.5], [3.5, 1.0], [0.5, 5.0]])"
LEVELS = "np.array([1.0, 1.0, 2.0, 2.0])"
REF = "np.array([[1.0, 0.0], [0.5, 0.5], [0.0, 1.0]])"

# (function, arguments with {} where the lying int goes, its valid value,
# extra true values worth telling lies about[, the true values in place of BIG])
ARGS = {
    "mkdesc": [("mkdesc", f"('{e}', [0, 1, 1], {A}([[0.0, 1.5, 2.0], [1.0, 5.0, 8.0]]), {A}([[1, 0, 1], [0, 1, 0]]), "
                "[{}, 1, 2])", 2, [3]) for e in ("BG", "RI")],
    "mkbits": [("mkbits", "({}, 6)", 4, [2, 5]), ("mkbits", "(4, {})", 6, [2, 5])],
    "mkmixed": [("mkmixed", f"({{}}, {FIELD_DR})", 5, [2])],
    "mkwhole": [("mkwhole", f"({{}}, {FIELD_DR})", 5, [2])],
    "mkcont": [("mkcont", f"({{}}, {FIELD_DR}, True)", 5, [2])],
    "mkperm": [("mkperm", f"({{}}, {FIELD_P})", 5, [2])],
    "mkpop": [("mkpop", f"('RI', {{}}, {FIELD_DR})", 5, [2]), ("mkpop", f"('P', {{}}, {FIELD_P})", 5, [2])],
    "clampback": [("clampback", f"('RI', {A}([[7.0, -3.0, 4.4], [-1.0, 0.2, 12.0]]), {FIELD_DR}, {{}})", 4, [2, 3, 5])],
    **{cx: [(cx, f"({POP}, 0.9, {{}})", 1, [2, 3, 4, 5])]
       for cx in ("cxtwo", "cxriffle", "cxrun", "cxriffrun", "cxflat", "cxone", "cxcoin", "mixpick", "mixray",
                  "mixmid", "mixgauss", "mixsimbin")},
    "cxmatch": [("cxmatch", f"({PERMS}, 0.9, {{}})", 1, [2, 3]), ("cxmatch", f"({PERMS}, 0.9, False, {{}})", 1, [2, 3])],
    "cxorder": [("cxorder", f"({PERMS}, 0.9, {{}})", 1, [2, 3])],
    "pertperm": [("pertperm", f"('P', {PERMS}, {A}([[1.0] * 5, [5.0] * 5, [1.0] * 5]), 0.8, {{}})", 2, [3, 5, 6])],
    "pertdiff": [("pertdiff", f"('RI', {POP}, {FIELD_RI}, None, 0.5, {{}})", 2, [3, 4, 5]),
                 ("pertdiff", f"('RI', {POP}, {FIELD_RI}, None, 0.5, 1, {{}})", 2, [3, 4, 5])],
    "pertnormal": [("pertnormal", f"('RI', {POP}, {FIELD_RI}, 0.7, False, False, {{}})", 1, [2, 3, 4, 5])],
    "pertbreed": [("pertbreed", f"('RI', {POP}, {FIELD_RI}, 1.0, 0.5, {{}})", 20, [3, 2**31 - 1]),
                  ("pertbreed", f"('RI', {POP}, {FIELD_RI}, 1.0, 0.5, 20, {{}})", 1, [2, 3, 4, 5])],
    "pertflat": [("pertflat", f"('RI', {POP}, {FIELD_RI}, 0.7, False, False, {{}})", 1, [2, 3, 4, 5])],
    "pertpower": [("pertpower", f"('RI', {POP}, {FIELD_RI}, 0.7, {{}})", 20, [3]),
                  ("pertpower", f"('RI', {POP}, {FIELD_RI}, 0.7, 20, {{}})", 1, [2, 3, 4, 5])],
    "pertshift": [("pertshift", f"('RI', {POP}, {FIELD_RI}, 0.9, {{}})", 2, [3, 4, 5]),
                  ("pertshift", f"('RI', {POP}, {FIELD_RI}, 0.9, [{{}}])", 2, [3, 4, 5])],
    "pertreverse": [("pertreverse", f"('RI', {POP}, {FIELD_RI}, 0.9, {{}})", 2, [3, 4, 5]),
                    ("pertreverse", f"('RI', {POP}, {FIELD_RI}, 0.9, [{{}}])", 2, [3, 4, 5])],
    "ranking": [("ranking", f"({OBJ_V}[:, :1], None, None, {{}})", 0, [1, 2]),
                ("ranking", f"({OBJ_V}[:, :1], None, None, 1, {{}})", 2, [1, 3])],
    **{s: [(s, f"({FITN_V}, {{}})", 3, [2, 5, 6, 7, 12]), (s, f"({{}}, 3)", 6, [2, 3, 4], FEWER)]
       for s in ("pickbest", "pickclone", "pickpair", "pickamber", "pickbirch", "pickcedar", "pickdune", "pickelm",
                 "pickfern")},
    "pickarena": [("pickarena", f"({FITN_V}, {{}})", 3, [2, 7]), ("pickarena", f"({{}}, 3)", 6, [2, 3], FEWER),
                  ("pickarena", f"({FITN_V}, 3, {{}})", 2, [3, 6, 7])],
    "pickgroups": [("pickgroups", f"('pickarena', [{FITN_V}, {FITN_V}[:3]], {{}})", 4, [2, 9, 12]),
                   ("pickgroups", f"('pickarena', [{FITN_V}, {FITN_V}[:3]], 4, {{}})", 2, [1, 3, 9])],
    "migrate": [("migrate", f"([{{}}, 3, 4], 0.5, 1, 1, 0, {FITN_VS})", 5, [3, 6]),
                ("migrate", f"([5, 3, 4], 0.5, {{}}, 1, 0, {FITN_VS})", 1, [0, 2, 3]),
                ("migrate", f"([5, 3, 4], 0.5, 1, {{}}, 0, {FITN_VS})", 1, [0, 2]),
                ("migrate", f"([5, 3, 4], 0.5, 1, 1, {{}}, {FITN_VS})", 0, [1, 2])],
    **{s: [(s, f"({OBJ_V}, {{}})", 2, [3, 4, 5]), (s, f"({OBJ_V}, None, {{}})", 1, [2, 3])]
       for s in ("layertree", "layerseq", "layerelim")},
    "mksimplex": [("mksimplex", "({}, 6)", 3, [1, 2, 6, 7]), ("mksimplex", "(3, {})", 6, [2, 3, 4, 10]),
                  ("mksimplex", "(3, None, {})", 2, [3]), ("mksimplex", "(1, {})", 3, [2, 10]),
                  ("mksimplex", "(1, None, {})", 3, [2, 10]), ("mksimplex.comb", "({}, 2)", 4, [2, 3], SMALL),
                  ("mksimplex.comb", "(4, {})", 2, [3, 4, 5], SMALL)],
    "mklattice": [("mklattice", "({}, 9)", 2, [1, 3]), ("mklattice", "(2, {})", 9, [2, 3, 5])],
    "anchorniche": [("anchorniche", f"({OBJ_V}, {LEVELS}, {{}}, 3, {REF})", 2, [1, 3]),
                    ("anchorniche", f"({OBJ_V}, {LEVELS}, 2, {{}}, {REF})", 3, [2, 4, 5])],
    "weighpen": [("weighpen", f"({OBJ_V}, {A}([[0.2, 0.8], [0.5, 0.5], [0.9, 0.1], [1.0, 0.0]]), None, None, None, "
                  "{})", 5, [1, 2])],
}


CHILD = r"""
import importlib, json, resource, sys
import numpy as np
from models import Lie, NeLie, outcome, same_result as same
if sys.argv[2]:
    resource.setrlimit(resource.RLIMIT_AS, (int(sys.argv[2]),) * 2)
cases = json.loads(sys.argv[1])


def function(path):
    module, _, name = path.partition(".")
    return getattr(importlib.import_module("morvex.core." + module), name or module)


faults = []
for path, text, ok, values in cases:
    fn = function(path)
    kind, got = outcome(fn, eval(text.format(repr(ok))))
    if kind == "error":  # a row whose every lie would be refused by something else
        faults.append(f"{path}{text.format(ok)}: the valid call raises {got}")
    lies = [(v, Lie(v, ok if f == "ok" else f)) for v in values for f in ["ok", -10**30, 10**30]]
    lies += [(v, NeLie(v)) for v in values]
    for v, lie in lies:
        shown = f"{path}{text.format(repr(lie) + ' lying as ' + repr(getattr(lie, 'fake', '==')))}"
        print("call", shown, flush=True)
        kind, got = outcome(fn, eval(text.format("lie")))
        if kind == "error":
            continue
        want_kind, want = outcome(fn, eval(text.format(repr(v))))
        if want_kind == "error":
            faults.append(f"{shown}: returned where int({v}) raises {want}")
        elif not same(got, want):
            faults.append(f"{shown}: {got!r} where int({v}) gives {want!r}")
print("faults", json.dumps(faults), flush=True)
"""


def lies_of(module):
    return [(path, text, ok, sorted(set((base[0] if base else BIG) + extra + [ok])))
            for path, text, ok, extra, *base in ARGS[module]]


@pytest.mark.parametrize("module", sorted(ARGS))
def test_a_lying_int_is_refused_or_read_for_its_true_value(module):
    limit = "" if under_address_sanitizer() else str(1 << 30)
    r = run_python("-c", CHILD, json.dumps(lies_of(module)), limit, path=(TESTS,))
    lines = r.stdout.splitlines()
    last = [line for line in lines if line.startswith("call ")][-1:] or ["(none)"]
    assert r.returncode == 0, f"crashed in {last[0][5:]}:\n{r.stderr[-3000:]}"
    faults = json.loads(lines[-1][len("faults "):])
    assert not faults, "\n".join(faults)


# The calls that crashed the interpreter or wrote past a buffer: each is now
# refused with the operator's own message for the true value.
REPRODUCERS = [
    ("pickpair", "(np.ones((4, 1)), Lie(0, 2))", "RuntimeError: error in pickpair: Nsel"),
    ("mksimplex", "(1, None, Lie(-1, 3))", "RuntimeError: error in mksimplex: Div must be"),
    ("mksimplex", "(1, Lie(0, 10))", "RuntimeError: error in mksimplex: NUM must be"),
    ("mksimplex", "(3, None, Lie(0, 3))", "RuntimeError: error in mksimplex: Div must be"),
    ("pertbreed", f"('RI', {POP}, {FIELD_RI}, 1.0, 0.5, Lie(-2**31, 3))", "RuntimeError: error in pertbreed: Gradient"),
]


REPRODUCER = r"""
import importlib, sys
import numpy as np
from models import Lie
path, args = sys.argv[1], eval(sys.argv[2])
module, _, name = path.partition(".")
try:
    getattr(importlib.import_module("morvex.core." + module), name or module)(*args)
except Exception as e:
    print(type(e).__name__ + ": " + str(e))
else:
    print("no exception")
"""


@pytest.mark.parametrize("path, args, words", REPRODUCERS)
def test_a_lie_that_crashed_is_refused(path, args, words):
    r = run_python("-c", REPRODUCER, path, args, path=(TESTS,))
    assert r.returncode == 0, r.stderr[-3000:]
    assert r.stdout.startswith(words), r.stdout


# ------------------------------------------ Python code run during a call --
# Python code that a call runs on its way (an entry's __float__ or __le__, a
# comparison of a float subclass, an ndarray subclass's numpy hooks, a numpy
# function the host replaced) changes a list or an array that the call has
# already read or checked, or hands back values no real numpy function
# gives.  Each case is (setup, the call, the call on the true values or None
# when only an exception will do, names that the call must leave as they
# were); the call must raise an ordinary exception or give the true values'
# result under the same seeds (where a true call is given, its result is
# the one answer: the values read are the true ones, and nothing refuses;
# a fifth entry names the words of the module's message that may refuse the
# call instead, where the change is seen before the kernel reads).

MID_CALL_PERMS = "np.array([np.roll(np.arange(1, 11), k) for k in (0, 3, 5, 7, 2, 9)], dtype=np.int32)"
MID_CALL_POP = "np.array([[.5, 1.5, 2.5, 3.5], [4, 5, 6, 7], [8.5, 9.5, 1, 2], [3, 4.5, 5.5, 6.5]])"
MID_CALL_FIELD = "np.array([[0., 0, 1, 2], [10, 10, 9, 8], [0, 1, 0, 1]])"
# a float whose < rewrites the caller's population P with rows far out of range
REWRITES_P = "class Rate(float):\n    def __lt__(self, o):\n        P[:] = 10**9\n        return float(self) < o\n"
# numpy.random.choice replaced by the host, for every draw or only for the
# ring steps (a list of sides)
CHOICE = "np.random.choice = lambda *a, **k: {}\n"
STEPS = "real = np.random.choice\nnp.random.choice = lambda a, *r, **k: {} if isinstance(a, list) else real(a, *r, **k)\n"
# numpy.random.randint replaced by the host: the seed draw writes {value}
# into the caller's array {name}, after the call's checks and before its kernel
SEED_DRAW_WRITES = ("real = np.random.randint\ndef writes(*a, **k):\n    {name}[...] = {value}\n    return real(*a, **k)\n"
                    "np.random.randint = writes\n")
# a per-gene (or per-row) vector argument's valid value, what the seed draw
# writes into it (a value its check refuses), and the call with {} for it
VECTOR_ARGS = {
    "mixgauss-A": ("np.ones(4)", "-1.0", "mixgauss(P, 0.9, False, {})"),
    "mixsimbin-n": ("np.full(4, 20.0)", "-1.0", "mixsimbin(P, 0.9, False, {})"),
    "mixray-Alpha": ("np.full(4, 0.5)", "5.0", "mixray(P, 0.9, False, {})"),
    "mixmid-Alpha": ("np.full((4, 4), 0.5)", "5.0", "mixmid(P, 0.9, False, {})"),
    "pertflat-Alpha": ("np.full(4, 0.5)", "np.inf", "pertflat('RI', P, F, 0.5, {})"),
    "pertnormal-Sigma3": ("np.full(4, 0.5)", "-1.0", "pertnormal('RI', P, F, 0.5, {})"),
    "pertpower-DisI": ("np.full(4, 20.0)", "-1.0", "pertpower('RI', P, F, 0.5, {})"),
    "pertbreed-MutShrink": ("np.full(4, 0.5)", "2.0", "pertbreed('RI', P, F, 0.5, {})"),
    **{f"{f}-Pm": ("np.full(4, 0.5)", "2.0", f"{f}('RI', P, F, {{}})")
       for f in ("pertflat", "pertnormal", "pertpower", "pertbreed")},
    "pertbits-Pm": ("np.full(4, 0.5)", "2.0", "pertbits('BG', (P > 4).astype(np.int32), None, {})"),
}

MID_CALL = {
    "pertdiff-entry-empties-XrList": (
        f"P, F = {MID_CALL_POP}, {MID_CALL_FIELD}\n"
        "class S:\n    def __float__(self):\n        del X[1:]\n        return 1.0\n"
        "X = [np.array([S(), 2, 3, 0], object)] + [np.array([1, 2, 3, 0]) for _ in range(4)]\n",
        "pertdiff('RI', P, F, X, 0.5, 1)", "pertdiff('RI', P, F, [np.array([1, 2, 3, 0])] * 5, 0.5, 1)", ["P", "F"]),
    "pertdiff-entry-rewrites-checked-rows": (
        f"P, F = {MID_CALL_POP}, {MID_CALL_FIELD}\n"
        "class S:\n    def __float__(self):\n        X[1][:] = 1e9\n        return 1.0\n"
        "X = [None, np.array([1.0, 2, 3, 0]), np.array([S(), 2, 3, 0], object)]\n",
        "pertdiff('RI', P, F, X, 0.5, 1)", "pertdiff('RI', P, F, [None] + [np.array([1.0, 2, 3, 0])] * 2, 0.5, 1)",
        ["P", "F"]),
    **{f"migrate-size-appends-{separate}": (
        "class G:\n    def __le__(self, o):\n        L.extend([1, 2, 3, 4])\n        return False\n"
        "    def __float__(self):\n        return 5.0\n"
        "L = [G(), 3, 4]\n",
        f"migrate(L, 0.5, 1, 0, 0, None, {separate})", f"migrate([5, 3, 4], 0.5, 1, 0, 0, None, {separate})", [])
       for separate in (True, False)},
    "migrate-choice-past-the-population": (CHOICE.format("np.full(a[1], a[0] + 8)"), "migrate([5, 3, 4], 0.5)", None,
                                           []),
    "migrate-choice-far-past-the-population": (CHOICE.format("np.full(a[1], 2**40)"), "migrate([5, 3, 4], 0.5)", None,
                                               []),
    "migrate-choice-below-zero": (CHOICE.format("np.full(a[1], -1)"), "migrate([5, 3, 4], 0.5, 2, 0, 1)", None, []),
    "migrate-choice-too-few": (CHOICE.format("np.zeros(max(a[1] - 1, 0), int)"), "migrate([5, 3, 4], 0.5)", None,
                               []),
    "migrate-choice-two-dimensions": (CHOICE.format("np.arange(a[1]).reshape(-1, 1)"), "migrate([5, 3, 4], 0.5)",
                                      None, []),
    "migrate-choice-floats": (CHOICE.format("np.arange(float(a[1]))"), "migrate([5, 3, 4], 0.5)", None, []),
    "migrate-one-ring-step-for-six": (STEPS.format("np.array([1])"), "migrate([2] * 6, 0.5, 1)", None, []),
    "migrate-ring-steps-of-two": (STEPS.format("np.full(k['size'], 2)"), "migrate([2] * 6, 0.5, 1)", None, []),
    "migrate-randint-largest": ("np.random.randint = lambda *a, **k: 2**63 - 1\n", "migrate([5, 3, 4], 0.5, 0)", None,
                                []),
    "migrate-randint-below-zero": ("np.random.randint = lambda *a, **k: -7\n", "migrate([5, 3, 4], 0.5, 0)", None, []),
    "migrate-randint-past-the-populations": ("np.random.randint = lambda n: n\n", "migrate([5, 3, 4], 0.5, 0)", None,
                                             []),
    **{f"{f}-rate-rewrites-the-population": (
        f"P = {MID_CALL_PERMS}\nQ = P.copy()\n{REWRITES_P}", call.format("P", "Rate(0.9)"), call.format("Q", "0.9"), [],
        "Chromosome error")
       for f, call in (("cxmatch", "cxmatch({}, {}, False, 1)"), ("cxmatch-uniform", "cxmatch({}, {}, True, 2)"),
                       ("cxorder", "cxorder({}, {})"),
                       ("pertperm", "pertperm('P', {}, np.array([[1.0] * 10, [10.0] * 10, [1.0] * 10]), {}, 3)"))},
    "pickgroups-stacking-replaces-FitnVs": (
        "class V(np.ndarray):\n"
        "    def __array_function__(self, func, types, args, kwargs):\n"
        "        FV[:] = [np.ones((9, 1))] * 3\n"
        "        return super().__array_function__(func, types, args, kwargs)\n"
        "W = [np.array([[1.0], [3.0], [2.0], [0.5], [2.5]]), np.array([[2.0], [1.0], [4.0]])]\n"
        "FV = [W[0].view(V), W[1]]\n",
        "pickgroups('pickarena', FV, 4)", "pickgroups('pickarena', W, 4)", ["W"]),
    # numpy.random.randint, looked up at every call, runs after the fitness
    # check and before the kernel: NaN written then was converted to a row
    **{f"{f}-seed-draw-writes-NaN-into-FitnV": (
        f"F = {FITN_V}\nG = F.copy()\n" + SEED_DRAW_WRITES.format(name="F", value="np.nan"),
        f"{f}(F, 4)", f"{f}(G, 4)", ["G"])
       for f in ("pickamber", "pickbirch")},
    # the same after the check of a per-gene vector argument: the kernel read
    # the caller's buffer, and so the value written there
    **{f"{case}-seed-draw-writes-{value}": (
        f"P, F = {MID_CALL_POP}, {MID_CALL_FIELD}\nV = {valid}\nW = V.copy()\n"
        + SEED_DRAW_WRITES.format(name="V", value=value),
        call.format("V"), call.format("W"), ["P", "F", "W"])
       for case, (valid, value, call) in VECTOR_ARGS.items()},
    # a selection that keeps the array it returns, rewritten past population
    # 0 by a gc callback (its first firing) while pickgroups makes the lists
    # of its 200 populations (more than the interpreter keeps for reuse)
    "pickgroups-kept-picks-rewritten": (
        "import gc, morvex.core.pickgroups as module\nKEPT = []\n"
        "def picks(F, n):\n    return np.arange(int(n)) % 20000\n"
        "def keepsel(F, n):\n    KEPT.append(picks(F, n))\n    return KEPT[-1]\n"
        "module.keepsel, module.picks = keepsel, picks\n"
        "def rewrite(phase, info):\n    if KEPT and len(KEPT) < 2:\n        KEPT[0][:] = 149\n"
        "        KEPT.append(None)\n"
        "gc.callbacks.append(rewrite)\ngc.set_threshold(1)\n",
        "pickgroups('keepsel', [np.ones((100, 1))] * 200)", "pickgroups('picks', [np.ones((100, 1))] * 200)", []),
    "cxtwo-indexing-empties-OldChroms": (
        "class M(np.ndarray):\n"
        "    def __getitem__(self, k):\n"
        "        L.clear()\n"
        "        return super().__getitem__(k)\n"
        "A = np.arange(24.0).reshape(6, 4)\nB = np.arange(24, 48).reshape(6, 4)\nL = [A.view(M), B]\n",
        "cxtwo(L, 0.9)", "cxtwo([A, B], 0.9)", ["A", "B"]),
}

# the child: the outcome and the comparison of the other tables, on calls written as text
MID_CALL_CHILD = r"""
import copy, importlib, json, sys
import numpy as np
from models import outcome, same_result as same
setup, lying, true, unchanged, *refusal = json.loads(sys.argv[1])
ns = {"np": np}
for name in ("pertdiff", "migrate", "cxmatch", "cxorder", "pertperm", "pickgroups", "cxtwo", "pickamber", "pickbirch",
             "mixgauss", "mixsimbin", "mixray", "mixmid", "pertflat", "pertnormal", "pertpower", "pertbreed", "pertbits"):
    ns[name] = getattr(importlib.import_module("morvex.core." + name), name)
exec(setup, ns)
kept = {n: copy.deepcopy(ns[n]) for n in unchanged}
kind, got = outcome(lambda: eval(lying, ns), ())
for n in unchanged:
    assert same(ns[n], kept[n]), f"{n} was changed"
if true is None:
    assert kind == "error" and got.split(":")[0] != "SystemError", f"{got!r} where only an exception will do"
elif not (kind == "error" and refusal and refusal[0] in got):
    want_kind, want = outcome(lambda: eval(true, ns), ())
    assert want_kind == "value" and kind == "value" and same(got, want), f"{got!r} where the true values give {want!r}"
"""


@pytest.mark.parametrize("case", sorted(MID_CALL))
def test_python_run_mid_call_changes_nothing_read(case):
    r = run_python("-c", MID_CALL_CHILD, json.dumps(MID_CALL[case]), path=(TESTS,))
    assert r.returncode == 0, r.stdout[-2000:] + r.stderr[-3000:]


# ------------------------------------ floats and numpy scalars that lie --

# A float, numpy float or numpy int64 subclass whose <, <=, > and >= answer
# as one side would (always below, always above, never either, always both)
# and whose == is always True.  A check that decides on such a number
# decides on the value it holds: each call gives exactly what the plain
# number of its type gives, the same result, or the same exception with the
# same message.  (One crossover's rate let through as 1.5 crashed.)
FLOATS = ["float", "np.float64", "np.float32"]
NAN = float("nan")
INF = float("inf")
PERMS_FIELD = f"{A}([[1.0] * 5, [5.0] * 5, [1.0] * 5])"
RATES = [-0.5, 0.0, 0.3, 1.0, 1.5, 5.0, NAN]
# function: [(arguments with {} where the number goes, float values, int64 values)]
HELD_VALUES = {
    "pickgroups": [(f"('pickclone', [{FITN_V}, {FITN_V}[:3]], {{}})", [-1.0, 0.0, 0.5, 1.0, 2.5, NAN], [-1, 0, 4]),
                   (f"('pickclone', [{FITN_V}, {FITN_V}[:3]], 4, {{}})", [-1.0, 0.0, 0.5, 1.0, 2.5, NAN], [-1, 0, 2])],
    "layerelim": [(f"({OBJ_V}, {{}})", [-1.0, 0.0, 1.5, 3.0, 10.0, NAN], [-1, 0, 2, 10])],
    "layertree": [(f"({OBJ_V}, {{}})", [-1.0, 1.5, 10.0], [-1, 2, 10])],
    "anchorniche": [(f"({OBJ_V}, {LEVELS}, 2, {{}}, {REF})", [-1.0, 0.0, 1.5, 3.0, 4.0, 10.0], [-1, 2, 3, 4, 10])],
    **{cx: [(f"({POP}, {{}}{rest})", RATES, [-1, 0, 1, 2])]
       for cx, rest in (("cxtwo", ""), ("cxrun", ", 3"), ("mixray", ""), ("mixgauss", ""), ("mixsimbin", ""))},
    "cxmatch": [(f"({PERMS}, {{}})", RATES, [-1, 0, 1, 2]),
                (f"({PERMS}, 0.9, False, {{}})", [1.0, 2.0, 3.0, -2.0], [1, 2, 3])],
    "cxorder": [(f"({PERMS}, {{}})", RATES, [-1, 0, 1, 2])],
    "pertdiff": [(f"('RI', {POP}, {FIELD_RI}, None, {{}})", [-1.0, 0.0, 0.5], [-1, 2])],
    "pertperm": [(f"('P', {PERMS}, {PERMS_FIELD}, {{}}, 2)", [-0.5, 0.0, 0.8, 1.5], [-1, 0, 1, 2])],
    "pertshift": [(f"('RI', {POP}, {FIELD_RI}, {{}})", [-0.5, 0.0, 0.9, 1.5], [-1, 1, 2]),
                  (f"('RI', {POP}, {FIELD_RI}, 0.9, None, {{}})", [-0.5, 0.0, 0.9, 1.5], [-1, 1, 2])],
    "pertreverse": [(f"('RI', {POP}, {FIELD_RI}, {{}})", [-0.5, 0.9, 1.5], [-1, 1, 2])],
    "ranking": [(f"({OBJ_V}[:, :1], None, None, {{}})", [-1.0, 0.0, 1.0, 2.0], [-1, 0, 1, 2])],
    "mksimplex": [("({}, 6)", [-2.0, 1.0, 3.0], [-1, 0, 1, 3])],
}

HELD_CHILD = r"""
import json, resource, sys
import numpy as np
from models import function, outcome, same_outcome
if sys.argv[3]:
    resource.setrlimit(resource.RLIMIT_AS, (int(sys.argv[3]),) * 2)
name, cases = sys.argv[1], json.loads(sys.argv[2])
fn = function(name)


def liar(base, below, above):
    says = lambda answer: (lambda self, other: answer)
    return type("Liar", (base,), {"__lt__": says(below), "__le__": says(below), "__gt__": says(above),
                                  "__ge__": says(above), "__eq__": says(True), "__ne__": says(False),
                                  "__hash__": base.__hash__})


faults = []
for text, floats, ints in cases:
    for base, values in [(eval(t), floats) for t in sys.argv[4].split(",")] + [(np.int64, ints)]:
        for v in values:
            want = outcome(fn, eval(text.format("base(v)")))
            for below, above in ((True, False), (False, True), (False, False), (True, True)):
                lie = liar(base, below, above)(v)
                shown = f"{name}{text.format(base.__name__ + '(' + repr(v) + ')')} saying <: {below}, >: {above}"
                print("call", shown, flush=True)
                got = outcome(fn, eval(text.format("lie")))
                if not same_outcome(got, want):
                    faults.append(f"{shown}: {got[1]!r} where the plain value gives {want[1]!r}")
print("faults", json.dumps(faults), flush=True)
"""


@pytest.mark.parametrize("name", sorted(HELD_VALUES))
def test_a_lying_float_or_numpy_scalar_decides_as_the_value_it_holds(name):
    limit = "" if under_address_sanitizer() else str(1 << 30)
    r = run_python("-c", HELD_CHILD, name, json.dumps(HELD_VALUES[name]), limit, ",".join(FLOATS),
                   path=(TESTS,))
    lines = r.stdout.splitlines()
    last = [line for line in lines if line.startswith("call ")][-1:] or ["(none)"]
    assert r.returncode == 0, f"crashed in {last[0][5:]}:\n{r.stderr[-3000:]}"
    faults = json.loads(lines[-1][len("faults "):])
    assert not faults, "\n".join(faults)


# ------------------------------------------------ rates that are no floats --
# A crossover's or recombination's rate is read once as a double, and its
# range check and its kernels take that double: an object that is not a
# number (comparisons that lie, a __float__ out of range, NaN), a float or
# numpy float subclass with lying comparisons, or a 0-d object array holding
# such an object gets exactly the outcome of the plain float it converts to
# (an object with only __index__: of the int it gives).  Text and objects
# that convert to no float are refused, whatever their comparisons say
# (cxmatch's numpy.isnan may refuse text with its ValueError).
# (A Rate() saying neither below 0 nor above 1 with a __float__ of 1.5
# aborted cxrun and crashed cxriffrun.)
RATE_CALLS = {
    **{f: [f"({POP}, {{}})", f"({POP}, {{}}, True)", f"({POP}, {{}}, 3)", f"({POP}, {{}}, 2, None, True)"]
       for f in ("cxtwo", "cxriffle", "cxrun", "cxriffrun", "mixpick", "cxflat", "cxone", "cxcoin", "mixray",
                 "mixmid", "mixgauss", "mixsimbin")},
    "cxmatch": [f"({PERMS}, {{}})", f"({PERMS}, {{}}, True, 2)", f"({PERMS}, {{}}, 3)"],
    "cxorder": [f"({PERMS}, {{}})", f"({PERMS}, {{}}, True)", f"({PERMS}, {{}}, 3)"],
}
RATE_VALUES = [1.5, -1.0, 2.0**40, NAN, 0.0, 0.3, 1.0]

# The number objects of both tables below: comparisons that answer as one
# side would, and the conversions a number may have.
NUMBER_MAKERS = r"""
import numpy as np
SIDES = ((True, False), (False, True), (False, False), (True, True))


def comparisons(below, above):
    says = lambda answer: (lambda self, other: answer)
    return {"__lt__": says(below), "__le__": says(below), "__gt__": says(above), "__ge__": says(above),
            "__eq__": says(True), "__ne__": says(False), "__hash__": lambda self: 0}


def converts(v, below, above):
    return type("Rate", (), {**comparisons(below, above), "__float__": lambda self: v})()


def indexes(v, below, above):
    return type("Index", (), {**comparisons(below, above), "__index__": lambda self: v})()


def subclass(base):
    return lambda v, below, above: type("Liar", (base,), comparisons(below, above))(v)


def in_object_array(v, below, above):
    return np.array(converts(v, below, above), dtype=object)


# Each value made by `make` with every lie of SIDES, called as `text` says:
# its outcome must be the plain value's.
def lies_against_plain(fn, name, text, kind, make, values, faults):
    from models import outcome, same_outcome

    for v in values:
        want = outcome(fn, eval(text.format("v")))
        for below, above in SIDES:
            shown = f"{name}{text.format(repr(v))}: {kind} saying <: {below}, >: {above}"
            print("call", shown, flush=True)
            got = outcome(fn, eval(text.format("make(v, below, above)")))
            if not same_outcome(got, want):
                faults.append(f"{shown}: {got[1]!r} where the plain value gives {want[1]!r}")
"""

RATE_CHILD = NUMBER_MAKERS + r"""
import json, sys
from models import function, outcome
name, texts = sys.argv[1], json.loads(sys.argv[2])
fn = function(name)


# (what the number is, how it is made, the plain values it is made of)
NUMBERS = [("object with __float__", converts, json.loads(sys.argv[3])),
           ("float subclass", subclass(float), json.loads(sys.argv[3])),
           ("numpy.float64 subclass", subclass(np.float64), json.loads(sys.argv[3])),
           ("0-d object array", in_object_array, json.loads(sys.argv[3])),
           ("object with __index__", indexes, [-1, 0, 1, 2, 2**40])]
# no number: refused with an exception, never read as one
TEXT_LIES = [type("Text", (base,), comparisons(False, False))(text)
             for base, text in ((str, "1.5"), (np.str_, "1.5"), (bytes, b"1.5"))]
NO_FLOAT = type("NoFloat", (), comparisons(False, False))()
RAISES = type("Raises", (), {**comparisons(False, False), "__float__": lambda self: 1 / 0})()

faults = []
for text in texts:
    for kind, make, values in NUMBERS:
        lies_against_plain(fn, name, text, kind, make, values, faults)
    for lie in TEXT_LIES + [NO_FLOAT, RAISES]:
        shown = f"{name}{text.format(type(lie).__mro__[1].__name__ + ' ' + type(lie).__name__)}"
        print("call", shown, flush=True)
        kind, got = outcome(fn, eval(text.format("lie")))
        if kind != "error" or not got.startswith(("TypeError", "ValueError", "ZeroDivisionError")):
            faults.append(f"{shown}: {got!r} where only an exception will do")
print("faults", json.dumps(faults), flush=True)
"""


@pytest.mark.parametrize("name", sorted(RATE_CALLS))
def test_a_rate_that_is_no_float_gets_the_outcome_of_the_float_it_converts_to(name):
    r = run_python("-c", RATE_CHILD, name, json.dumps(RATE_CALLS[name]), json.dumps(RATE_VALUES), path=(TESTS,))
    lines = r.stdout.splitlines()
    last = [line for line in lines if line.startswith("call ")][-1:] or ["(none)"]
    assert r.returncode == 0, f"crashed in {last[0][5:]}:\n{r.stderr[-3000:]}"
    faults = json.loads(lines[-1][len("faults "):])
    assert not faults, "\n".join(faults)


def float_refusal(text):
    """What float() of the object `text` makes raises with warnings as errors:
    a one-entry array is refused by numpy 2.5 and later, and only warned
    about, with a DeprecationWarning, since 1.25."""
    import warnings

    import numpy as np  # noqa: F401 (the texts name it)

    with warnings.catch_warnings():
        warnings.simplefilter("error")
        try:
            float(eval(text))
        except Exception as e:
            return f"{type(e).__name__}: {e}"
    raise AssertionError(f"float({text}) converts")


# The messages of a rate that is no number are those it always had: what
# comparing it raises, or, where numpy.isnan looks first (cxmatch), numpy's;
# a one-entry array, which compares as its entry, float()'s.
NOT_A_RATE = [("'0.5'", "TypeError: '<' not supported between instances of 'str' and 'int'"),
              ("np.str_('0.5')", "TypeError: '<' not supported between instances of 'numpy.str_' and 'int'"),
              ("object()", "TypeError: '<' not supported between instances of 'object' and 'int'"),
              ("1j", "TypeError: '<' not supported between instances of 'complex' and 'int'"),
              ("np.array([0.5, 0.2])", "ValueError: The truth value of an array with more than one element"),
              ("np.array([0.5])", float_refusal("np.array([0.5])")),
              ("np.array('0.5')", "UFuncTypeError: ufunc 'less' did not contain a loop")]


@pytest.mark.parametrize("name", ["cxtwo", "cxriffrun", "mixray", "mixgauss", "cxorder"])
@pytest.mark.parametrize("rate, words", NOT_A_RATE)
def test_a_rate_that_is_no_number_keeps_its_message(name, rate, words):
    import numpy as np

    from models import POP as pop, PERMS as perms, function, outcome

    kind, got = outcome(function(name), (perms if name == "cxorder" else pop, eval(rate)))
    assert kind == "error" and got.startswith(words), got


# ---------------------------------------------- counts that are no ints --
# A count or share that a Python test compares before C or numpy computes
# with it (pickgroups' NSel and MSel, anchorniche's and the sorts' needNum)
# is read once, as the rates are: an object with __float__ (whatever its
# __int__ says) or __index__, a float, int or numpy subclass with lying
# comparisons, or a 0-d object array holding such an object gets exactly the
# outcome of the plain value it stands for.  Where C reads the count as an
# int, an object with __int__ alone is read by it (its comparisons telling
# the truth here).  An object with no conversion is refused with an
# exception.  (needNum = Num(5) with comparisons saying "not above 4" made
# anchorniche raise its candidates' RuntimeError where 5 gives every row.)
FEW = [-1.0, -0.5, 0.0, 1.5, 3.0, 4.0, 10.0, INF, NAN]
COUNT_CALLS = {
    # name: [(arguments with {} where the number goes, float values, int values, C reads an int)]
    "pickgroups": [(f"('pickclone', [{FITN_V}, {FITN_V}[:3]], {{}})", [-1.0, 0.0, 0.5, 1.0, 2.5, 4.0, 100.0, INF, NAN],
                    [-1, 0, 1, 4, 100, 2**40], False),
                   (f"('pickclone', [{FITN_V}, {FITN_V}[:3]], 4, {{}})", [-1.0, 0.0, 0.25, 1.0, 2.5, 100.0, INF, NAN],
                    [-1, 0, 1, 2, 100], False)],
    "anchorniche": [(f"({OBJ_V}, {LEVELS}, 2, {{}}, {REF})", FEW, [-1, 0, 1, 3, 4, 5, 2**40], True)],
    **{s: [(f"({OBJ_V}, {{}})", FEW + [2.0**40], [-1, 0, 2, 4, 10, 2**40], True)]
       for s in ("layerelim", "layerseq", "layertree")},
}

COUNT_CHILD = NUMBER_MAKERS + r"""
import json, sys
from models import function, outcome
name, cases = sys.argv[1], json.loads(sys.argv[2])
fn = function(name)


def converts_with_int(v, below, above):
    return type("Num", (), {**comparisons(below, above), "__float__": lambda self: v,
                            "__int__": lambda self: 10**6})()


def ints(v, below, above):  # its comparisons are those of its __int__
    return type("Int", (), {"__lt__": lambda s, o: v < o, "__le__": lambda s, o: v <= o, "__gt__": lambda s, o: v > o,
                            "__ge__": lambda s, o: v >= o, "__int__": lambda self: v})()


FLOAT_KINDS = [("object with __float__", converts), ("object with __float__ and another __int__", converts_with_int),
               ("float subclass", subclass(float)), ("numpy.float64 subclass", subclass(np.float64)),
               ("0-d object array", in_object_array)]
INT_KINDS = [("object with __index__", indexes), ("int subclass", subclass(int)),
             ("numpy.int64 subclass", subclass(np.int64))]
NO_NUMBER = type("NoNumber", (), comparisons(False, False))()

faults = []
for text, floats, int_values, reads_int in cases:
    kinds = [(k, m, floats) for k, m in FLOAT_KINDS] + [(k, m, int_values) for k, m in INT_KINDS]
    if reads_int:
        kinds.append(("object with __int__ alone", ints, int_values))
    for kind, make, values in kinds:
        lies_against_plain(fn, name, text, kind, make, values, faults)
    shown = f"{name}{text.format('NoNumber()')}"
    print("call", shown, flush=True)
    kind, got = outcome(fn, eval(text.format("NO_NUMBER")))
    if kind != "error" or not got.startswith("TypeError"):
        faults.append(f"{shown}: {got!r} where only a TypeError will do")
print("faults", json.dumps(faults), flush=True)
"""


@pytest.mark.parametrize("name", sorted(COUNT_CALLS))
def test_a_count_that_is_no_int_gets_the_outcome_of_the_value_it_stands_for(name):
    r = run_python("-c", COUNT_CHILD, name, json.dumps(COUNT_CALLS[name]), path=(TESTS,))
    lines = r.stdout.splitlines()
    last = [line for line in lines if line.startswith("call ")][-1:] or ["(none)"]
    assert r.returncode == 0, f"crashed in {last[0][5:]}:\n{r.stderr[-3000:]}"
    faults = json.loads(lines[-1][len("faults "):])
    assert not faults, "\n".join(faults)


# ------------------------------------------ entries that answer once only --
# An entry of a list (or of an object array) whose conversions and
# comparisons answer `first` the first time and `then` after is read once:
# the call gives what one of the plain values gives, or an exception.
# (mkdesc's precisions entry answering 2, then -1, gave a code length of 1,
# with -10**9 after a length of 0, where 2 gives 7 and -1 is refused.)
RANGES2 = f"{A}([[0.0, 0.0], [10.0, 10.0]])"
FLIPS = [(2, -1), (2, -10**9), (-1, 2), (3, 40), (40, 3), (2, NAN)]
TYPE_FLIPS = [(0, 1), (1, 0), (1, 7), (0, -3)]
ENTRY_CALLS = {
    "mkdesc": [(f"('BG', [0, 1], {RANGES2}, None, [{{}}, 2])", FLIPS),
               (f"('BG', [0, 1], {RANGES2}, None, {A}([{{}}, 2], dtype=object))", FLIPS),
               (f"('RI', [0, 0], {RANGES2}, {A}([[0, 0], [0, 0]]), [{{}}, 2])", FLIPS),
               (f"('BG', [{{}}, 1], {RANGES2}, None, [2, 2])", TYPE_FLIPS),
               (f"('RI', [{{}}, 0], {RANGES2}, {A}([[0, 1], [1, 0]]), [2, 2])", TYPE_FLIPS),
               (f"('RI', {A}([{{}}, 1], dtype=object), {RANGES2}, {A}([[0, 1], [1, 0]]))", TYPE_FLIPS)],
}

ENTRY_CHILD = r"""
import json, sys
import numpy as np
from models import function, outcome, same_outcome
name, cases = sys.argv[1], json.loads(sys.argv[2])
fn = function(name)
nan = float("nan")  # as repr writes it


class Flip:
    def __init__(self, first, then):
        self.first, self.then, self.asked = first, then, 0

    def v(self):
        self.asked += 1
        return self.first if self.asked == 1 else self.then

    __float__ = lambda self: float(self.v())
    __index__ = __int__ = lambda self: int(self.v())
    __lt__ = lambda self, o: self.v() < o
    __le__ = lambda self, o: self.v() <= o
    __gt__ = lambda self, o: self.v() > o
    __ge__ = lambda self, o: self.v() >= o
    __eq__ = lambda self, o: self.v() == o
    __ne__ = lambda self, o: self.v() != o
    __hash__ = lambda self: 0


faults = []
for text, flips in cases:
    for first, then in flips:
        shown = f"{name}{text.format(f'Flip({first!r}, {then!r})')}"
        print("call", shown, flush=True)
        got = outcome(fn, eval(text.format("Flip(first, then)")))
        wants = [outcome(fn, eval(text.format(repr(v)))) for v in (first, then)]
        if got[0] == "error" and not got[1].startswith("SystemError"):
            continue
        if not any(same_outcome(got, want) for want in wants):
            faults.append(f"{shown}: {got[1]!r} where the plain values give {wants[0][1]!r} and {wants[1][1]!r}")
print("faults", json.dumps(faults), flush=True)
"""


def assert_no_faults(r):
    """A child's run of calls ended, and listed no fault."""
    lines = r.stdout.splitlines()
    last = [line for line in lines if line.startswith("call ")][-1:] or ["(none)"]
    assert r.returncode == 0, f"crashed in {last[0][5:]}:\n{r.stderr[-3000:]}"
    assert not json.loads(lines[-1][len("faults "):]), lines[-1]


@pytest.mark.parametrize("name", sorted(ENTRY_CALLS))
def test_an_entry_is_read_once(name):
    assert_no_faults(run_python("-c", ENTRY_CHILD, name, json.dumps(ENTRY_CALLS[name]), path=(TESTS,), timeout=300))
