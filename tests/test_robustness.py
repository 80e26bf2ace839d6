"""Every public function against the arrays a real caller hands in and the
arguments a hostile one does.

ROWS (tests/models.py) holds one row per public function of morvex.core, a
small valid call.  Each of its numpy array arguments (one or more
dimensions) is then passed, one at a time, non-contiguous, Fortran-ordered,
unaligned, read-only, byte-swapped, as a masked array and (2-D) as
numpy.matrix: the result must equal the plain call's under the same seeds,
and the caller's arrays must come back unchanged.  (On x86 an unaligned
buffer read in place gives the same values: only a build with the alignment
sanitizer, on which .ci/run also runs this table, tells it apart.)  Every
argument is also replaced, one at a time, by hostile values (wrong element
types, 0-d and 3-D arrays, NaN and infinity, huge zero-stride views, objects
whose shape lies), in a subprocess: each call returns or raises an ordinary
Python exception, and a crash fails the row instead of the run.

At the end: faults mended (int32 results, zero genes, int population sizes
at the 32-bit limit), and the check of interrupted(), the harness that
interrupts a call in a child process.  Calls that legal sizes make long must
answer Ctrl-C: tests/sweep_ctrl_c.py grows every public function along every
dimension of its cost and measures that (not part of the default run).
"""
import json
import os
import warnings

import numpy as np
import pytest

from models import (ROWS, A, function, glibc_only, interrupted, libc, limits_address_space, refused, run_python,
                    seed_of, unaligned, with_shape)
from morvex.core import _crand

# -------------------------------------------------------- array variants --

def read_only(a):
    a = a.copy()
    a.flags.writeable = False
    return a


def matrix(a):
    with warnings.catch_warnings():  # numpy's advice against matrices
        warnings.simplefilter("ignore", PendingDeprecationWarning)
        return np.asmatrix(a)


VARIANTS = {
    "non-contiguous": lambda a: np.repeat(a, 2, axis=-1)[..., ::2],
    "fortran": np.asfortranarray,
    "unaligned": unaligned,
    "read-only": read_only,
    "byte-swapped": lambda a: a.astype(a.dtype.newbyteorder("S")),
    "masked": np.ma.masked_array,
    "matrix": matrix,
}


def variants(a, matrix=True):
    for kind, make in VARIANTS.items():
        if kind == "matrix" and (a.ndim != 2 or not matrix):
            continue
        v = make(a)
        if kind == "unaligned" and a.itemsize > 1:
            assert not v.flags.aligned
        if kind == "non-contiguous" and a.size > 1:
            assert not v.flags.c_contiguous
        yield kind, v


def call(fn, args):
    """fn(*args) with numpy's and the C library's generators in a fixed state."""
    np.random.seed(20240)
    libc.srand(777)
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", PendingDeprecationWarning)  # numpy.matrix inside numpy
        return fn(*args)


def same(got, ref):
    if isinstance(ref, (list, tuple)):
        assert type(got) is type(ref) and len(got) == len(ref)
        for g, r in zip(got, ref):
            same(g, r)
        return
    got, ref = np.asarray(got), np.asarray(ref)
    assert got.dtype == ref.dtype and got.shape == ref.shape
    np.testing.assert_array_equal(got, ref)


def snapshot(args):
    return [np.array(a, copy=True) if isinstance(a, np.ndarray) else None for a in args]


@glibc_only
@pytest.mark.parametrize("row", ROWS, ids=lambda r: r.name)
def test_array_forms_give_the_plain_result(row):
    fn = function(row.name)
    ref = call(fn, row.args)
    for i, a in enumerate(row.args):
        if not isinstance(a, np.ndarray) or a.ndim == 0 or i in row.strict:
            continue
        for kind, v in variants(a, row.matrix):
            args = row.args[:i] + (v,) + row.args[i + 1:]
            before = snapshot(args)
            got = call(fn, args)
            try:
                same(got, ref)
                for b, x in zip(before, args):
                    if b is not None:
                        same(np.array(x), b)
                        assert np.asarray(x).dtype == b.dtype
            except AssertionError as e:
                raise AssertionError(f"argument {i} {kind}: {e}") from None


@pytest.mark.parametrize("row", ROWS, ids=lambda r: r.name)
def test_randint_is_looked_up_at_every_call(row, monkeypatch):
    fn = function(row.name)
    real = np.random.randint
    calls = []

    def spy(*a, **k):
        calls.append(a)
        return real(*a, **k)

    monkeypatch.setattr(np.random, "randint", spy)
    call(fn, row.args)
    drawn = len(calls)
    assert drawn == (1 if row.seeded else 0) or (row.name == "mkbits" and drawn >= 1)
    monkeypatch.setattr(np.random, "randint", real)
    call(fn, row.args)
    assert len(calls) == drawn  # the restored randint is the one called


# ------------------------------------------------------- hostile values --

HOSTILE_SCRIPT = r"""
import sys, warnings
import numpy as np
import test_robustness as t

warnings.simplefilter("ignore")
row = {r.name: r for r in t.ROWS}[sys.argv[1]]
fn = t.function(row.name)
bad = 0
for i in range(len(row.args)):
    for what, v in t.hostile(row.args[i], row.huge):
        args = row.args[:i] + (v,) + row.args[i + 1:]
        try:
            fn(*args)
        except SystemError as e:  # an exception set the wrong way inside
            bad += 1
            print(f"argument {i} {what}: SystemError {e}", file=sys.stderr)
        except Exception:
            pass
print("calls done", bad)
"""


class ShapeOnly:
    """An object with a shape and nothing behind it."""

    shape = (3, 4)
    ndim = 2
    dtype = np.dtype(np.float64)
    flags = {"C_CONTIGUOUS": True}

    def __len__(self):
        return 3


def zero_stride(shape):
    return np.lib.stride_tricks.as_strided(np.zeros(1), shape=shape, strides=(0,) * len(shape))


def hostile(a, huge=True):
    """(what, value) pairs standing in for argument `a`."""
    yield "0-d array", np.array(1.0)
    yield "3-D array", np.zeros((2, 3, 4))
    yield "strings", np.array([["a", "b"], ["c", "d"]])
    yield "objects", np.array([[None, 1], [2.0, "x"]], dtype=object)
    yield "complex", np.ones((3, 4), complex)
    yield "NaN", np.nan
    yield "inf", -np.inf
    yield "shape liar", with_shape(np.zeros((2, 2)), (1000, 1000))
    yield "shape only", ShapeOnly()
    if isinstance(a, np.ndarray) and a.ndim and huge:
        # Sizes beyond int32 and beyond memory.  (Not in place of scalars,
        # which numpy would compare elementwise, and not sizes that an
        # operator legitimately reduces over, such as a population's minimum.)
        yield "huge zero-stride rows", zero_stride((2**31 + 1, 3))
        yield "huge zero-stride vector", zero_stride((2**40,))
    if isinstance(a, np.ndarray) and a.ndim:
        yield "NaN array", np.full(a.shape, np.nan)
        yield "inf array", np.full(a.shape, np.inf)
        yield "bool array", np.ones(a.shape, bool)
        yield "empty", a[:0]
        yield "3-D of it", a[None]


@pytest.mark.parametrize("row", ROWS, ids=lambda r: r.name)
def test_hostile_arguments_raise_python_exceptions(row):
    r = run_python("-c", HOSTILE_SCRIPT, row.name, path=[os.path.dirname(os.path.abspath(__file__))])
    assert r.returncode == 0, r.stderr[-2000:]
    assert r.stdout.splitlines()[-1] == "calls done 0", r.stderr[-2000:]


# ------------------------------------------------------ faults, mended --

FIELD_5E9 = A([[4.0], [5e9], [5e9 + 15], [0.0], [0.0], [1.0], [1.0], [1.0]])  # BG, one discrete variable
CHROM_5E9 = A([[0, 0, 0, 0], [1, 1, 1, 1]])
INT32_FAULTS = [  # (function, arguments, exception, words of its message)
    ("decmix", (CHROM_5E9, FIELD_5E9), RuntimeError, "decoded value 5000000000 cannot be returned as int32"),
    ("decwhole", (CHROM_5E9, FIELD_5E9), RuntimeError, "out of the range of int32"),
    # a range only partly beyond int32
    ("decmix", (CHROM_5E9, A([[4.0], [2**31 - 10], [2**31 + 5]] + [[0.0]] * 2 + [[1.0]] * 3)), RuntimeError,
     "decoded value 2147483653 cannot"),
    ("decwhole", (CHROM_5E9, A([[4.0], [2**31 - 10], [2**31 + 5]] + [[0.0]] * 2 + [[1.0]] * 3)), RuntimeError,
     "out of the range of int32"),
    ("decwhole", (CHROM_5E9, A([[4.0], [np.nan], [15]] + [[0.0]] * 2 + [[1.0]] * 3)), RuntimeError,
     "out of the range of int32"),
    ("clampback", ("RI", A([[6e9]]), A([[5e9], [5e9 + 15], [1.0]])), ValueError,
     "error in clampback: the result value 5000000015 cannot be returned as int32"),
    ("clampback", ("RI", A([[np.nan, 1.0]]), A([[0.0, 0.0], [15.0, 3.0], [1.0, 1.0]])), ValueError,
     "error in clampback: the result value nan cannot"),
    ("clampback", ("RI", A([[5.0]]), A([[np.inf], [np.inf], [2.0]])), ValueError, "the result value inf cannot"),
]


@pytest.mark.parametrize("name,args,exc,words", INT32_FAULTS)
def test_int32_results_refuse_values_int32_cannot_hold(name, args, exc, words):
    # numpy's cast would return -2147483648 with a warning, which the
    # warnings-as-errors setting would also turn into a failure
    with pytest.raises(exc, match=words.replace("(", r"\(")):
        function(name)(*args)


def test_int32_results_near_the_edges_convert_exactly():
    F = A([[4.0], [2**31 - 16], [2**31 - 1], [0.0], [0.0], [1.0], [1.0], [1.0]])
    assert function("decmix")(CHROM_5E9, F).tolist() == [[2**31 - 16], [2**31 - 1]]
    assert function("decwhole")(CHROM_5E9, F).tolist() == [[2**31 - 16], [2**31 - 1]]
    out = function("clampback")("RI", A([[-3e9, 2**31 - 1.2]]), A([[-2.0**31, 0.0], [0.0, 2**31 - 1], [1.0, 1.0]]))
    assert out.dtype == np.int32 and out.tolist() == [[-2**31, 2**31 - 1]]


ZERO_GENES_SCRIPT = r"""
import json, sys
import numpy as np
from morvex.core import _crand
from morvex.core.mkcont import mkcont
from morvex.core.mkmixed import mkmixed
from morvex.core.mkwhole import mkwhole

out = []
for fn in (mkcont, mkwhole, mkmixed):
    for parallel in (True, False):
        np.random.seed(3)
        r = fn(2**31 - 1, np.zeros((3, 0)), parallel)
        out.append([list(r.shape), str(r.dtype), _crand.resumed(3)])
print(json.dumps(out))
"""


@glibc_only
def test_zero_genes_seed_as_the_last_row_in_constant_time():
    # 2^31 - 1 rows of no genes: reseeding row by row would take most of an
    # hour; the generator must be left as that reseeding leaves it.
    r = run_python("-c", ZERO_GENES_SCRIPT)
    assert r.returncode == 0, r.stderr
    delta = seed_of(3)
    rows = 2**31 - 1
    expected = []
    for dtype in ("float64", "int32", "int32"):
        for last in ((delta + rows - 1) % 2**32, delta):
            expected.append([[rows, 0], dtype, [libc_seeded(last, k) for k in range(3)]])
    assert json.loads(r.stdout) == expected


HUGE_GRADIENT_SCRIPT = r"""
import json, sys
import numpy as np
from morvex.core import _crand
from morvex.core.pertbreed import pertbreed

np.random.seed(3)
r = pertbreed("RI", np.array([[1.25, -0.5]]), np.array([[0.0, 0.0], [1.0, 1.0], [0.0, 0.0]]), 1.0, 0.5,
              int(sys.argv[1]), 4, False)
print(json.dumps([r.tolist(), _crand.resumed(2)]))
"""


def breeder_gene(delta, pos, x, G):
    """A gene of [0, 1] that mutates with MutShrink 0.5 and random repair,
    its draws from position pos after srand(delta) on: (value, position after
    its draws).  Terms past 0.5^1074 are 0."""
    def u(p, k=1):
        return [v * 2.0**-31 for v in _crand.skipped(delta, p, k)]
    total = 0.0
    for k, r in enumerate(u(pos + 1, min(G, 1075))):
        if 1.0 / G > r:
            total += 0.5**k
    d = max(0.5 ** (G - 1), total)
    if u(pos + 1 + G)[0] < 0.5:
        d = -d
    x, pos = x + 0.5 * d, pos + G + 2
    if not 0.0 <= x <= 1.0:
        x, pos = 0.5 * u(pos)[0], pos + 1
    return x, pos


@glibc_only
@pytest.mark.parametrize("gradient", [10**8, 2**31 - 1])
def test_huge_gradients_answer_at_once(gradient):
    # every gradation term takes a draw, two thousand million of them a
    # gene; the terms that add nothing must not cost a draw each
    r = run_python("-c", HUGE_GRADIENT_SCRIPT, str(gradient))
    assert r.returncode == 0, r.stderr
    got, after = json.loads(r.stdout)
    delta = seed_of(3)
    first, pos = breeder_gene(delta, 0, 1.25, gradient)
    second, pos = breeder_gene(delta, pos, -0.5, gradient)
    assert got == [[first, second]]
    assert after == _crand.skipped(delta, pos, 2)


def libc_seeded(seed, k):
    """The k-th rand() (from 0) after srand(seed), from the C library itself."""
    libc.srand(seed)
    for _ in range(k):
        libc.rand()
    return libc.rand()


def test_mkdesc_takes_array_subclasses_as_plain_arrays():
    mkdesc = function("mkdesc")
    ranges, borders = A([[0.0, 1.0], [1.0, 5.0]]), A([[1, 0], [1, 1]])
    ref = mkdesc("RI", [0, 1], ranges, borders)
    for form in (matrix, np.ma.masked_array):
        same(mkdesc("RI", [0, 1], form(ranges)), mkdesc("RI", [0, 1], ranges))
        same(mkdesc("RI", [0, 1], form(ranges), form(borders)), ref)
        same(mkdesc("BG", [0, 1], form(ranges), form(borders), np.ma.masked_array(A([2, 3]))),
             mkdesc("BG", [0, 1], ranges, borders, A([2, 3])))


# ------------------------------------------------- hostile calls, refused --

# Calls that once read memory outside an object, or copied gigabytes before
# refusing an argument: each must raise its clear error at once, in a child
# process whose address space is limited to 1 GiB.  (Arguments as Python
# text, evaluated in the child with numpy as np.)
SLY_INT32 = ('(np.array([[1, 2], [2, 1], [3, 3]], np.int32)'
             '.view(type("Sly", (np.ndarray,), {"astype": lambda self, *a, **k: 7})),)')

REFUSED = [  # (function, arguments, exception, words of its message)
    # create
    # A FieldDR view of 2^31 + 5 columns, of any element type: its rows are
    # compared in place or by their one repeated element, never copied, before
    # its shape is refused (or its missing row 1).
    *[("mkperm", f"(3, np.broadcast_to(np.array({rows}, {dtype}), ({rows.count('[') - 1}, 2**31 + 5)))", exc, words)
      for dtype in ("bool", "np.int32", "np.int64", "np.float64", "np.float32", "np.complex128", "object")
      for rows, exc, words in [("[[0], [9], [1]]", OverflowError, "value too large to convert to int"),
                               ("[[0]]", IndexError, "index 1 is out of bounds for axis 0 with size 1")]],

    # crossover and mutation
    # A GeneID view of 2^31 + 5 IDs (or a 2-D one of as many), in each
    # pairing mode: refused from its shape, never copied.
    *[(name, f"(np.zeros((4, 4)), 0.9, {half}, np.broadcast_to({one}, {shape}))", ValueError,
       f"error in {name}: GeneID must {words}")
      for name in ("cxtwo", "cxrun", "cxriffrun", "mixpick", "cxflat", "cxone", "cxcoin")
      for half, one, shape, words in [
          ("False", "np.int64(1)", "(2**31 + 5,)", "hold at most 2147483647 IDs."),
          ("True", "np.float64(1)", "(2**31 + 5,)", "hold at most 2147483647 IDs."),
          ("2", "np.int64(1)", "(2**31 + 5,)", "hold at most 2147483647 IDs."),
          ("False", "np.array(1, object)", "(2**31 + 5,)", "hold at most 2147483647 IDs."),
          ("False", "np.int8(1)", "(2**30 + 3, 2)", "be a 1-D Numpy ndarray."),
      ]],
    # An entry of pertdiff's XrList of 2^31 + 5 rows: the entry's own message.
    *[("pertdiff", f"('RI', np.zeros((4, 4)), np.array([[0.0] * 4, [1.0] * 4, [0.0] * 4]), {xr})", RuntimeError,
       words)
      for xr, words in [
          ("[np.broadcast_to(np.int64(1), (2**31 + 5,))]", "The length of r0 must be equal to others."),
          ("[None, np.broadcast_to(0.0, (2**31 + 5, 4))]", "The row number of Xr1 must be equal to others"),
          ("[None, None, np.broadcast_to(np.array(1, object), (2**31 + 5,))]", "The length of r2 must be"),
          ("[None, None, None, None, np.broadcast_to(0.0, (2, 2**31 + 5, 1))]", "Data error of the parameter r4"),
      ]],
    # An array whose shape attribute claims 4 x 4 (3 x 4 for FieldDR) while
    # it holds 2^31 + 5 rows: refused before anything copies or reads it.
    *[(name, args.replace("LIAR", "np.broadcast_to(np.int64(0), (2**31 + 5, 4))"
                                  ".view(type('Liar', (np.ndarray,), {'shape': SHAPE}))")
                 .replace("SHAPE", "(3, 4)" if name == "pertflat" else "(4, 4)"), ValueError, words)
      for name, args, words in [
          ("cxtwo", "(LIAR,)", "error in cxtwo: OldChrom must be a 2-D Numpy ndarray."),
          ("cxmatch", "(LIAR,)", "error in cxmatch: OldChrom must be a 2-D Numpy ndarray."),
          ("pertperm", "('P', LIAR, np.array([[0] * 4, [3] * 4]))", "error in pertperm: OldChrom must be a 2-D"),
          ("mixray", "(LIAR,)", "error in mixray: OldChrom must be a 2-D Numpy ndarray."),
          ("pertbits", "('BG', LIAR, None)", "error in pertbits: OldChrom must be a 2-D Numpy ndarray."),
          ("clampback", "('RI', LIAR, np.array([[0.0] * 4, [1.0] * 4, [0.0] * 4]))",
           "clampback: the data of OldChrom do not match their shape"),
          ("decfloat", "(LIAR, np.array([[2.0] * 2, [0.0] * 2, [1.0] * 2, [0.0] * 2, [0.0] * 2, [1.0] * 2, "
                       "[1.0] * 2, [0.0] * 2]))", "decfloat: the data of Chrom or FieldD do not match their shape"),
          ("pertflat", "('RI', np.zeros((4, 4)), LIAR)", "pertflat: the data of FieldDR do not match their shape"),
      ]],
    # A population whose min and max lie about its genes: its own min and max
    # are not asked, so its genes are refused by the permutation check against
    # FieldDR (the crossovers take it as the plain array of its genes:
    # tests/test_lying_arrays.py), never read outside their value range.
    *[(name, args.replace("LIAR", "np.array([[0, 1, 2, 3], [3, 2, 1, 0], [10**8, 1, 2, 3], [0, 1, 2, -5 * 10**7]])"
                                  ".view(type('M', (np.ndarray,), {'min': lambda s, *a, **k: 0, "
                                  "'max': lambda s, *a, **k: 3}))"), RuntimeError, "Chromosome error.")
      for name, args in [("pertperm", "('P', LIAR, np.array([[0] * 4, [3] * 4]))")]],
    # Genes whose range numpy judged in another arithmetic than the int32 the
    # position maps index with: float32 and float16 compared with bounds they
    # round, text ordered as text.  Refused by the permutation check.
    *[(name, args, RuntimeError, f"error in {name}: Chromosome error.") for name, args in [
        ("pertperm", "('P', np.array([[16777216.0]], np.float32), np.array([[16777217.0], [16777218.0], [1.0]]), 1.0)"),
        ("pertperm", "('P', np.array([[2048.0]], np.float16), np.array([[2049.0], [2050.0], [1.0]]), 1.0)"),
        ("cxmatch", "(np.array([['1', '5', '10000000'], ['5', '10000000', '1']], dtype=object),)"),
        ("cxorder", "(np.array([['1', '5', '10000000'], ['5', '10000000', '1']], dtype=object),)"),
        ("cxmatch", "(np.array([['1', '5', '40'], ['5', '40', '1'], ['40', '1', '5']], dtype=object),)"),
        # a copy whose values leave Lb..Ub, as pertperm's subclass hands it back
        ("pertperm", "('P', np.array([[0, 1, 2, 3]], np.int32).view(type('Sly', (np.ndarray,), "
                     "{'copy': lambda self, *a, **k: np.full((1, 4), 2**30, np.int32)})), np.array([[0], [3]]), 1.0)"),
    ]],
    # An astype or copy of other dimensions than the population's: refused
    # before a kernel reads or writes past it.
    ("cxmatch", "(np.zeros((2**14, 2**12), np.int8).view(type('Sly', (np.ndarray,), "
                "{'astype': lambda self, *a, **k: np.zeros((1, 2**12), np.int32)})),)", ValueError,
     "astype returned an array of other dimensions than its array's"),
    ("pertperm", "('P', np.tile(np.arange(2**12, dtype=np.int32), (2**12, 1)).view(type('Sly', (np.ndarray,), "
                 "{'copy': lambda self, *a, **k: np.zeros((1, 1), np.int32)})), np.array([[0], [2**12 - 1]]), 1.0)",
     ValueError, "error in pertperm: OldChrom must be a 2-D Numpy ndarray."),
    # a MutN whose comparisons say it is at least 1
    ("pertperm", "('P', np.array([[0, 1]], np.int32), np.array([[0], [3]]), 1.0, type('Sly', (int,), "
                 "{'__lt__': lambda s, o: False, '__gt__': lambda s, o: False})(-3))", RuntimeError,
     "error in pertperm: MutN must be an integer bigger than 0."),

    # selection
    # a fitness column of 2^31 + 5 rows, refused from its shape before any copy
    *[(name, "(np.broadcast_to(np.float64(1.0), (2**31 + 5, 1)), 3)", OverflowError,
       f"error in {name}: FitnV_N must hold at most 2147483647 individuals.")
      for name in ("pickclone", "pickamber", "pickbirch", "pickcedar", "pickdune", "pickelm", "pickfern")],
    ("pickarena", "(np.broadcast_to(np.float64(1.0), (2**31 + 5, 1)), 3)", OverflowError,
     "value too large to convert to int"),
    ("pickarena", "(np.broadcast_to(np.int64(1), (2**31 + 5, 1)), 3, 4, True)", OverflowError,
     "value too large to convert to int"),
    ("pickpair", "(np.broadcast_to(np.int64(1), (2**31 + 5, 1)), 1)", OverflowError, "value too large to convert to int"),
    ("scaling", "(np.broadcast_to(np.float64(1.0), (2**31 + 5, 1)),)", OverflowError, "value too large to convert to int"),

    # sorting
    ("layertree", "(np.broadcast_to(np.zeros((1, 3)), (2**31 + 5, 3)),)", OverflowError, "too large"),
    ("layerelim", "(np.broadcast_to(np.zeros((1, 1)), (3, 2**31 + 5)),)", OverflowError, "too large"),
    ("layerseq", "(np.zeros((3, 2)), None, None, np.broadcast_to(np.zeros((1, 1)), (3, 2**31 + 5)))", OverflowError,
     "too large"),
    ("nichegap", "(np.broadcast_to(np.zeros((1, 3)), (2**31 + 5, 3)), np.broadcast_to(np.ones(1), (2**31 + 5,)))",
     OverflowError, "too large"),

    # reference points
    ("anchorniche", "(np.random.rand(10, 3), 1, 3, 5, np.random.rand(5, 3))", TypeError, "levels must be"),
    ("anchorniche", "(np.random.rand(10, 3), type('ShapeOnly', (), {'shape': (10,), 'ndim': 1})(), 3, 5, "
     "np.random.rand(5, 3))", TypeError, "levels must be"),
    # an entry that compares both below and equal to criLevel
    ("anchorniche", "(np.random.rand(10, 3), np.array([type('Both', (), {'__lt__': lambda s, o: True, "
     "'__eq__': lambda s, o: True, '__hash__': object.__hash__})()] + [1] * 4 + [2] * 5, dtype=object), 2, 5, "
     "np.random.rand(5, 3))", ValueError, "levels compared with criLevel"),
    ("anchorniche", "(np.random.rand(10, 3), np.broadcast_to(np.float64(1), (2**31 + 5,)), 1, 5, "
     "np.random.rand(5, 3))", IndexError, "levels must have one entry per row of ObjV"),
    ("anchorniche", "(np.random.rand(10, 3), np.ones(10), 1, 5, np.broadcast_to(1.0, (2**31 + 5, 3)))",
     OverflowError, "value too large"),
    ("anchorguide", "(np.random.rand(4, 2), np.broadcast_to(np.float32(1), (2**31 + 5, 2)), 0.5)", OverflowError,
     "value too large"),
    ("pairmetric", "(np.broadcast_to(np.float32(1), (2**31 + 5, 2)), np.ones((3, 2)))", OverflowError,
     "value too large"),
    ("mklattice", "(2, 2**63)", MemoryError, "Unable to allocate 128. EiB for an array with shape"),
    ("mklattice", "(2, 2**56)", MemoryError, "Unable to allocate 1.00 EiB for an array with shape"),

    # host: an ndarray subclass whose astype() hands back no array
    ("layerseq", SLY_INT32, TypeError, "astype's result must be a numpy.ndarray"),
    ("mkutopia", SLY_INT32, TypeError, "astype's result must be a numpy.ndarray"),
]


@pytest.mark.parametrize("name,args,exc,words", REFUSED, ids=[f"{n}{a}" for n, a, _, _ in REFUSED])
def test_hostile_calls_are_refused_at_once(name, args, exc, words):
    out = refused(name, args)
    assert out.startswith(exc.__name__ + ": ") and words in out, out


# --------------------------------------------------- counts, mended --

# A population size given as an int: N equally fit individuals, picked as a
# column of N ones would be, without such a column.  At the 32-bit limit,
# under a 2 GiB address-space limit (the column alone would take 16 GiB).
INT_FITNV_SCRIPT = r"""
import importlib, resource, sys
resource.setrlimit(resource.RLIMIT_AS, (2 << 30, 2 << 30))
name, n = sys.argv[1], int(sys.argv[2])
fn = getattr(importlib.import_module("morvex.core." + name), name)
out = fn(n, 2)
print(len(out), int(out.min()) >= 0 and int(out.max()) < n)
"""


@limits_address_space
@pytest.mark.parametrize("name,n", [("pickbest", 2**31 - 1), ("pickclone", 2**31 - 1), ("pickarena", 2**31 - 1),
                                    ("pickpair", 2**31 - 2), ("pickamber", 2**31 - 1), ("pickbirch", 2**31 - 1),
                                    ("pickcedar", 2**31 - 1), ("pickdune", 2**31 - 1), ("pickelm", 2**31 - 1),
                                    ("pickfern", 2**31 - 1)])
def test_int_population_size_builds_no_column(name, n):
    r = run_python("-c", INT_FITNV_SCRIPT, name, str(n))
    assert r.returncode == 0, r.stderr[-2000:]
    assert r.stdout.split() == ["2", "True"]


def test_a_call_that_never_polls_is_not_interrupted():
    # Python's sum over a range runs 10 ms between two lines of Python: the
    # harness must not count the answer that comes after such a call.
    assert interrupted("builtins.sum", "(range(10**6),)", guard=3).output == ["no answer"]
