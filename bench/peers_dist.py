#!/usr/bin/env python3
"""Continuous samplers side by side with numpy's default Generator (and R's
runif/rnorm/rexp when Rscript is installed), in ns per value.

The tessary benchmark (bench_dist.cpp, BM_dist at 10^6 values into a reused
array) and the peers run interleaved in the same process loop, ROUNDS times,
and each figure is the median over the rounds, so that the ratios compare
measurements taken under the same machine load.

Usage: /usr/bin/python3 bench/peers_dist.py [path/to/tessary_bench] [--rounds N]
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

N = 1_000_000
REPS = 9  # numpy calls per round; the round's figure is their median

# tessary benchmark name -> (label, numpy call, R expression or None).
# numpy's pareto is the Lomax form (Pareto - 1) and has no out= argument, like
# lognormal, gumbel and weibull: those allocate their result on every call.
CASES = [
    ("u01", "uniform [0,1)", lambda g, out: g.random(out=out), "runif(n)"),
    ("norm", "standard normal", lambda g, out: g.standard_normal(out=out), "rnorm(n)"),
    ("exp1", "standard exponential", lambda g, out: g.standard_exponential(out=out), "rexp(n)"),
    ("lognormal", "lognormal(0, 1)", lambda g, out: g.lognormal(0.0, 1.0, size=N), None),
    ("gumbel", "gumbel(0, 1)", lambda g, out: g.gumbel(0.0, 1.0, size=N), None),
    ("pareto", "pareto(shape 3)", lambda g, out: g.pareto(3.0, size=N), None),
    ("weibull", "weibull(shape 1.5)", lambda g, out: g.weibull(1.5, size=N), None),
]


def numpy_ns(call, g, out):
    call(g, out)  # warm up
    times = []
    for _ in range(REPS):
        t = time.perf_counter()
        call(g, out)
        times.append(time.perf_counter() - t)
    return statistics.median(times) * 1e9 / N


def tessary_ns(bench):
    cmd = [bench, "--benchmark_filter=^BM_dist/.*/1000000$", "--benchmark_format=json",
           "--benchmark_min_time=0.2s"]
    res = subprocess.run(cmd, capture_output=True, text=True, check=False)
    if res.returncode != 0:
        # Older Google Benchmark releases take a plain number of seconds.
        cmd[-1] = "--benchmark_min_time=0.2"
        res = subprocess.run(cmd, capture_output=True, text=True, check=True)
    data = json.loads(res.stdout)
    out = {}
    for b in data["benchmarks"]:
        name = b["name"].split("/")[1]
        scale = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}[b.get("time_unit", "ns")]
        out[name] = b["real_time"] * scale / N
    return out


R_SCRIPT = r"""
n <- 1000000L
time_it <- function(f) {
  f()
  ts <- numeric(%d)
  for (i in seq_along(ts)) { t0 <- proc.time()[["elapsed"]]; f(); ts[i] <- proc.time()[["elapsed"]] - t0 }
  median(ts) * 1e9 / n
}
cat(time_it(function() runif(n)), time_it(function() rnorm(n)), time_it(function() rexp(n)), "\n")
""" % REPS


def r_ns():
    res = subprocess.run(["Rscript", "-e", R_SCRIPT], capture_output=True, text=True, check=True)
    u, n, e = (float(v) for v in res.stdout.split())
    return {"u01": u, "norm": n, "exp1": e}


def main():
    ap = argparse.ArgumentParser()
    here = os.path.dirname(os.path.abspath(__file__))
    ap.add_argument("bench", nargs="?", default=os.path.join(here, "..", "build-c", "bench", "tessary_bench"))
    ap.add_argument("--rounds", type=int, default=5)
    args = ap.parse_args()
    have_r = shutil.which("Rscript") is not None

    g = np.random.default_rng(12345)
    out = np.empty(N)
    rounds = {"tessary": [], "numpy": [], "R": []}
    for r in range(args.rounds):
        rounds["tessary"].append(tessary_ns(args.bench))
        rounds["numpy"].append({key: numpy_ns(call, g, out) for key, _, call, _ in CASES})
        if have_r:
            rounds["R"].append(r_ns())
        print(f"round {r + 1}/{args.rounds} done", file=sys.stderr)

    def med(system, key):
        vals = [d[key] for d in rounds[system] if key in d]
        return statistics.median(vals) if vals else None

    print(f"ns per value, {N} values, median of {args.rounds} interleaved rounds "
          f"(numpy {np.__version__}, default engine on both sides)")
    head = f"{'distribution':<22}{'tessary':>9}{'numpy':>9}{'ratio':>8}"
    if have_r:
        head += f"{'R':>9}{'ratio':>8}"
    print(head)
    for key, label, _, rexpr in CASES:
        t, n = med("tessary", key), med("numpy", key)
        line = f"{label:<22}{t:9.2f}{n:9.2f}{n / t:7.2f}x"
        if have_r and rexpr:
            rv = med("R", key)
            line += f"{rv:9.2f}{rv / t:7.2f}x"
        print(line)
    print("ratio = peer time / tessary time (above 1: tessary is faster)")


if __name__ == "__main__":
    main()
