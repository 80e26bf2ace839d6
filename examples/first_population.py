"""Build a binary/Gray field descriptor and create a population from it."""
import numpy as np

from morvex.core.mkbits import mkbits

np.random.seed(42)
Chrom = mkbits(4, 10)
print(Chrom)
