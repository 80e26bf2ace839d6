"""NSGA-II on ZDT1 (30 variables in [0, 1], two minimised objectives).

One generation: a binary tournament on the crowded comparison (`pickarena`),
simulated binary crossover (`mixsimbin`), polynomial mutation (`pertpower`),
then parents and children together are sorted into non-dominated levels
(`layertree`), the crowding distance is measured within every level
(`nichegap`), and the best half by level, then by distance, survives.

What you do by hand here that a peer library (pymoo's NSGA2, DEAP's
selNSGA2) does for you:
- the crowded-comparison fitness for `pickarena`: the selectors compare one
  fitness column, larger being fitter, so level and crowding distance are
  folded into one number by hand (the position in the order "lower level
  first, then larger distance");
- the survival step: `layertree` and `nichegap` give levels and distances,
  choosing the rows (lowest levels, then largest distances) is a numpy sort;
- merging parents and children and evaluating the problem;
- bound repair after the crossover: `mixsimbin` is unbounded and leaves
  children outside [0, 1]; `pertpower` repairs each gene (truncation) before
  it mutates it, so the pair of them keeps the population inside the bounds;
- pairing: `mixsimbin` pairs row k with row k + N/2, so the selected rows
  must come in random order (tournament picks do).
"""
import numpy as np

from morvex.core.layertree import layertree
from morvex.core.mixsimbin import mixsimbin
from morvex.core.mkcont import mkcont
from morvex.core.mkdesc import mkdesc
from morvex.core.nichegap import nichegap
from morvex.core.pertpower import pertpower
from morvex.core.pickarena import pickarena


def zdt1(X):
    f1 = X[:, 0]
    g = 1.0 + 9.0 * X[:, 1:].mean(axis=1)
    return np.column_stack([f1, g * (1.0 - np.sqrt(f1 / g))])


def crowded_fitness(levels, dis):
    """Fitness column for the selectors: N for the best row, 1 for the worst,
    ordered by level (lower first), then crowding distance (larger first)."""
    order = np.lexsort((-dis, levels))
    fit = np.empty(len(levels))
    fit[order] = np.arange(len(levels), 0, -1)
    return fit[:, None]


def survivors(ObjV, n):
    """The n rows NSGA-II keeps: lowest levels, then largest crowding distances."""
    levels, _ = layertree(ObjV, n)                  # stops once n rows are ranked
    dis = nichegap(ObjV, levels)
    keep = np.lexsort((-dis, levels))[:n]
    return keep, levels[keep], dis[keep]


def hypervolume_2d(F, ref):
    """The area dominated by the points of F (both objectives minimised) below ref."""
    F = F[np.all(F < ref, axis=1)]
    F = F[np.argsort(F[:, 0])]
    area, f2 = 0.0, ref[1]
    for x, y in F:
        if y < f2:
            area += (ref[0] - x) * (f2 - y)
            f2 = y
    return area


NIND, LIND, GENERATIONS = 100, 30, 250
np.random.seed(1)                                   # every operator draws its seed from numpy's generator
FieldDR = mkdesc("RI", [0] * LIND, np.array([[0.0] * LIND, [1.0] * LIND]))

Chrom = mkcont(NIND, FieldDR)
ObjV = zdt1(Chrom)
levels, _ = layertree(ObjV)
dis = nichegap(ObjV, levels)
for gen in range(GENERATIONS):
    Parents = Chrom[pickarena(crowded_fitness(levels, dis), NIND)]
    Off = mixsimbin(Parents, 0.9, False, 20)
    Off = pertpower("RI", Off, FieldDR, 1.0 / LIND, 20)
    Chrom = np.vstack([Chrom, Off])
    ObjV = np.vstack([ObjV, zdt1(Off)])
    keep, levels, dis = survivors(ObjV, NIND)
    Chrom, ObjV = Chrom[keep], ObjV[keep]

front = ObjV[levels == 1]
front = front[np.argsort(front[:, 0])]
gap = np.abs(front[:, 1] - (1.0 - np.sqrt(front[:, 0])))   # distance above the true front
# Deb's spread: 0 for evenly spaced points reaching both ends of the true front
d = np.linalg.norm(np.diff(front, axis=0), axis=1)
ends = np.linalg.norm(front[0] - [0.0, 1.0]) + np.linalg.norm(front[-1] - [1.0, 0.0])
spread = (ends + np.abs(d - d.mean()).sum()) / (ends + d.sum())
print(f"generations: {GENERATIONS}")
print(f"front size: {len(front)}")
print(f"front spread: f1 from {front[0, 0]:.4f} to {front[-1, 0]:.4f}, Delta {spread:.4f}")
print(f"largest distance to the true front: {gap.max():.3g}")
print(f"hypervolume (reference point 1.1, 1.1): {hypervolume_2d(front, np.array([1.1, 1.1])):.4f}"
      f" (true front: {1.21 - 1.0 / 3.0:.4f})")
