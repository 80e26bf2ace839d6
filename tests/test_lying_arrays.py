"""Array arguments that lie about themselves.

Every array argument of every public function (the valid calls of ROWS in
tests/models.py, and the cosine functions beside them) is handed in, one at a
time, as

- an ndarray subclass whose `dtype` attribute names a wider type than its
  buffer holds (float64 over float16, int64 over int8),
- an ndarray subclass whose `shape` attribute claims more or less than its
  buffer holds (the last dimension 200000 or 1, one row, or an entry whose ==
  is always True),
- an ndarray subclass whose `astype()` returns an array of another element
  type (int8 where the values fit, else float16 or float32) or of fewer
  elements, over a buffer of the argument's type or of one that the
  functions convert (float32, int16),
- an object that is no ndarray, whose `__array__` gives the data while its
  `shape` claims a last dimension of 200000 (as a plain int, or one whose ==
  is always True).

Each call must raise a Python exception or give the result of the true
value: the plain call on the array's own buffer (or on what its astype
returned).  Each function's calls run in a child process, so a crash fails one
test and not the run.
"""
import json
import os

import numpy as np
import pytest

from models import ROWS, run_python

HERE = os.path.dirname(os.path.abspath(__file__))

SCRIPT = r"""
import importlib, json, sys, warnings
import numpy as np
import models
from models import NeLie, libc

warnings.simplefilter("ignore")
A = np.array
BIG = 200000

# the functions beside the modules' own: (module, function, arguments)
EXTRA = {
    "cos_simularity": ("anchorniche", "cos_simularity", (models.OBJ_V, models.REF_POINTS, False)),
    "cos_pairmetric": ("anchorguide", "cos_pairmetric", (models.OBJ_V, models.REF_POINTS, True)),
    "cos_self": ("anchorguide", "cos_simularity_self_and_modify_the_eye_elements", (models.OBJ_V, False)),
}


def narrow(a):
    # a's values in the narrowest type that holds them exactly (int8, float16
    # or float32), else float32
    for t in (np.int8, np.float16, np.float32):
        with np.errstate(all="ignore"):
            b = a.astype(t)
        if np.array_equal(b.astype(a.dtype), a, equal_nan=True):
            return b
    return a.astype(np.float32)


def dtype_liar(buf, claimed):
    cls = type("DtypeLiar", (np.ndarray,), {"dtype": property(lambda self: np.dtype(claimed))})
    return buf.view(cls)


def shape_liar(a, shape):
    cls = type("ShapeLiar", (np.ndarray,), {"shape": property(lambda self: shape)})
    return a.copy().view(cls)


def astype_liar(a, gives):
    def astype(self, *args, **kw):
        return gives.copy()
    return a.copy().view(type("AstypeLiar", (np.ndarray,), {"astype": astype}))


class Duck:
    # no ndarray: __array__ gives the data, `shape` claims another
    def __init__(self, data, shape):
        self._data, self.shape = data, shape
        self.ndim, self.dtype, self.size = data.ndim, data.dtype, data.size
        self.flags = data.flags

    def __array__(self, dtype=None, copy=None):
        return self._data if dtype is None else self._data.astype(dtype)

    def __len__(self):
        return len(self._data)

    def __getitem__(self, k):
        return self._data[k]

    def __iter__(self):
        return iter(self._data)

    def astype(self, *args, **kw):
        return self._data.astype(*args, **kw)

    def copy(self):
        return self._data.copy()


def forms(a):
    # (what, lying value, the true values it stands for)
    wide = np.float64 if a.dtype.kind in "fc" else np.int64
    buf = a.astype(np.float16 if a.dtype.kind == "f" else np.int8)
    yield "dtype claims %s over %s" % (np.dtype(wide), buf.dtype), dtype_liar(buf, wide), [buf]
    lied = a.shape[:-1] + (BIG,)
    yield "shape claims %s" % (lied,), shape_liar(a, lied), [a]
    yield "shape entry == always True", shape_liar(a, a.shape[:-1] + (NeLie(BIG),)), [a]
    if a.shape[-1] > 1:
        yield "shape claims %s" % (a.shape[:-1] + (1,),), shape_liar(a, a.shape[:-1] + (1,)), [a]
        yield "shape entry 1 == always True", shape_liar(a, a.shape[:-1] + (NeLie(1),)), [a]
    if a.ndim == 2 and a.shape[0] > 1:
        yield "shape claims one row", shape_liar(a, (1,) + a.shape[1:]), [a]
    n = narrow(a)
    yield "astype gives %s" % n.dtype, astype_liar(a, n), [a, n]
    yield "astype gives one element", astype_liar(a, n.reshape(-1)[:1]), [a]
    # over a buffer of a type the functions convert rather than read in place
    other = a.astype(np.float32 if a.dtype.kind == "f" else np.int16)
    yield "astype of %s gives %s" % (other.dtype, n.dtype), astype_liar(other, n), [other, n]
    yield "__array__ under shape %s" % (lied,), Duck(a, lied), [a]
    yield "__array__ under a shape entry == always True", Duck(a, a.shape[:-1] + (NeLie(BIG),)), [a]


def call(fn, args):
    np.random.seed(20240)
    libc.srand(777)
    try:
        return "ok", fn(*args)
    except Exception as e:
        return "raised", "%s: %s" % (type(e).__name__, e)


def same(got, ref):
    if isinstance(ref, (list, tuple)):
        return type(got) is type(ref) and len(got) == len(ref) and all(same(g, r) for g, r in zip(got, ref))
    if ref is None or isinstance(ref, (str, int, float, bool)):
        return got == ref
    got, ref = np.asarray(got), np.asarray(ref)
    return got.dtype == ref.dtype and got.shape == ref.shape and np.array_equal(got, ref, equal_nan=True)


key = sys.argv[1]
if key in EXTRA:
    module, name, args = EXTRA[key]
else:
    row = models.ROWS[int(key)]
    module, name, args = row.name, row.name, row.args
fn = getattr(importlib.import_module("morvex.core." + module), name)
bad = []
for i, a in enumerate(args):
    if not isinstance(a, np.ndarray) or a.ndim == 0:
        continue
    for what, v, truths in forms(a):
        kind, got = call(fn, args[:i] + (v,) + args[i + 1:])
        if kind == "raised":
            if got.startswith("SystemError"):
                bad.append("argument %d, %s: %s" % (i, what, got))
            continue
        refs = [call(fn, args[:i] + (t,) + args[i + 1:]) for t in truths]
        if not any(k == "ok" and same(got, r) for k, r in refs):
            bad.append("argument %d, %s: a result that no true value gives" % (i, what))
print(json.dumps(bad))
"""

CASES = [(str(k), "%s-%d" % (r.name, k)) for k, r in enumerate(ROWS)] + [
    (name, name) for name in ("cos_simularity", "cos_pairmetric", "cos_self")]


@pytest.mark.parametrize("key", [k for k, _ in CASES], ids=[i for _, i in CASES])
def test_lying_array_arguments_refuse_or_give_the_true_result(key):
    r = run_python("-c", SCRIPT, key, timeout=300, path=[HERE])
    assert r.returncode == 0, r.stderr[-3000:]
    bad = json.loads(r.stdout.splitlines()[-1])
    assert not bad, "\n".join(bad)


# ------------------------------------------------------ the reproducers --

REPRO = r"""
import sys
import numpy as np
from models import NeLie, libc


class Duck:
    def __init__(self, data, shape):
        self._data, self.shape = data, shape

    def __array__(self, dtype=None, copy=None):
        return self._data if dtype is None else self._data.astype(dtype)

    def __len__(self):
        return len(self._data)

    def __getitem__(self, k):
        return self._data[k]


def float64_over(buf):
    cls = type("Float64Liar", (np.ndarray,), {"dtype": property(lambda self: np.dtype(np.float64))})
    return buf.view(cls)


def astype_int8(a):
    def astype(self, *args, **kw):
        return np.asarray(self).view(np.ndarray).astype(np.int8)
    return a.view(type("Int8Astype", (np.ndarray,), {"astype": astype}))


def seeded(fn, args):
    np.random.seed(5)
    libc.srand(1)
    return fn(*args)


def same(got, want):
    pairs = zip(got, want) if isinstance(want, tuple) else [(got, want)]
    return all(np.asarray(g).dtype == np.asarray(w).dtype and np.array_equal(g, w, equal_nan=True) for g, w in pairs)


def check(fn, args, *truths):
    # fn(*args) refuses, or gives what fn gives for one of the true argument lists
    try:
        got = seeded(fn, args)
    except Exception as e:
        assert not isinstance(e, SystemError), e
        print("refused:", type(e).__name__, e)
        return
    assert any(same(got, seeded(fn, t)) for t in truths), got
    print("the true value's result")


exec(sys.argv[1])
"""

FIELD_2 = "np.array([[0.0, 1.0], [5.0, 6.0], [1.0, 0.0]])"
POP_1000 = "np.arange(4000.0).reshape(4, 1000)"
IDS_1000 = "(np.arange(1000) % 100).astype(np.int16)"
REPRODUCERS = [  # statements run in a child process
    *[f"from morvex.core.{m} import {m}\nF = {FIELD_2}\n"
      f"check({m}, ({pre}3, Duck(F, (3, NeLie(200000)))), ({pre}3, F))"
      for m, pre in (("mkwhole", ""), ("mkcont", ""), ("mkmixed", ""), ("mkpop", "'RI', "))],
    # 400000 x 16 crashed a reader of the float16 buffer as float64 (the
    # self-cosine's result grows as the square of the rows: 4000 there)
    *[f"from morvex.core.{m} import {f}\nB = np.arange({n} * 16, dtype=np.float16).reshape({n}, 16) % 7 + 1\n"
      f"A = float64_over(B)\nR = np.ones((3, 16)) + np.eye(3, 16)\n"
      f"check({f}, ({'A, R' if two else 'A'}, False), ({'B, R' if two else 'B'}, False))"
      for m, f, two in (("anchorniche", "cos_simularity", True), ("anchorguide", "cos_pairmetric", True),
                        ("anchorguide", "cos_simularity_self_and_modify_the_eye_elements", False))
      for n in (64, 400000 if two else 4000)],
    "from morvex.core.nichegap import nichegap\n"
    "O = np.tile([[1.0, 4.0], [2.0, 2.5], [3.5, 1.0], [0.5, 5.0]], (50, 1))\nL = np.tile([1.0, 1.0, 1.0, 2.0], 50)\n"
    "check(nichegap, (O, astype_int8(L), False), (O, L, False))\n"
    "check(nichegap, (O, astype_int8(L), True), (O, L, True))\n"
    "check(nichegap, (astype_int8(O), L, False), (O, L, False), (O.astype(np.int8), L, False))\n"
    "check(nichegap, (astype_int8(O), L, True), (O, L, True), (O.astype(np.int8), L, True))",
    *[f"from morvex.core.{m} import {m}\nP = {POP_1000}\n"
      f"check({m}, (P, 0.9, {third}, astype_int8({IDS_1000}){last}), (P, 0.9, {third}, {IDS_1000}{last}))"
      for m, third, last in (("cxtwo", False, ""), ("cxriffle", False, ""), ("cxrun", 3, ""),
                             ("cxriffrun", False, ""), ("mixpick", True, ""), ("cxflat", False, ""),
                             ("cxone", False, ", True"), ("cxcoin", False, ""))],
]


@pytest.mark.parametrize("statements", REPRODUCERS, ids=lambda s: s.split("\n")[0].split()[-1])
def test_reproducers_of_lying_arrays_refuse_or_give_the_true_result(statements):
    r = run_python("-c", REPRO, statements, timeout=300, path=[HERE])
    assert r.returncode == 0, r.stderr[-3000:]
