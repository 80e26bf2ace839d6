"""The matrix product of the cosine functions cut into blocks of the first
matrix's rows (host/matprod.hpp): the same bits as numpy's one product with
one BLAS thread; a matrix times its own transpose stays exactly symmetric."""
import json

from models import run_python


# what an entry of the result weighs besides its multiply-adds (fresh memory)
ENTRY = 4096


def weight(rows, m, k):
    """What `rows` rows of a product weigh: their multiply-adds, and ENTRY an entry."""
    return rows * k * (m + ENTRY)


# (rows of a, columns, rows of b, block weight, granule): a block is as many
# rows as the weight holds, rounded down to the granule, at least one
# granule; rows left over make a block of their own from half a block on.
CUTS = [
    (480, 30, 301, weight(48, 30, 301), 48),       # 10 blocks of 48 rows
    (481, 30, 301, weight(48, 30, 301), 48),       # one row left over: a last block of 49
    (504, 30, 301, weight(48, 30, 301), 48),       # half a block left over: a short last block of 24
    (527, 30, 301, weight(48, 30, 301), 48),       # a block less one row left over: 47
    (1000, 7, 300, weight(96, 7, 300) + 5, 48),    # 96 rows a block, 40 left over
    (777, 3000, 777, weight(48, 3000, 777), 48),   # one granule a block; the edge columns (777 = 48 * 16 + 9)
    (2000, 2, 1000, weight(48, 2, 1000), 48),      # one granule a block of 96 000 multiply-adds
    (300, 1, 2000, 1, 12),                         # one column
    (500, 40, 1, 1, 48),                           # one row of b: a matrix-vector product
    (1, 500, 600, 1, 48),                          # one row: numpy's one product
    (6000, 3, 7, weight(250, 3, 7), 48),           # few columns in the result, 240 rows a block
    # too few rows of a for two blocks: blocks of the result's columns
    (60, 30, 1000, weight(60, 30, 96), 48),        # 96 columns a block, 40 left over
    (7, 300, 20000, weight(7, 300, 960), 48),       # 960 columns a block (beyond OpenBLAS's small products), 800 left over
    (1, 50, 500, 1, 48),                            # one row: numpy's vector-matrix product, in columns
    # a granule of a's rows heavier than a block (few individuals, many reference points): columns
    (1000, 3, 20000, weight(1000, 3, 480), 48),    # 480 columns a block, 320 left over
]

SCRIPT = r"""
import json, os, sys
os.environ["OPENBLAS_NUM_THREADS"] = "1"   # one BLAS thread: see host/matprod.hpp
import numpy as np
from morvex.core import _polled
out = []
rng = np.random.default_rng(7)
entry = int(sys.argv[2])
for n, m, k, block, granule in json.loads(sys.argv[1]):
    a, b = rng.standard_normal((n, m)), rng.standard_normal((k, m))
    a[::7] *= 1e-3
    whole = np.matmul(a, b.T)
    cut = _polled.matmul_t(a, b, 0, block, granule)
    self_cut = _polled.matmul_t(a, a, 0, block, granule)
    out.append([cut.shape == whole.shape and cut.tobytes() == whole.tobytes(),
                _polled.matmul_t(a, b, n * k * (m + entry), block, granule).tobytes() == whole.tobytes(),
                # a a^T: exactly symmetric as numpy's one call (syrk), the
                # same up to the order of the sums
                self_cut.tobytes() == self_cut.T.copy().tobytes(),
                bool(np.allclose(self_cut, np.matmul(a, a.T), rtol=1e-12, atol=1e-12)),
                # ... and numpy's one call up to the cut-off it always had (512 an entry)
                _polled.matmul_t(a, a, n * n * (m + 512), block, granule).tobytes() == np.matmul(a, a.T).tobytes()])
print(json.dumps(out))
"""


def test_blocks_give_the_whole_products_bits():
    done = run_python("-c", SCRIPT, json.dumps(CUTS), str(ENTRY), timeout=300)
    assert done.returncode == 0, done.stderr
    assert json.loads(done.stdout) == [[True] * 5] * len(CUTS)

