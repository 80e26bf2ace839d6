"""A single-objective real-coded genetic algorithm on the Rastrigin function.

One generation: rank-based fitness (`ranking`), stochastic universal sampling
(`pickbirch`), intermediate recombination (`mixmid`), bound repair of the
children (`clampback`), Breeder-GA mutation (`pertbreed`) and elitist
survival (parents and children together, the best NIND of them stay).

What you do by hand here that a peer library (pymoo's GA, DEAP's eaSimple)
does for you:
- evaluate the objective and keep the objective column beside the population;
- turn objectives into fitness: `ranking` gives larger-is-better fitness from
  a minimised objective column, the selectors only read fitness;
- index the population with the selected rows: a selector returns row
  numbers (`Chrom[idx]`), not individuals;
- shuffle the picks before pairing: `pickbirch` lists its picks in row
  order, and the recombinations pair row k with row k + N/2;
- repair bounds after recombination: the recombinations leave genes where
  they land, only the mutations and `clampback` repair;
- keep the elite: no operator carries the best individuals into the next
  generation, so parents and children are merged and sorted by objective;
- the loop itself, its termination and its record of the best value.
"""
import numpy as np

from morvex.core.clampback import clampback
from morvex.core.mixmid import mixmid
from morvex.core.mkcont import mkcont
from morvex.core.mkdesc import mkdesc
from morvex.core.pertbreed import pertbreed
from morvex.core.pickbirch import pickbirch
from morvex.core.ranking import ranking


def rastrigin(X):
    """Minimum 0 at the origin; one column, as the fitness functions take it."""
    return (10.0 * X.shape[1] + np.sum(X * X - 10.0 * np.cos(2.0 * np.pi * X), axis=1))[:, None]


NIND, LIND, GENERATIONS = 100, 10, 300
np.random.seed(1)                                   # every operator draws its seed from numpy's generator
FieldDR = mkdesc("RI", [0] * LIND, np.array([[-5.12] * LIND, [5.12] * LIND]))

Chrom = mkcont(NIND, FieldDR)
ObjV = rastrigin(Chrom)
first = ObjV.min()
for gen in range(GENERATIONS):
    FitnV = ranking(ObjV)                           # linear ranking, selective pressure 2
    Parents = Chrom[pickbirch(FitnV, NIND)]         # row numbers -> rows
    Parents = Parents[np.random.permutation(NIND)]  # pickbirch lists picks in row order: mix the pairs
    Off = clampback("RI", mixmid(Parents, 0.9), FieldDR)
    Off = pertbreed("RI", Off, FieldDR, 1.0 / LIND, 0.1)
    Chrom, ObjV = np.vstack([Chrom, Off]), np.vstack([ObjV, rastrigin(Off)])
    keep = np.argsort(ObjV[:, 0], kind="stable")[:NIND]  # elitism: the best of parents and children
    Chrom, ObjV = Chrom[keep], ObjV[keep]

print(f"generations: {GENERATIONS}")
print(f"best objective, first generation: {first:.6g}")
print(f"best objective, last generation: {ObjV.min():.6g}")
print(f"best individual: {np.array2string(Chrom[np.argmin(ObjV)], precision=3)}")
