"""Describe three decision variables, create populations from the descriptors, decode one."""
import numpy as np

from morvex.core.decmix import decmix
from morvex.core.mkdesc import mkdesc
from morvex.core.mkpop import mkpop

np.random.seed(42)                     # every operator draws its seed from numpy's generator
varTypes = [0, 0, 1]                   # two continuous variables and one integer
ranges = np.array([[-1.0, 0.0, 1], [1.0, 5.0, 9]])

FieldDR = mkdesc("RI", varTypes, ranges)
print("real-and-integer population:\n", mkpop("RI", 4, FieldDR))

FieldD = mkdesc("BG", varTypes, ranges, precisions=[3, 2, 0])
Chrom = mkpop("BG", 4, FieldD)
print("binary population:\n", Chrom)
print("decoded:\n", decmix(Chrom, FieldD))
