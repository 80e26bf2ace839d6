"""The matrix product of the cosine functions (refpoints/matprod.hpp): a large
product cut into blocks of the first matrix's rows gives numpy's one
product's bits with one BLAS thread; what blocks would not give them (the
result's columns, a matrix times its own transpose) stays numpy's one call.

Each check runs in a child process that sets one BLAS thread before numpy
loads and counts the calls of numpy.matmul the product makes."""
import json

import pytest

from models import run_python

# what an entry of the result weighs besides its multiply-adds (fresh memory)
ENTRY = 4096


def weight(rows, m, k):
    """What `rows` rows of a product weigh: their multiply-adds, and ENTRY an entry."""
    return rows * k * (m + ENTRY)


# (rows of a, columns, rows of b, block weight, granule, numpy calls): a block
# is as many rows as the weight holds, rounded down to the granule, at least
# one granule; rows left over make a block of their own from half a block on.
# Rows too few for two blocks: numpy's one call (1).
CUTS = [
    (480, 30, 301, weight(48, 30, 301), 48, 10),      # 10 blocks of 48 rows
    (481, 30, 301, weight(48, 30, 301), 48, 10),      # one row left over: a last block of 49
    (504, 30, 301, weight(48, 30, 301), 48, 11),      # half a block left over: a short last block of 24
    (527, 30, 301, weight(48, 30, 301), 48, 11),      # a block less one row left over: 47
    (1000, 7, 300, weight(96, 7, 300) + 5, 48, 10),   # 96 rows a block, 40 left over
    (777, 3000, 777, weight(48, 3000, 777), 48, 16),  # one granule a block; the edge columns (777 = 48 * 16 + 9)
    (2000, 2, 1000, weight(48, 2, 1000), 48, 42),     # one granule a block of 96 000 multiply-adds
    (300, 1, 2000, 1, 12, 25),                        # one column
    (500, 40, 1, 1, 48, 10),                          # one row of b: a matrix-vector product
    (6000, 3, 7, weight(250, 3, 7), 48, 25),          # few columns in the result, 240 rows a block
    # a granule of a's rows heavier than a block (few individuals, many
    # reference points): one granule a block, 40 rows left over
    (1000, 3, 20000, weight(1000, 3, 480), 48, 21),
    # too few rows of a for two blocks: numpy's one call
    (1, 500, 600, 1, 48, 1),                          # one row
    (60, 30, 1000, weight(60, 30, 96), 48, 1),
    (7, 300, 20000, weight(7, 300, 960), 48, 1),
    (1, 50, 500, 1, 48, 1),                           # numpy's vector-matrix product
]

# numpy.matmul replaced by a spy that keeps its arguments: `calls` counts
# them, `product()` is numpy's one product of the matrices the blocks were
# cut from.
SPY = r"""
import os
os.environ["OPENBLAS_NUM_THREADS"] = "1"   # one BLAS thread: see refpoints/matprod.hpp
import numpy as np
real_matmul, seen = np.matmul, []
def spy(x, y, **kw):
    seen.append((x, y))
    return real_matmul(x, y, **kw)
def calls():
    return len(seen)
def product():
    x, y = seen[0]
    return real_matmul(x if x.base is None else x.base, y)
np.matmul = spy
"""

CUTS_SCRIPT = SPY + r"""
import json, sys
from morvex.core import _polled
out = []
rng = np.random.default_rng(7)
entry = int(sys.argv[2])
for n, m, k, block, granule, _ in json.loads(sys.argv[1]):
    a, b = rng.standard_normal((n, m)), rng.standard_normal((k, m))
    a[::7] *= 1e-3
    row = []
    for x, y, whole_fmas in [(a, b, 0), (a, b, n * k * (m + entry)), (a, a, 0)]:
        seen.clear()
        C = _polled.matmul_t(x, y, whole_fmas, block, granule)
        row.append([calls(), C.shape == (n, y.shape[0]) and C.tobytes() == product().tobytes()])
    out.append(row)
print(json.dumps(out))
"""


def test_blocks_give_the_whole_products_bits():
    # each product cut as the table says (a a^T and one within the cut-off
    # in one call), every one numpy's one call's bytes
    done = run_python("-c", CUTS_SCRIPT, json.dumps(CUTS), str(ENTRY))
    assert done.returncode == 0, done.stderr
    assert json.loads(done.stdout) == [[[cut[-1], True], [1, True], [1, True]] for cut in CUTS]


# The cosine functions on standard normal matrices with the product's default
# cut: (call, shapes of the arguments, numpy calls of the product).  1500 x
# 20000 against 1500 x 20000 was cut by the result's columns once, which gave
# another last bit in thousands of entries; it is cut by rows now (31 blocks
# of 48 rows, the last of 60).  1000 x 9000 against 100 x 9000 (1.3 G
# multiply-adds with its entries) is cut too: 10 blocks of 96 rows, the last
# of 136.  Few rows against many, once cut by columns, and a matrix against
# itself are numpy's one call.
COSINE = [
    ("anchorniche.cos_simularity", "A, B, False", [(1500, 20000), (1500, 20000)], 31),
    ("anchorguide.cos_pairmetric", "A, B, False", [(1000, 9000), (100, 9000)], 10),
    ("anchorguide.cos_pairmetric", "A, B, False", [(1500, 20000), (1500, 20000)], 31),
    ("anchorniche.cos_simularity", "A, B, False", [(60, 1000), (20000, 1000)], 1),
    ("pairmetric.pairmetric", "A, A, 'cosine_similarity'", [(1500, 20000)], 1),
]

COSINE_SCRIPT = SPY + r"""
import importlib, json, sys
module, name = sys.argv[1].split(".")
fn = getattr(importlib.import_module("morvex.core." + module), name)
rng = np.random.default_rng(3)
A, B = [rng.standard_normal(shape) for shape in json.loads(sys.argv[3])] + [None] * (2 - len(json.loads(sys.argv[3])))
C, P = eval("fn(" + sys.argv[2] + ")"), product()
same = C[0].tobytes() == (1.0 - P).tobytes() if name == "cos_pairmetric" else C.tobytes() == P.tobytes()
x, y = seen[0]
print(json.dumps([calls(), same, y.base is x]))
"""


@pytest.mark.parametrize("call, args, shapes, calls", COSINE, ids=[f"{c[0]}-{c[2][0][0]}x{c[2][-1][0]}" for c in COSINE])
def test_the_cosine_products_give_numpys_bits(call, args, shapes, calls):
    done = run_python("-c", COSINE_SCRIPT, call, args, json.dumps(shapes))
    assert done.returncode == 0, done.stderr
    # the spy's numpy calls, the bytes, and whether numpy saw a matrix times its own transpose
    assert json.loads(done.stdout) == [calls, True, len(shapes) == 1]
