"""Reference model of the minimisation space the decomposition modules work
in: maxormins scaling (int32, truncated) and the feasibility penalty."""
import numpy as np


def penalty(F, CV):
    """Rows whose positive violations sum to v > 0 become column maxima + v
    (maxima over all rows before the change; a NaN in row 0 stays, later NaNs
    never win)."""
    F = np.array(F, dtype=np.float64)
    if F.shape[0] == 0 or F.shape[1] == 0:
        return F
    colmax = F[0].copy()
    for row in F[1:]:
        for j, x in enumerate(row):
            if x > colmax[j]:
                colmax[j] = x
    out = F.copy()
    for i, cv in enumerate(np.asarray(CV, dtype=np.float64)):
        # the entries above 0 added in order from 0.0
        v = float(np.add.accumulate(np.where(cv > 0, cv, 0.0))[-1]) if cv.size else 0.0
        if v > 0:
            out[i] = colmax + v
    return out


def minspace(ObjV, CV=None, maxormins=None):
    F = np.array(ObjV, dtype=np.float64)
    if maxormins is not None:
        F = np.asarray(maxormins).astype(np.int32).astype(np.float64) * F
    if CV is not None:
        F = penalty(F, CV)
    return F
