"""NSGA-III on DTLZ2 with three objectives (12 variables in [0, 1]).

Reference points: `mksimplex` (91 points, 12 divisions per axis).  One
generation: random mating (`pickcedar`), simulated binary crossover
(`mixsimbin`), polynomial mutation (`pertpower`), then parents and children
together are sorted into non-dominated levels until the population size is
reached (`layertree`) and `anchorniche` keeps the earlier levels whole and
spreads the rest of the critical level over the reference points.

What you do by hand here that a peer library (pymoo's NSGA3, DEAP's
selNSGA3) does for you:
- merging parents and children, evaluating the problem, and applying the
  survivors' mask to the rows;
- handing the sort's stop to the niche step: `layertree(ObjV, N)` returns
  the critical level, which `anchorniche` needs with the same N;
- reading `anchorniche`'s two result forms: a boolean mask, or the indices
  0 .. N-1 when there are no more rows than N (both index the rows);
- choosing the population size: NSGA-III keeps about one row per reference
  point, and `mixsimbin` pairs row k with row k + N/2, so N is the even
  number at or just above the number of points;
- bound repair after the crossover: `pertpower` repairs each gene before it
  mutates it, which also brings `mixsimbin`'s children back into [0, 1].
"""
import numpy as np

from morvex.core.anchorniche import anchorniche
from morvex.core.layertree import layertree
from morvex.core.mixsimbin import mixsimbin
from morvex.core.mkcont import mkcont
from morvex.core.mkdesc import mkdesc
from morvex.core.mksimplex import mksimplex
from morvex.core.pertpower import pertpower
from morvex.core.pickcedar import pickcedar

M, LIND, GENERATIONS = 3, 12, 300


def dtlz2(X):
    """The true front is the unit sphere's positive octant."""
    g = np.sum((X[:, M - 1:] - 0.5) ** 2, axis=1, keepdims=True)
    angles = X[:, :M - 1] * (np.pi / 2)
    cos = np.hstack([np.ones((len(X), 1)), np.cos(angles)])
    sin = np.hstack([np.ones((len(X), 1)), np.sin(angles[:, ::-1])])
    return (1.0 + g) * np.cumprod(cos, axis=1)[:, ::-1] * sin


np.random.seed(1)                                   # every operator draws its seed from numpy's generator
refPoint, NR = mksimplex(M, None, 12)
NIND = NR + NR % 2                                  # 92: even and at least the number of points
FieldDR = mkdesc("RI", [0] * LIND, np.array([[0.0] * LIND, [1.0] * LIND]))

Chrom = mkcont(NIND, FieldDR)
ObjV = dtlz2(Chrom)
for gen in range(GENERATIONS):
    Off = mixsimbin(Chrom[pickcedar(NIND, NIND)], 1.0, False, 30)
    Off = pertpower("RI", Off, FieldDR, 1.0 / LIND, 20)
    Chrom = np.vstack([Chrom, Off])
    ObjV = np.vstack([ObjV, dtlz2(Off)])
    levels, criLevel = layertree(ObjV, NIND)
    keep = anchorniche(ObjV, levels, criLevel, NIND, refPoint)
    Chrom, ObjV = Chrom[keep], ObjV[keep]

# IGD: mean distance from the reference directions' points on the true front
# to the nearest member of the population
truth = refPoint / np.linalg.norm(refPoint, axis=1, keepdims=True)
igd = np.linalg.norm(truth[:, None, :] - ObjV[None, :, :], axis=2).min(axis=1).mean()
radius = np.linalg.norm(ObjV, axis=1)
print(f"generations: {GENERATIONS}")
print(f"population: {len(ObjV)} rows, {NR} reference points")
print(f"distance from the origin (1 on the true front): {radius.min():.4f} to {radius.max():.4f}")
print(f"IGD to the true front: {igd:.3g}")
