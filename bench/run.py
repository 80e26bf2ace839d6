"""Time morvex's operators beside their peers' equivalents, in one process.

Every case runs the same input (fixed numpy seed) through morvex, through each
peer library that is installed, and through a physical baseline (a numpy call
that does the least the operator must do).  Each is timed as the median of
repeated runs after a warm-up.  Ratios, not absolute times, are what compare
across machines.
"""
import argparse
import json
import platform
import statistics
import sys
import time

import numpy as np

from bench import cases as casemod


def timeit(fn, min_time=0.2, max_repeat=200, min_repeat=5):
    """Median seconds of one call of fn after a warm-up call."""
    fn()
    times = []
    start = time.perf_counter()
    while len(times) < max_repeat:
        t0 = time.perf_counter()
        fn()
        times.append(time.perf_counter() - t0)
        if len(times) >= min_repeat and time.perf_counter() - start > min_time:
            break
    return statistics.median(times)


def fmt_time(t):
    if t is None:
        return "-"
    for unit, scale in (("s", 1.0), ("ms", 1e-3), ("us", 1e-6)):
        if t >= scale:
            return f"{t / scale:.3g} {unit}"
    return f"{t / 1e-9:.3g} ns"


_peer_times = {}


def run_case(case):
    row = {"case": case.name, "size": case.size, "morvex": None, "peers": {}, "baseline": None}
    if case.morvex is not None:
        row["morvex"] = timeit(case.morvex)
    for peer, fn in case.peers.items():
        # a peer shared by several cases (the three sorts on one input) is timed once
        if id(fn) not in _peer_times:
            _peer_times[id(fn)] = (fn, timeit(fn))
        row["peers"][peer] = _peer_times[id(fn)][1]
    if case.baseline is not None:
        row["baseline"] = timeit(case.baseline)
    mv = row["morvex"]
    peers = [t for t in row["peers"].values() if t is not None]
    row["fastest_peer"] = min(row["peers"], key=row["peers"].get) if peers else None
    row["vs_peer"] = mv / min(peers) if (mv and peers) else None
    row["vs_baseline"] = mv / row["baseline"] if (mv and row["baseline"]) else None
    return row


def print_table(rows, out=sys.stdout):
    head = ("case", "size", "morvex", "fastest peer", "peer time", "morvex/peer", "baseline", "morvex/base")
    lines = [head]
    for r in rows:
        fp = r["fastest_peer"]
        lines.append((
            r["case"], r["size"], fmt_time(r["morvex"]), fp or "-",
            fmt_time(r["peers"][fp]) if fp else "-",
            f"{r['vs_peer']:.2f}" if r["vs_peer"] else "-",
            fmt_time(r["baseline"]),
            f"{r['vs_baseline']:.2f}" if r["vs_baseline"] else "-",
        ))
    widths = [max(len(str(l[i])) for l in lines) for i in range(len(head))]
    for k, l in enumerate(lines):
        print("| " + " | ".join(str(c).ljust(w) for c, w in zip(l, widths)) + " |", file=out)
        if k == 0:
            print("|" + "|".join("-" * (w + 2) for w in widths) + "|", file=out)


def main(argv=None):
    ap = argparse.ArgumentParser(prog="python -m bench", description=__doc__.splitlines()[0])
    ap.add_argument("--quick", action="store_true", help="small size only (a smoke check, under a minute)")
    ap.add_argument("--json", metavar="FILE", help="also write the results as JSON")
    ap.add_argument("-k", metavar="WORD", help="only cases whose name contains WORD")
    args = ap.parse_args(argv)

    sizes = ["small"] if args.quick else ["small", "large"]
    rows = []
    for size in sizes:
        for case in casemod.build(size):
            if args.k and args.k not in case.name:
                continue
            rows.append(run_case(case))
            print(f"  {case.name} [{size}] done", file=sys.stderr, flush=True)
    print_table(rows)
    missing = casemod.missing()
    if missing:
        print("\nnot measured, an import failed:")
        for cause, names in missing:
            print(f"  {', '.join(names)}: {cause}")
    if args.json:
        meta = {"python": sys.version.split()[0], "numpy": np.__version__, "machine": platform.machine(),
                "peers": casemod.peer_versions()}
        with open(args.json, "w") as f:
            json.dump({"meta": meta, "rows": rows}, f, indent=1)
    return 0
