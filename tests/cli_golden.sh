#!/usr/bin/env bash
# Command-line replay of tests/data/golden.txt: every record whose sampler the
# tool has is drawn with 'tessary draw KIND N PARAMS ... -f binary' (engine
# words with 'tessary words') from the record's own fields and compared bit
# for bit with the listed values and the FNV-1a hash of all values. The tool
# shows no word after a draw, so the words used are left to the C++ and R
# replays. A sampler name the table below does not know fails.
set -u
. "$(dirname "$0")/cli_common.bash"

python3 - "$cli" "$(dirname "$0")/data/golden.txt" <<'EOF' || fail=1
import atexit, os, platform, shutil, struct, subprocess, sys, tempfile

cli, path = sys.argv[1], sys.argv[2]
MASK = (1 << 64) - 1


def fnv1a(values):
    h = 0xcbf29ce484222325
    for v in values:
        for i in range(8):
            h = ((h ^ ((v >> (8 * i)) & 0xff)) * 0x100000001b3) & MASK
    return h


def real_kind(kind, *params):
    return lambda r: (["draw", kind, r["n"]] + [r[p] for p in params], "d", True)


def int_kind(kind, fmt, *params):
    return lambda r: (["draw", kind, r["n"]] + [r[p] for p in params], fmt, False)


def bounded(kind, fmt):
    return lambda r: (["draw", kind, r["n"], "--bound", r["bound"]], fmt, False)


def mvn(r):
    d = int(r["d"])
    s = r["sigma"].split(",")  # by columns
    rows = ";".join(",".join(s[i + j * d] for j in range(d)) for i in range(d))
    args = ["draw", "mvn", r["n"], "--sigma", rows, "--layout", r["layout"]]
    if r["mu"] != "-":
        args += ["--mu", r["mu"]]
    return args, "d", True


# Sampler name -> the command, the binary value format, whether the kind
# takes the two mode flags. u01 and norm are 'draw unif' and 'draw norm' with
# their defaults 0, 1: u (1 - 0) + 0 and z 1 + 0 are u and z exactly.
commands = {
    "raw": int_kind("bytes", "B"),
    "uint8": bounded("uint8", "B"),
    "uint16": bounded("uint16", "H"),
    "uint32": bounded("uint32", "I"),
    "uint64": bounded("uint64", "Q"),
    "int": int_kind("int", "i", "min", "max"),
    "long_long": int_kind("long", "q", "min", "max"),
    "perm": int_kind("perm", "i"),
    "u01": real_kind("unif"),
    "unif": real_kind("unif", "a", "b"),
    "norm": real_kind("norm"),
    "normal": real_kind("norm", "mu", "sigma"),
    "exp": real_kind("exp", "scale"),
    "lognormal": real_kind("lognormal", "mu", "sigma"),
    "gumbel": real_kind("gumbel", "mu", "beta"),
    "pareto": real_kind("pareto", "xm", "alpha"),
    "weibull": real_kind("weibull", "k", "lambda"),
    "skew_normal": real_kind("skew-normal", "xi", "omega", "alpha"),
    "gamma": real_kind("gamma", "shape", "scale"),
    "chi2": real_kind("chi2", "df"),
    "beta": real_kind("beta", "a", "b"),
    "t": real_kind("t", "df"),
    "f": real_kind("f", "d1", "d2"),
    "mvn": mvn,
    "cauchy": real_kind("cauchy", "location", "scale"),
    "logistic": real_kind("logis", "location", "scale"),
    "laplace": real_kind("laplace", "location", "scale"),
    "poisson": int_kind("pois", "q", "lambda"),
    "geometric": int_kind("geom", "q", "p"),
    "binomial": int_kind("binom", "q", "size", "p"),
    "nbinom": int_kind("nbinom", "q", "size", "p"),
    "nbinom_mu": lambda r: (["draw", "nbinom", r["n"], r["size"], "--mu", r["mu"]], "q", False),
    "hyper": int_kind("hyper", "q", "m", "nb", "k"),
    "multinomial": int_kind("multinom", "q", "size", "p"),
    "dirichlet": real_kind("dirichlet", "alpha"),
    "choice": lambda r: (["draw", "choice", r["n"], "--weights", r["w"]] + (["--replace"] if r["replace"] == "1" else []),
                         "i", False),
}


# Parameters per value. The records of the library's _v samplers (name_v,
# the parameters as comma lists) are the scalar kinds' commands with those
# lists. The *_each records take one parameter per value, given as lists
# too; the *_cells records' value i takes first + i * step, computed here as
# the C++ does (double product and sum) and handed over as @FILE.
scratch = tempfile.mkdtemp()
atexit.register(shutil.rmtree, scratch)


def stepped_file(r, key):
    first, step = float(r[key]), float(r["step"])
    path = os.path.join(scratch, "%s_%d" % (key, len(os.listdir(scratch))))
    with open(path, "w") as f:
        f.write("\n".join(repr(first + float(i) * step) for i in range(int(r["n"]))) + "\n")
    return "@" + path


def cells(kind, varying, *fixed):
    return lambda r: (["draw", kind, r["n"]] + [r[p] for p in fixed] + [stepped_file(r, varying)], "q", False)


commands.update({
    "poisson_each": commands["poisson"],
    "binomial_each": commands["binomial"],
    "poisson_cells": cells("pois", "lambda"),
    "geometric_cells": cells("geom", "p"),
    "binomial_cells": cells("binom", "p", "size"),
    "nbinom_cells": cells("nbinom", "p", "size"),
    "nbinom_mu_cells": lambda r: (["draw", "nbinom", r["n"], r["size"], "--mu", stepped_file(r, "mu")], "q", False),
})
for name in list(commands):
    commands[name + "_v"] = commands[name]

not_in_cli = {
    # draw sample puts tessary_sample's values in uniformly random order
    # (with a tessary_perm drawn after them), so it is not tessary_sample.
    "sample": "draw sample shuffles its values",
    "mixed": "no command draws that sequence of calls",
    "u01_f32": "the tool writes doubles",
    "norm_f32": "the tool writes doubles",
    "exp_f32": "the tool writes doubles",
    "gamma_f32": "the tool writes doubles",
    "multinomial_v": "draw multinomial takes one size",
}

# Values that depend on the platform's exp/log are exact where the file was
# made (glibc on x86-64, natively); BLAS results agree to rounding only.
native_glibc_x86_64 = (platform.machine() in ("x86_64", "AMD64") and platform.libc_ver()[0] == "glibc"
                       and not os.environ.get("TESSARY_EMULATOR"))


def exact_here(p):
    return p == "-" or (p == "libm" and native_glibc_x86_64)


def words(lst):
    return [] if lst in (None, "-", "") else [int(x, 16) for x in lst.split(",")]


def bits(values, fmt):
    if fmt == "d":
        return [struct.unpack("<Q", struct.pack("<d", v))[0] for v in values]
    width = struct.calcsize(fmt) * 8
    return [v & ((1 << width) - 1) for v in values]


def real(b):
    return struct.unpack("<d", struct.pack("<Q", b))[0]


failures, replayed, skipped = 0, 0, {}
for number, line in enumerate(open(path), 1):
    if not line.strip() or line.startswith("#"):
        continue
    r = dict(field.split("=", 1) for field in line.split())
    s = r["sampler"]
    what = "golden.txt line %d: %s" % (number, " ".join(line.split()[:12]))
    gen = ["--engine", r["engine"], "--seed=" + r["seed"]]
    if r["key"] != "-":
        gen += ["--spawn-key", r["key"]]
    if s in not_in_cli:
        skipped[s] = not_in_cli[s]
        continue
    if s == "words":
        args, fmt, modes = ["words", r["n"]], None, False
    elif s in commands:
        args, fmt, modes = commands[s](r)
        args += ["-f", "binary"]
    else:
        print("FAIL (%s): sampler unknown to the command-line table" % what)
        failures += 1
        continue
    if modes:
        args += ["--full-mantissa"] if r.get("full_mantissa") == "1" else []
        args += ["--bitexact"] if r.get("bitexact") == "1" else []
    run = subprocess.run([cli] + args + gen, capture_output=True)
    if run.returncode != 0:
        print("FAIL (%s): status %d: %s" % (what, run.returncode, run.stderr.decode(errors="replace")))
        failures += 1
        continue
    if fmt is None:
        got = [int(x, 16) for x in run.stdout.split()]
    else:
        size = struct.calcsize(fmt)
        got = bits(struct.unpack("<%d%s" % (len(run.stdout) // size, fmt), run.stdout[:len(run.stdout) // size * size]), fmt)
    if s == "mvn" and r["layout"] == "N":
        # The tool writes draw by draw; layout N holds component by component.
        n, d = int(r["n"]), int(r["d"])
        got = [got[i * d + j] for j in range(d) for i in range(n)] if len(got) == n * d else got
    replayed += 1
    head, tail = words(r.get("head")), words(r.get("tail"))
    got_head, got_tail = got[:len(head)], got[len(got) - len(tail):] if tail else []
    if exact_here(r.get("platform", "-")):
        ok = got_head == head and got_tail == tail and fnv1a(got) == int(r["hash"], 16)
    else:
        want, have = head + tail, got_head + got_tail
        ok = len(want) == len(have) and all(abs(real(a) - real(b)) <= 1e-12 * (abs(real(b)) + 1)
                                            for a, b in zip(have, want))
    if not ok:
        print("FAIL (%s): values %s, want %s (hash 0x%016x)" % (
            what, ",".join("0x%x" % v for v in got_head), r["head"], fnv1a(got)))
        failures += 1

print("cli_golden: %d records replayed; not replayed: %s" % (
    replayed, "; ".join("%s (%s)" % kv for kv in sorted(skipped.items()))))
sys.exit(1 if failures or replayed == 0 else 0)
EOF
exit $fail
