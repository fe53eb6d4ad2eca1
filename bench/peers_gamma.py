#!/usr/bin/python3
"""Gamma family and multivariate normal side by side with numpy's Generator.

Runs, interleaved round by round, numpy's sampler and the matching Google
Benchmark case of tessary_bench (JSON output), then prints the median ns per
value (per drawn vector for the multivariate normal) and the ratio
numpy / tessary. The machine is noisy: only ratios measured in one run are
meaningful.

    /usr/bin/python3 bench/peers_gamma.py [build/bench/tessary_bench] [--rounds 5] [--json out.json]
"""
import argparse
import json
import statistics
import subprocess
import sys
import time

import numpy as np

N = 10**6
MVN_D, MVN_N = 10, 10**5


def numpy_cases():
    g = np.random.default_rng(12345)
    buf = np.empty(N)
    cov = np.full((MVN_D, MVN_D), 0.3)
    np.fill_diagonal(cov, 1.0)
    mean = np.ones(MVN_D)
    # (name, tessary benchmark, numpy call, values per call, target ratio)
    return [
        ("gamma(2)", "BM_gammafam/gamma_2/", lambda: g.standard_gamma(2.0, size=N, out=buf), N, 2.0),
        ("gamma(0.5)", "BM_gammafam/gamma_0.5/", lambda: g.standard_gamma(0.5, size=N, out=buf), N, 2.0),
        ("chisquare(3)", "BM_gammafam/chi2_3/", lambda: g.chisquare(3.0, size=N), N, None),
        ("beta(2,3)", "BM_gammafam/beta_2_3/", lambda: g.beta(2.0, 3.0, size=N), N, 2.0),
        ("beta(0.5,0.5)", "BM_gammafam/beta_0.5_0.5/", lambda: g.beta(0.5, 0.5, size=N), N, 2.0),
        ("standard_t(5)", "BM_gammafam/t_5/", lambda: g.standard_t(5.0, size=N), N, 2.0),
        ("f(5,7)", "BM_gammafam/f_5_7/", lambda: g.f(5.0, 7.0, size=N), N, None),
        ("mvn d=10 (per draw)", "BM_mvn/N/", lambda: g.multivariate_normal(mean, cov, size=MVN_N), MVN_N, 3.0),
    ]


def time_numpy(call, count, repeats=5):
    best = float("inf")
    for _ in range(repeats):
        t0 = time.perf_counter()
        call()
        best = min(best, time.perf_counter() - t0)
    return best * 1e9 / count


UNIT = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}


def time_tessary(binary, bench, count):
    out = subprocess.run(
        [binary, "--benchmark_filter=^" + bench.replace(".", "\\.") + "[0-9]", "--benchmark_format=json",
         "--benchmark_min_time=0.3"],
        check=True, capture_output=True, text=True).stdout
    runs = json.loads(out)["benchmarks"]
    if not runs:
        raise SystemExit("no benchmark matched " + bench)
    r = runs[0]
    return r["real_time"] * UNIT[r["time_unit"]] / count


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("binary", nargs="?", default="build/bench/tessary_bench")
    ap.add_argument("--rounds", type=int, default=5)
    ap.add_argument("--json", help="also write the results here")
    args = ap.parse_args()

    cases = numpy_cases()
    seen = {c[0]: ([], []) for c in cases}
    for _ in range(args.rounds):
        for name, bench, call, count, _target in cases:
            seen[name][0].append(time_tessary(args.binary, bench, count))
            seen[name][1].append(time_numpy(call, count))

    rows = []
    print(f"{'sampler':22} {'tessary ns':>11} {'numpy ns':>10} {'ratio':>7} {'target':>7}")
    for name, _bench, _call, _count, target in cases:
        t = statistics.median(seen[name][0])
        n = statistics.median(seen[name][1])
        ratio = n / t
        mark = "" if target is None else (">= %.0fx %s" % (target, "ok" if ratio >= target else "MISSED"))
        print(f"{name:22} {t:11.2f} {n:10.2f} {ratio:6.2f}x {mark}")
        rows.append({"sampler": name, "tessary_ns": t, "numpy_ns": n, "ratio": ratio, "target": target})
    if args.json:
        with open(args.json, "w") as f:
            json.dump({"numpy": np.__version__, "rounds": args.rounds, "results": rows}, f, indent=1)
    return 0


if __name__ == "__main__":
    sys.exit(main())
