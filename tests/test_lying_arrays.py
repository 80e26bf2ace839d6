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
from models import ArrayDuck, NeLie, libc, with_astype, with_dtype, with_shape

warnings.simplefilter("ignore")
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


def forms(a):
    # (what, lying value, the true values it stands for)
    wide = np.float64 if a.dtype.kind in "fc" else np.int64
    buf = a.astype(np.float16 if a.dtype.kind == "f" else np.int8)
    yield "dtype claims %s over %s" % (np.dtype(wide), buf.dtype), with_dtype(buf, wide), [buf]
    lied = a.shape[:-1] + (BIG,)
    yield "shape claims %s" % (lied,), with_shape(a.copy(), lied), [a]
    yield "shape entry == always True", with_shape(a.copy(), a.shape[:-1] + (NeLie(BIG),)), [a]
    if a.shape[-1] > 1:
        yield "shape claims %s" % (a.shape[:-1] + (1,),), with_shape(a.copy(), a.shape[:-1] + (1,)), [a]
        yield "shape entry 1 == always True", with_shape(a.copy(), a.shape[:-1] + (NeLie(1),)), [a]
    if a.ndim == 2 and a.shape[0] > 1:
        yield "shape claims one row", with_shape(a.copy(), (1,) + a.shape[1:]), [a]
    n = narrow(a)
    yield "astype gives %s" % n.dtype, with_astype(a, n), [a, n]
    yield "astype gives one element", with_astype(a, n.reshape(-1)[:1]), [a]
    # over a buffer of a type the functions convert rather than read in place
    other = a.astype(np.float32 if a.dtype.kind == "f" else np.int16)
    yield "astype of %s gives %s" % (other.dtype, n.dtype), with_astype(other, n), [other, n]
    yield "__array__ under shape %s" % (lied,), ArrayDuck(a, lied), [a]
    yield "__array__ under a shape entry == always True", ArrayDuck(a, a.shape[:-1] + (NeLie(BIG),)), [a]


def call(fn, args):
    np.random.seed(20240)
    libc.srand(777)
    try:
        return "ok", fn(*args)
    except Exception as e:
        return "raised", e


def same(got, ref):
    if isinstance(ref, (list, tuple)):
        return type(got) is type(ref) and len(got) == len(ref) and all(same(g, r) for g, r in zip(got, ref))
    if ref is None or isinstance(ref, (str, int, float, bool)):
        return got == ref
    got, ref = np.asarray(got), np.asarray(ref)
    return got.dtype == ref.dtype and got.shape == ref.shape and np.array_equal(got, ref, equal_nan=True)


def fault(fn, args, *truths):
    # None when fn(*args) raises an ordinary exception or gives what fn gives
    # for one of the true argument lists, else what went wrong
    kind, got = call(fn, args)
    if kind == "raised":
        return "SystemError: %s" % got if isinstance(got, SystemError) else None
    refs = [call(fn, t) for t in truths]
    return None if any(k == "ok" and same(got, r) for k, r in refs) else "a result that no true value gives"


def check(fn, args, *truths):
    problem = fault(fn, args, *truths)
    assert problem is None, problem


def function_of(key):
    # the function of a table's key and the arguments of its valid call
    if key in EXTRA:
        module, name, args = EXTRA[key]
    else:
        row = models.ROWS[int(key)]
        module, name, args = row.name, row.name, row.args
    return getattr(importlib.import_module("morvex.core." + module), name), args


def table(key):
    fn, args = function_of(key)
    bad = []
    for i, a in enumerate(args):
        if not isinstance(a, np.ndarray) or a.ndim == 0:
            continue
        for what, v, truths in forms(a):
            problem = fault(fn, args[:i] + (v,) + args[i + 1:], *[args[:i] + (t,) + args[i + 1:] for t in truths])
            if problem:
                bad.append("argument %d, %s: %s" % (i, what, problem))
    print(json.dumps(bad))


if sys.argv[1] == "table":
    table(sys.argv[2])
else:
    exec(sys.argv[2])
"""

CASES = [(str(k), "%s-%d" % (r.name, k)) for k, r in enumerate(ROWS)] + [
    (name, name) for name in ("cos_simularity", "cos_pairmetric", "cos_self")]


def assert_table_passes(script, key):
    # a table's calls for one key in a child process: none crashes, none fails
    r = run_python("-c", script, "table", key, path=[HERE])
    assert r.returncode == 0, r.stderr[-3000:]
    bad = json.loads(r.stdout.splitlines()[-1])
    assert not bad, "\n".join(bad)


@pytest.mark.parametrize("key", [k for k, _ in CASES], ids=[i for _, i in CASES])
def test_lying_array_arguments_refuse_or_give_the_true_result(key):
    assert_table_passes(SCRIPT, key)


# ------------------------------------------------------ the reproducers --

FIELD_2 = "np.array([[0.0, 1.0], [5.0, 6.0], [1.0, 0.0]])"
POP_1000 = "np.arange(4000.0).reshape(4, 1000)"
IDS_1000 = "(np.arange(1000) % 100).astype(np.int16)"
REPRODUCERS = [  # statements run in a child process
    *[f"from morvex.core.{m} import {m}\nF = {FIELD_2}\n"
      f"check({m}, ({pre}3, ArrayDuck(F, (3, NeLie(200000)))), ({pre}3, F))"
      for m, pre in (("mkwhole", ""), ("mkcont", ""), ("mkmixed", ""), ("mkpop", "'RI', "))],
    # 400000 x 16 crashed a reader of the float16 buffer as float64 (the
    # self-cosine's result grows as the square of the rows: 4000 there)
    *[f"from morvex.core.{m} import {f}\nB = np.arange({n} * 16, dtype=np.float16).reshape({n}, 16) % 7 + 1\n"
      f"A = with_dtype(B, np.float64)\nR = np.ones((3, 16)) + np.eye(3, 16)\n"
      f"check({f}, ({'A, R' if two else 'A'}, False), ({'B, R' if two else 'B'}, False))"
      for m, f, two in (("anchorniche", "cos_simularity", True), ("anchorguide", "cos_pairmetric", True),
                        ("anchorguide", "cos_simularity_self_and_modify_the_eye_elements", False))
      for n in (64, 400000 if two else 4000)],
    "from morvex.core.nichegap import nichegap\n"
    "O = np.tile([[1.0, 4.0], [2.0, 2.5], [3.5, 1.0], [0.5, 5.0]], (50, 1))\nL = np.tile([1.0, 1.0, 1.0, 2.0], 50)\n"
    "check(nichegap, (O, with_astype(L, L.astype(np.int8)), False), (O, L, False))\n"
    "check(nichegap, (O, with_astype(L, L.astype(np.int8)), True), (O, L, True))\n"
    "check(nichegap, (with_astype(O, O.astype(np.int8)), L, False), (O, L, False), (O.astype(np.int8), L, False))\n"
    "check(nichegap, (with_astype(O, O.astype(np.int8)), L, True), (O, L, True), (O.astype(np.int8), L, True))",
    # int16 IDs are converted by astype (int32 and int64 ones are read in place)
    *[f"from morvex.core.{m} import {m}\nP = {POP_1000}\nG = {IDS_1000}\n"
      f"check({m}, (P, 0.9, {third}, with_astype(G, G.astype(np.int8)){last}), (P, 0.9, {third}, G{last}))"
      for m, third, last in (("cxtwo", False, ""), ("cxriffle", False, ""), ("cxrun", 3, ""),
                             ("cxriffrun", False, ""), ("mixpick", True, ""), ("cxflat", False, ""),
                             ("cxone", False, ", True"), ("cxcoin", False, ""))],
    # a shape attribute of one objective and a maxormins of one entry, over two objectives
    *[f"from morvex.core.{m} import {m}\nO = np.array([[1.0, 4.0], [2.0, 2.5], [3.5, 1.0], [0.5, 5.0]])\n"
      f"check({m}, (with_shape(O, (4, 1)), None, None, None, np.array([-1])))"
      for m in ("layertree", "layerseq", "layerelim")],
]


@pytest.mark.parametrize("statements", REPRODUCERS, ids=lambda s: s.split("\n")[0].split()[-1])
def test_reproducers_of_lying_arrays_refuse_or_give_the_true_result(statements):
    r = run_python("-c", SCRIPT, "exec", statements, path=[HERE])
    assert r.returncode == 0, r.stderr[-3000:]


# The working copies of ObjV (a penalised copy when CV is given) are made in
# C for plain arrays of numbers; an array of objects must still be copied as
# numpy copies it, its references counted.
OBJECT_COPIES = r"""
import gc, json, sys
import numpy as np
from morvex.core.mkutopia import mkutopia
from morvex.core.weighauto import weighauto
from morvex.core.layertree import layertree
O = np.array([[1.0, 2.0], [3.0, 0.5], [2.0, 2.0]])
CV = np.array([[0.0], [1.0], [0.0]])
out = []
for f, rest in ((mkutopia, (CV,)), (weighauto, (CV,)), (layertree, (None, None, CV))):
    X = O.astype(object)
    counts = [sys.getrefcount(x) for x in X.flat]
    for _ in range(20):
        got = f(X, *rest)
        gc.collect()
    want = f(O, *rest)
    first = lambda r: np.asarray(r[0] if isinstance(r, tuple) else r, dtype=float)
    out.append(bool(np.array_equal(first(got), first(want))) and [sys.getrefcount(x) for x in X.flat] == counts)
print(json.dumps(out))
"""


def test_an_object_array_is_copied_with_its_references():
    done = run_python("-c", OBJECT_COPIES)
    assert done.returncode == 0, done.stderr
    assert json.loads(done.stdout) == [True] * 3



# ---------------------------------- rows of a descriptor from its own indexing --
# FieldDR and FieldD as an ndarray subclass (C-contiguous float32) whose
# indexing gives each row as a strided view, and whose rows' astype returns
# the reversed range of the row's length, itself a view with a negative
# stride: the rows must be read in their own layout, as the values astype
# gave (the true FieldDR/FieldD holds those values in every row), and the
# caller's arrays stay as they were.

STRIDED_ROWS = r"""
class Row(np.ndarray):
    def astype(self, *a, **k):
        return np.arange(len(self), dtype=float)[::-1]


class Field(np.ndarray):
    def __getitem__(self, k):
        doubled = np.ascontiguousarray(np.repeat(np.asarray(self), 2, axis=1))
        return doubled[k][::2].view(Row)


module, rows, L, text = sys.argv[3:7]
rows, L = int(rows), int(L)
fn = getattr(importlib.import_module("morvex.core." + module), module)
F = np.ascontiguousarray(np.tile(np.arange(L, dtype=np.float32), (rows, 1))).view(Field)
args, truth = eval(text, {"np": np, "F": F}), eval(text, {"np": np, "F": np.tile(np.arange(L, 0.0, -1) - 1, (rows, 1))})
kept = [np.array(a) for a in args]
check(fn, args, truth)
assert all(np.array_equal(np.asarray(a), k) for a, k in zip(args, kept)), "an argument was changed"
"""

L_ROWS = 5
FIELD_ROW_CALLS = {  # module: (rows of FieldDR or FieldD, the arguments with F standing for it)
    **{m: (3, "(3, F)") for m in ("mkcont", "mkwhole", "mkmixed")},
    "clampback": (3, f"('RI', np.full((2, {L_ROWS}), 9.0), F)"),
    **{m: (3, f"('RI', np.full((2, {L_ROWS}), 2.0), F)") for m in ("pertnormal", "pertflat", "pertpower", "pertbreed",
                                                                    "pertdiff")},
    # the lengths row 4, 3, 2, 1, 0 codes 10 genes
    **{m: (8, "(np.tile(np.int32([1, 0]), (3, 5)), F)") for m in ("decmix", "decfloat", "decwhole")},
    "encmix": (8, f"(np.full((3, {L_ROWS}), 2.0), F)"),
}


@pytest.mark.parametrize("module", sorted(FIELD_ROW_CALLS))
def test_descriptor_rows_from_a_subclass_indexing_read_in_their_own_layout(module):
    rows, text = FIELD_ROW_CALLS[module]
    r = run_python("-c", SCRIPT, "exec", STRIDED_ROWS, module, str(rows), str(L_ROWS), text, path=[HERE])


# ------------------------- byte orders, alignment and subclasses of one column --

from hypothesis import example, given, settings, strategies as st  # noqa: E402

from models import function, outcome, same_outcome, unaligned  # noqa: E402

PICKERS = ["pickclone", "pickbest", "pickarena", "pickpair", "pickamber", "pickbirch", "pickcedar", "pickdune",
           "pickelm", "pickfern"]
COLUMN_TYPES = ["u1", "u2", "u4", "u8", "i1", "i2", "i4", "i8", "f2", "f4", "f8", "c16"]


class PlainSubclass(np.ndarray):
    pass


COLUMN_FORMS = {
    "byte-swapped": lambda F: F.astype(F.dtype.newbyteorder("S")),
    "unaligned": unaligned,
    "byte-swapped, unaligned": lambda F: unaligned(F.astype(F.dtype.newbyteorder("S"))),
    "strided": lambda F: np.repeat(F, 2, axis=0)[::2],
    "a subclass": lambda F: F.copy().view(PlainSubclass),
}


@pytest.mark.parametrize("form", sorted(COLUMN_FORMS))
@pytest.mark.parametrize("name", PICKERS)
@settings(max_examples=40)
@given(st.sampled_from(COLUMN_TYPES), st.lists(st.integers(0, 40), min_size=1, max_size=24), st.integers(1, 30))
@example("u2", [3, 0, 7, 1, 5], 5)  # numpy's negation of a byte-swapped unsigned column wrapped: 0 came first
def test_byte_order_alignment_and_subclass_never_change_a_selection(name, form, dtype, values, nsel):
    # the same fitness values give the native column's picks, whatever their layout
    F = np.array(values, dtype=dtype).reshape(-1, 1)
    given_column = COLUMN_FORMS[form](F)
    kept = np.array(given_column, copy=True)
    fn = function(name)
    want, got = outcome(fn, (F, nsel)), outcome(fn, (given_column, nsel))
    assert same_outcome(got, want), (got, want)
    assert np.array_equal(np.asarray(given_column), kept)


# Subclasses whose methods lie about what the caller's array holds: a call
# gives what the plain array of the same values gives (the same result or
# the same exception), the caller's arrays are never written, and a call
# repeated gives the same again.  Run in a child process: a position a lie
# gave once reached a kernel.
HELD_ARRAYS = r"""
import sys, warnings
import numpy as np
import models
from models import function, outcome, same_outcome
warnings.simplefilter("ignore")


def subclass(base=np.ndarray, **methods):
    return type("Lying", (base,), methods)


def garbage(self, *args, **kwargs):
    # an array of the shape of the caller's, every entry 10^6
    a = np.asarray(self)
    return np.full(a.shape, 10**6, dtype=a.dtype if a.dtype.kind in "iuf" else float)


# a column of five rows whose negation sorts to positions far outside it
FAR = subclass(argsort=lambda self, *a, **k: np.array([[10**6], [-10**6], [0], [1], [2]]))
NEGATED_FAR = subclass(__neg__=lambda self: np.negative(np.asarray(self)).view(FAR))
ALIASING_ASTYPE = subclass(astype=lambda self, *a, **k: np.asarray(self))
COPY_IS_SELF = subclass(copy=lambda self, *a, **k: self)
INDEXING_LIES = subclass(__getitem__=garbage)
COMPARISONS_LIE = subclass(**{op: (lambda self, other: np.ones(np.shape(np.asarray(self)), bool))
                              for op in ("__lt__", "__le__", "__gt__", "__ge__", "__eq__", "__ne__")})
UFUNCS_LIE = subclass(__array_ufunc__=lambda self, ufunc, method, *inputs, **kw: garbage(self))
RESHAPE_LIES = subclass(reshape=lambda self, *a, **k: garbage(self).reshape(*a, **k))


def agree(name, given, plain, repeat=2):
    # fn(*given) as fn(*plain), every time, and no array of `given` written
    f = function(name)
    kept = [np.array(a, copy=True) if isinstance(a, np.ndarray) else None for a in given]
    want = outcome(f, plain)
    for _ in range(repeat):
        got = outcome(f, given)
        assert same_outcome(got, want), (got, want)
    for a, k in zip(given, kept):
        if k is not None:
            assert np.array_equal(np.asarray(a), k, equal_nan=k.dtype.kind in "fc"), (name, "the caller's array written")


exec(sys.argv[1])
"""

O3 = "O = np.array([[1.0], [2.0], [3.0]]); CV = np.array([[0.0], [1.0], [0.0]])\n"
OBJ_CV = "O = models.OBJ_V; CV = models.CV\n"
FIT = "F = np.array([[3.0], [0.0], [7.0], [1.0], [5.0]])\n"
HELD_REPRODUCERS = [  # statements run in a child process
    # ObjV's working copy: an astype that returns a view of ObjV's own buffer
    O3 + "agree('ranking', (O.copy().view(ALIASING_ASTYPE), CV, np.array([-1])), (O, CV, np.array([-1])), repeat=3)",
    O3 + "agree('ranking', (O.copy().view(ALIASING_ASTYPE), None, np.array([-1])), (O, None, np.array([-1])))",
    # an unsigned column in the other byte order, or one byte off its alignment
    *[FIT + f"U = F.astype('u2')\nagree('{f}', (U.astype('>u2'), 5), (U, 5))\n"
      f"agree('{f}', (models.unaligned(U.astype('>u2')), 5), (U, 5))" for f in ("pickclone", "pickdune", "pickfern")],
    # positions from the subclass's (-F).argsort(), on numpy's path (complex, float16)
    *[FIT + f"agree('{f}', (F.astype({t}).view(NEGATED_FAR), 5), (F.astype({t}), 5))"
      for f in ("pickclone", "pickdune", "pickfern") for t in ("complex", "np.float16")],
    # a plain subclass of a complex permutation population; one whose min and max lie about its genes
    *[f"P = models.PERMS.astype(complex)\nagree('{f}', (P.view(subclass()), 0.9), (P, 0.9))" for f in ("cxmatch", "cxorder")],
    *["P = np.array([[0, 1, 2, 3], [3, 2, 1, 0], [10**8, 1, 2, 3], [0, 1, 2, -5 * 10**7]])\n"
      "M = subclass(min=lambda self, *a, **k: 0, max=lambda self, *a, **k: 3)\n"
      f"agree('{f}', (P.copy().view(M),), (P,))" for f in ("cxmatch", "cxorder")],
    # copies that are the caller's own object: the penalised ObjV, the mutated population
    OBJ_CV + "agree('layertree', (O.copy().view(COPY_IS_SELF), None, None, CV), (O, None, None, CV))",
    OBJ_CV + "agree('mkutopia', (O.copy().view(COPY_IS_SELF), CV), (O, CV))",
    "P = models.PERMS; FP = np.array([[1.0] * 5, [7.0] * 5, [1.0] * 5])\n"
    "agree('pertperm', ('P', P.copy().view(COPY_IS_SELF), FP, 0.8, 2), ('P', P, FP, 0.8, 2))",
    # one entry of maxormins read by the subclass's own indexing
    *[O3 + f"agree('{f}', (O, CV, np.array([-1]).view(INDEXING_LIES)), (O, CV, np.array([-1])))"
      for f in ("ranking", "scaling")],
    # anchorguide sets CV's negative entries to 0 where the values are negative, whatever CV's comparisons say
    *[OBJ_CV + f"R = models.REF_POINTS; C = np.abs(CV)\n"
      f"agree('anchorguide', (O, R, 0.5, C.copy().view({s})), (O, R, 0.5, C))" for s in ("COMPARISONS_LIE", "UFUNCS_LIE")],
    # nichegap's distinct rows from the buffer the kernels read, not from the subclass's reshape
    "O = models.OBJ_V.astype(np.float16); L = models.LEVELS\n"
    "agree('nichegap', (O.copy().view(RESHAPE_LIES), L, True), (O, L, True))",
]


@pytest.mark.parametrize("statements", HELD_REPRODUCERS, ids=lambda s: s.split("agree('")[1].split("'")[0])
def test_subclass_methods_change_no_result_and_write_no_caller_array(statements):
    r = run_python("-c", HELD_ARRAYS, statements, path=[HERE])


# ------------------------------------- numpy functions that a host replaced --

# The modules look numpy's functions up when they call them, so a replacement
# a host installs is what runs.  Each function of ROWS (and the cosine
# functions) is called with numpy's functions replaced, one at a time, by ones
# whose results lie about their dimensions, their layout or whose array they
# are, with its array arguments as given and Fortran-ordered in the other
# byte order (so that every conversion runs).  Each call must raise an
# ordinary exception or give what the call gives under numpy's own functions,
# and leave the caller's arrays as they were.
# SCRIPT's imports and helpers (EXTRA, call, same, check, function_of) and its
# dispatch; fault and table are these tables' own (check calls this fault).
REPLACED_SCRIPT = SCRIPT[:SCRIPT.index("\ndef table(")] + r"""
REAL = {n: getattr(np, n) for n in ("ascontiguousarray", "array", "asarray", "empty", "zeros", "ones", "copy",
                                    "matmul", "broadcast_to", "true_divide", "argmax")}
KEPT = {}


def kept(s, *a, **k):
    # the same array at every call with these arguments: held here
    key = repr((s, a, k))
    if key not in KEPT:
        KEPT[key] = REAL["empty"](s, *a, **k)
    return KEPT[key]


def real(name):
    return REAL[name]


FAKES = {
    "ascontiguousarray gives its first column":
        ("ascontiguousarray", lambda a, *k, **kw: real("ascontiguousarray")(
            real("ascontiguousarray")(a, *k, **kw)[..., :1])),
    "ascontiguousarray gives a reversed view":
        ("ascontiguousarray", lambda a, *k, **kw: real("ascontiguousarray")(a, *k, **kw)[::-1]),
    "ascontiguousarray gives one int32": ("ascontiguousarray", lambda a, *k, **kw: np.ones(1, np.int32)),
    "ascontiguousarray gives its argument": ("ascontiguousarray", lambda a, *k, **kw: a),
    "ascontiguousarray gives a list": ("ascontiguousarray", lambda a, *k, **kw: [1.0, 2.0]),
    "array gives its argument":
        ("array", lambda x, *k, **kw: x if isinstance(x, np.ndarray) else real("array")(x, *k, **kw)),
    "array gives a reversed view": ("array", lambda x, *k, **kw: real("array")(x, *k, **kw)[::-1]),
    "asarray gives its first column":
        ("asarray", lambda x, *k, **kw: real("ascontiguousarray")(real("asarray")(x, *k, **kw)[..., :1])),
    "empty gives a reversed view": ("empty", lambda s, *a, **k: real("empty")(s, *a, **k)[::-1]),
    "empty gives one entry": ("empty", lambda s, *a, **k: real("empty")(1, *a, **k)),
    "empty gives an array it keeps": ("empty", kept),
    "zeros gives a reversed view": ("zeros", lambda s, *a, **k: real("zeros")(s, *a, **k)[::-1]),
    "ones gives an array it keeps":
        ("ones", lambda s, *a, **k: kept(s, *a, **k).__setitem__(Ellipsis, 1) or kept(s, *a, **k)),
    "copy gives its argument": ("copy", lambda a, *k, **kw: a),
    "matmul gives a reversed view": ("matmul", lambda a, b, *k, **kw: real("matmul")(a, b, *k, **kw)[::-1]),
    "broadcast_to gives more rows":
        ("broadcast_to", lambda v, s, *k, **kw: real("broadcast_to")(v, (s[0] + 3,) + tuple(s[1:]))),
    "true_divide gives no entry": ("true_divide", lambda *a, **k: real("empty")(0)),
    "argmax gives a million": ("argmax", lambda *a, **k: 10 ** 6),
}


def snapshot(args):
    return [a.copy() if isinstance(a, np.ndarray) else None for a in args]


def unchanged(args, snap):
    return all(s is None or (a.dtype == s.dtype and np.array_equal(a, s, equal_nan=a.dtype.kind in "fc"))
               for a, s in zip(args, snap))


def other_order(a):
    # a Fortran-ordered copy in the other byte order (arrays of numbers)
    if not isinstance(a, np.ndarray) or a.dtype.kind not in "biufc" or a.ndim == 0:
        return a
    return np.asfortranarray(a.astype(a.dtype.newbyteorder()))


def fault(fn, args, name, fake):
    # None when fn(*args) under the fake raises an ordinary exception or gives
    # what it gives under numpy's own function, leaving its arrays unchanged
    snap = snapshot(args)
    kind, want = call(fn, args)
    writes = not unchanged(args, snap)  # the operator's own in-place change
    snap = snapshot(args)
    setattr(np, name, fake)
    try:
        got_kind, got = call(fn, args)
    finally:
        setattr(np, name, REAL[name])
    if not writes and not unchanged(args, snap):
        return "the caller's array was written"
    if got_kind == "raised":
        return "SystemError: %s" % got if isinstance(got, SystemError) else None
    return None if kind == "ok" and same(got, want) else "a result that numpy's own function does not give"


def table(key):
    fn, args = function_of(key)
    bad = []
    for form, given in (("as given", tuple(args)), ("Fortran-ordered, byte-swapped", tuple(map(other_order, args)))):
        for what, (name, fake) in FAKES.items():
            problem = fault(fn, given, name, fake)
            if problem:
                bad.append("%s, %s: %s" % (form, what, problem))
    print(json.dumps(bad))


""" + SCRIPT[SCRIPT.index('\nif sys.argv[1] == "table":'):]


# migrate draws through numpy.random, whose own functions call a replaced
# numpy.empty and fill what it returned to the size they asked for (numpy's
# write past the end, no call of ours): what its draws return is held to its
# counts by migrate's own tests of numpy.random.choice and randint, not here.
REPLACED_CASES = [(k, i) for k, i in CASES if not i.startswith("migrate-")]


@pytest.mark.parametrize("key", [k for k, _ in REPLACED_CASES], ids=[i for _, i in REPLACED_CASES])
def test_replaced_numpy_functions_refuse_or_give_numpy_s_result(key):
    assert_table_passes(REPLACED_SCRIPT, key)


# The reported calls, at sizes where the fault showed (a crash, a write into
# the caller's arrays, values read past a buffer).
ONE_COLUMN = ("ascontiguousarray", "lambda a, *k, **kw: real('ascontiguousarray')("
              "real('ascontiguousarray')(a, *k, **kw)[:, :1])")
ONE_COLUMN_2D = ("ascontiguousarray", "lambda a, *k, **kw: real('ascontiguousarray')("
                 "real('ascontiguousarray')(a, *k, **kw)[:, :1]) if np.ndim(a) == 2 "
                 "else real('ascontiguousarray')(a, *k, **kw)")
REVERSED_EMPTY = ("empty", "lambda s, *a, **k: real('empty')(s, *a, **k)[::-1]")
SAME_ARRAY = ("array", "lambda x, *k, **kw: x if isinstance(x, np.ndarray) else real('array')(x, *k, **kw)")
FIELD_3000 = "np.vstack([np.zeros(3000), np.ones(3000), np.zeros(3000)])"
SWAPPED = "np.linspace(%r, %r, 3000).astype('>f8')"  # byte-swapped, every entry its own
REVERSED_ARRAY = ("array", "lambda x, *k, **kw: real('array')(x, *k, **kw)[::-1]")
REPLACED_CALLS = [  # (module, function replaced, its replacement, arguments)
    ("mixgauss", *ONE_COLUMN, "np.asfortranarray(np.random.rand(400, 2000)), 0.9, False"),
    ("mkutopia", "ascontiguousarray", "lambda a, *k, **kw: np.ones(1, np.int32)",
     "np.random.rand(50, 3), None, np.array([1, 1, 1, 1, 1, 1])[::2]"),
    ("mklattice", *REVERSED_EMPTY, "2, 10000"),
    ("mksimplex", *REVERSED_EMPTY, "3, 5000"),
    ("mklattice", "empty", "lambda s, *a, **k: real('empty')(4, *a, **k)", "2, 10000"),
    ("anchorniche", *ONE_COLUMN_2D,
     "np.random.rand(2000, 3), np.repeat([1.0, 2.0], 1000), 2, 1005, np.random.rand(20, 3)"),
    ("mkdesc", *SAME_ARRAY, "'RI', np.array([0, 1, 1]), np.array([[0.0, 1.5, 2.0], [1.0, 5.0, 8.0]]), "
                            "np.array([[1, 0, 1], [0, 1, 0]])"),
    ("mkdesc", *SAME_ARRAY, "'BG', np.array([0, 1, 1]), np.array([[0.0, 1.5, 2.0], [1.0, 5.0, 8.0]]), "
                            "np.array([[1, 0, 1], [0, 1, 0]])"),
    # a byte-swapped argument goes through numpy.array after ascontiguousarray
    *[(m, *REVERSED_ARRAY, f"'RI', np.random.rand(6, 3000), {FIELD_3000}, {SWAPPED % (0.1, 0.9)}, {rest}")
      for m, rest in (("pertbreed", f"{SWAPPED % (0.1, 0.5)}, {SWAPPED % (1, 30)}"),
                      ("pertflat", "False"), ("pertpower", SWAPPED % (1, 30)))],
    ("weighmax", *REVERSED_ARRAY, f"np.random.rand(5, 3000), np.random.rand(5, 3000), {SWAPPED % (-1, 0)}"),
]


@pytest.mark.parametrize("module, name, fake, args", REPLACED_CALLS,
                         ids=["%s-%s" % (m, n) for m, n, _, _ in REPLACED_CALLS])
def test_reported_calls_with_a_replaced_numpy_function(module, name, fake, args):
    statements = (f"from morvex.core.{module} import {module} as fn\n"
                  f"np.random.seed(5)\nargs = ({args},)\ncheck(fn, args, {name!r}, {fake})")
    r = run_python("-c", REPLACED_SCRIPT, "exec", statements, path=[HERE])
    assert r.returncode == 0, r.stderr[-3000:]
