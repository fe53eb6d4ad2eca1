#!/usr/bin/env python3
"""Integer samplers side by side: tessary against numpy's default Generator
and, when Rscript is installed, R's sample.int. Prints nanoseconds per value
and the ratio peer / tessary (above 1: tessary is faster).

The tessary figures come from the Google Benchmark binary (JSON output, the
"ns/value" counter: 10^6 values into a preallocated array, default engine).
numpy and R allocate their result on every call, as their callers do. All
runs are interleaved round by round and each figure is the median over the
rounds, so the ratios are measured under the same machine load.

    /usr/bin/python3 bench/peers_int.py --bench build/bench/tessary_bench
"""
import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import time

import numpy as np

M = 10**6

# name, tessary benchmark, values per call, numpy call, R expression
CASES = [
    ("integers below 100", "BM_uint32_below/100", M,
     lambda g: g.integers(0, 100, size=M), "sample.int(100, 1e6, replace = TRUE)"),
    ("integers below 10^9", "BM_uint32_below/1000000000", M,
     lambda g: g.integers(0, 10**9, size=M), "sample.int(1e9, 1e6, replace = TRUE)"),
    ("int64 below 10^9 (64-bit units)", "BM_uint64_below/1000000000", M,
     lambda g: g.integers(0, 10**9, size=M), None),
    ("permutation of 10^6", "BM_perm/1000000", M,
     lambda g: g.permutation(M), "sample.int(1e6)"),
    ("1000 of 10^7 without replacement", "BM_sample/10000000/1000", 1000,
     lambda g: g.choice(10**7, 1000, replace=False), "sample.int(1e7, 1000)"),
    ("raw bytes (per byte)", "BM_raw", M,
     lambda g: g.bytes(M), None),
]


def time_numpy(fn, g, values, budget=0.3):
    """Median ns per value over repetitions filling about `budget` seconds."""
    fn(g)  # warm up
    times = []
    start = time.perf_counter()
    while len(times) < 5 or (time.perf_counter() - start < budget and len(times) < 200):
        t0 = time.perf_counter()
        fn(g)
        times.append(time.perf_counter() - t0)
    return statistics.median(times) * 1e9 / values


def time_r(rscript):
    """ns per value for every case with an R expression, one Rscript run."""
    lines = []
    for name, _, values, _, expr in CASES:
        if expr is None:
            continue
        lines.append(
            f"r <- 1; repeat {{ t <- system.time(for (i in seq_len(r)) x <- {expr})[['elapsed']]; "
            f"if (t > 0.2 || r >= 4096) break; r <- r * 2 }}; "
            f"cat({json.dumps(name)}, t / r * 1e9 / {values}, '\\n', sep = '\\t')")
    out = subprocess.run([rscript, "-e", "set.seed(1)", "-e", "\n".join(lines)],
                         capture_output=True, text=True, check=True).stdout
    result = {}
    for line in out.splitlines():
        parts = line.split("\t")
        if len(parts) >= 2:
            result[parts[0]] = float(parts[1])
    return result


def time_tessary(bench):
    names = "|".join("^" + c[1] + "$" for c in CASES)
    out = subprocess.run([bench, "--benchmark_filter=" + names, "--benchmark_format=json",
                          "--benchmark_min_time=0.2"],
                         capture_output=True, text=True, check=True).stdout
    result = {}
    for b in json.loads(out)["benchmarks"]:
        result[b["name"]] = b["ns/value"]
    return result


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--bench", default=os.path.join(here, "..", "build", "bench", "tessary_bench"),
                    help="path of the tessary_bench binary")
    ap.add_argument("--rounds", type=int, default=5, help="interleaved rounds (median taken)")
    args = ap.parse_args()
    if not os.access(args.bench, os.X_OK):
        sys.exit(f"no benchmark binary at {args.bench} (build it, or pass --bench)")

    rscript = shutil.which("Rscript")
    g = np.random.default_rng(1)
    tess, nump, rr = {}, {}, {}
    for _ in range(args.rounds):
        for name, bm, values, fn, _ in CASES:
            nump.setdefault(name, []).append(time_numpy(fn, g, values))
        for bm, v in time_tessary(args.bench).items():
            tess.setdefault(bm, []).append(v)
        if rscript:
            for name, v in time_r(rscript).items():
                rr.setdefault(name, []).append(v)

    print(f"numpy {np.__version__}; {args.rounds} interleaved rounds, medians; ns per value")
    if not rscript:
        print("Rscript not found: R's sample.int skipped")
    head = f"{'case':36} {'tessary':>9} {'numpy':>9} {'numpy/t':>8}"
    if rscript:
        head += f" {'R':>9} {'R/t':>8}"
    print(head)
    for name, bm, _, _, expr in CASES:
        t = statistics.median(tess[bm])
        n = statistics.median(nump[name])
        line = f"{name:36} {t:9.3f} {n:9.3f} {n / t:8.2f}"
        if rscript:
            if name in rr:
                r = statistics.median(rr[name])
                line += f" {r:9.3f} {r / t:8.2f}"
            else:
                line += f" {'-':>9} {'-':>8}"
        print(line)


if __name__ == "__main__":
    main()
