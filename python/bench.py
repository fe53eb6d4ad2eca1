"""Times tessary.Generator against numpy's Generator(PCG64) in one process.

    PYTHONPATH=build/python python3 python/bench.py [n] [engine]

Each figure is the best of fifteen runs of one call for n values (default
10**6), in milliseconds."""

import os
import sys
import timeit

# The source package next to this script has no compiled module: import the
# built one from PYTHONPATH.
_here = os.path.dirname(os.path.abspath(__file__))
sys.path = [p for p in sys.path if os.path.abspath(p or os.curdir) != _here]

import numpy as np  # noqa: E402

import tessary  # noqa: E402

N = int(sys.argv[1]) if len(sys.argv) > 1 else 10**6
ENGINE = sys.argv[2] if len(sys.argv) > 2 else None
SIZES = 1 + np.arange(N // 10) % 50   # N / 10 draws of sizes 1..50

CASES = [
    ("random", lambda g: g.random(N)),
    ("random float32", lambda g: g.random(N, dtype=np.float32)),
    ("standard_normal", lambda g: g.standard_normal(N)),
    ("standard_normal f32", lambda g: g.standard_normal(N, dtype=np.float32)),
    ("exponential", lambda g: g.exponential(1.0, N)),
    ("poisson(4)", lambda g: g.poisson(4.0, N)),
    ("binomial(20, 0.3)", lambda g: g.binomial(20, 0.3, N)),
    ("gamma(2)", lambda g: g.gamma(2.0, 1.0, N)),
    ("integers(0, 1000)", lambda g: g.integers(0, 1000, N)),
    ("multinomial n array", lambda g: g.multinomial(SIZES, [0.2, 0.3, 0.5])),
]


def best(fn, g):
    return min(timeit.repeat(lambda: fn(g), number=1, repeat=15)) * 1e3


def main():
    ours = tessary.Generator(1, ENGINE)
    via_numpy = np.random.Generator(tessary.BitGenerator(ENGINE, 1))
    theirs = np.random.Generator(np.random.PCG64(1))
    name = ours.bit_generator.engine
    print(f"n = {N}, ms per call (best of 15); tessary engine {name}")
    print("ratios: numpy PCG64's time over tessary's, and over numpy's with tessary's words")
    print(f"{'method':20} {'tessary':>9} {'numpy+' + name:>16} {'numpy PCG64':>12} "
          f"{'x tessary':>10} {'x numpy+':>9}")
    for label, fn in CASES:
        t, v, p = best(fn, ours), best(fn, via_numpy), best(fn, theirs)
        print(f"{label:20} {t:9.2f} {v:16.2f} {p:12.2f} {p / t:10.1f} {p / v:9.2f}")


if __name__ == "__main__":
    main()
