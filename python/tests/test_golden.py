"""Known answers: the library's records, drawn through the Python front end."""

import numpy as np
import pytest

import tessary
from conftest import bitgen, check, key, reals, records


@pytest.mark.parametrize("rec", records("words"))
def test_words(rec):
    bg = bitgen(rec)
    check(rec, bg.random_raw(int(rec["n"])), bg)


def _normalised(text):
    return abs(sum(reals(text)) - 1.0) <= 1e-12


# Each sampler's record through the numpy-named method it maps to; records
# whose parameters the method cannot express are left out by `where`.
CASES = {
    "u01": (lambda g, r, n: g.random(n), None),
    "norm": (lambda g, r, n: g.standard_normal(n), None),
    "u01_f32": (lambda g, r, n: g.random(n, dtype=np.float32), None),
    "norm_f32": (lambda g, r, n: g.standard_normal(n, dtype=np.float32), None),
    "exp_f32": (lambda g, r, n: g.standard_exponential(n, dtype=np.float32), None),
    "gamma_f32": (lambda g, r, n: g.standard_gamma(float(r["shape"]), n, dtype=np.float32),
                  lambda r: r["scale"] == "1"),
    "normal": (lambda g, r, n: g.normal(float(r["mu"]), float(r["sigma"]), n), None),
    "exp": (lambda g, r, n: g.exponential(float(r["scale"]), n), None),
    "lognormal": (lambda g, r, n: g.lognormal(float(r["mu"]), float(r["sigma"]), n), None),
    "gumbel": (lambda g, r, n: g.gumbel(float(r["mu"]), float(r["beta"]), n), None),
    "weibull": (lambda g, r, n: g.weibull(float(r["k"]), n), lambda r: r["lambda"] == "1"),
    "gamma": (lambda g, r, n: g.gamma(float(r["shape"]), float(r["scale"]), n), None),
    "chi2": (lambda g, r, n: g.chisquare(float(r["df"]), n), None),
    "beta": (lambda g, r, n: g.beta(float(r["a"]), float(r["b"]), n), None),
    "t": (lambda g, r, n: g.standard_t(float(r["df"]), n), None),
    "f": (lambda g, r, n: g.f(float(r["d1"]), float(r["d2"]), n), None),
    "logistic": (lambda g, r, n: g.logistic(float(r["location"]), float(r["scale"]), n), None),
    "laplace": (lambda g, r, n: g.laplace(float(r["location"]), float(r["scale"]), n), None),
    "cauchy": (lambda g, r, n: g.standard_cauchy(n),
               lambda r: r["location"] == "0" and r["scale"] == "1"),
    "poisson": (lambda g, r, n: g.poisson(float(r["lambda"]), n), None),
    "binomial": (lambda g, r, n: g.binomial(int(r["size"]), float(r["p"]), n), None),
    "nbinom": (lambda g, r, n: g.negative_binomial(float(r["size"]), float(r["p"]), n), None),
    "hyper": (lambda g, r, n: g.hypergeometric(int(r["m"]), int(r["nb"]), int(r["k"]), n), None),
    "geometric": (lambda g, r, n: g.geometric(float(r["p"]), n) - 1, None),
    "int": (lambda g, r, n: g.integers(int(r["min"]), int(r["max"]), n, dtype=np.int32,
                                       endpoint=True), None),
    "long_long": (lambda g, r, n: g.integers(int(r["min"]), int(r["max"]), n, endpoint=True),
                  None),
    "perm": (lambda g, r, n: g.permutation(n).astype(np.int32), None),
    "choice": (lambda g, r, n: g.choice(len(reals(r["w"])), n, r["replace"] == "1",
                                        p=reals(r["w"])), lambda r: _normalised(r["w"])),
    "multinomial": (lambda g, r, n: g.multinomial(int(r["size"]), reals(r["p"]), n),
                    lambda r: _normalised(r["p"])),
    # numpy's array n: one draw per element, its size that element.
    "multinomial_v": (lambda g, r, n: g.multinomial(np.resize([int(v) for v in r["size"].split(",")], n),
                                                    reals(r["p"])),
                      lambda r: _normalised(r["p"])),
    "dirichlet": (lambda g, r, n: g.dirichlet(reals(r["alpha"]), n), None),
    "mvn": (lambda g, r, n: g.multivariate_normal(
        reals(r["mu"]), np.array(reals(r["sigma"])).reshape(int(r["d"]), -1).T, n),
        lambda r: r["layout"] == "T" and r["mu"] != "-"),
}


def _mapped(r):
    case = CASES.get(r["sampler"])
    return case is not None and (case[1] is None or case[1](r))


@pytest.mark.parametrize("rec", records(*CASES, where=_mapped))
def test_generator_methods(rec):
    bg = bitgen(rec)
    values = CASES[rec["sampler"]][0](tessary.Generator(bg), rec, int(rec["n"]))
    check(rec, values, bg)


# The scalar laws of the binding, each record's parameters in the C order.
LAWS = {"u01": (), "norm": (), "unif": ("a", "b"), "normal": ("mu", "sigma"),
        "exp": ("scale",), "lognormal": ("mu", "sigma"), "gumbel": ("mu", "beta"),
        "pareto": ("xm", "alpha"), "weibull": ("k", "lambda"),
        "skew_normal": ("xi", "omega", "alpha"), "gamma": ("shape", "scale"), "chi2": ("df",),
        "beta": ("a", "b"), "t": ("df",), "f": ("d1", "d2"),
        "cauchy": ("location", "scale"), "logistic": ("location", "scale"),
        "laplace": ("location", "scale"), "poisson": ("lambda",), "geometric": ("p",),
        "binomial": ("size", "p"), "nbinom": ("size", "p"), "nbinom_mu": ("size", "mu"),
        "hyper": ("m", "nb", "k")}


@pytest.mark.parametrize("rec", records(*LAWS))
def test_binding_fixed(rec):
    bg = bitgen(rec)
    out = np.empty(int(rec["n"]), dtype=np.float64 if rec["type"] == "f64" else np.int64)
    bg._core.fill(rec["sampler"], out, *(float(rec[p]) for p in LAWS[rec["sampler"]]))
    check(rec, out, bg)


VLAWS = {k + "_v": v for k, v in LAWS.items() if v}


@pytest.mark.parametrize("rec", records(*VLAWS))
def test_binding_per_value(rec):
    bg = bitgen(rec)
    out = np.empty(int(rec["n"]), dtype=np.float64 if rec["type"] == "f64" else np.int64)
    bg._core.fill_v(rec["sampler"][:-2], out,
                    *(np.array(reals(rec[p])) for p in VLAWS[rec["sampler"]]))
    check(rec, out, bg)


def _one_period(r):
    lens = {len(r[p].split(",")) for p in VLAWS.get(r["sampler"], ("min", "max"))} - {1}
    return len(lens) == 1 and int(r["n"]) % lens.pop() == 0


# numpy's broadcasting of a parameter row over size (rows, L) is the
# library's recycling of an array of length L.
BROADCAST = {
    "normal_v": lambda g, a, s: g.normal(a["mu"], a["sigma"], s),
    "exp_v": lambda g, a, s: g.exponential(a["scale"], s),
    "gamma_v": lambda g, a, s: g.gamma(a["shape"], a["scale"], s),
    "poisson_v": lambda g, a, s: g.poisson(a["lambda"], s),
    "binomial_v": lambda g, a, s: g.binomial(a["size"], a["p"], s),
    "nbinom_v": lambda g, a, s: g.negative_binomial(a["size"], a["p"], s),
    "hyper_v": lambda g, a, s: g.hypergeometric(a["m"], a["nb"], a["k"], s),
    "int_v": lambda g, a, s: g.integers(a["min"].astype(np.int64), a["max"].astype(np.int64),
                                        s, dtype=np.int32, endpoint=True),
}


def _broadcastable(r):
    params = VLAWS.get(r["sampler"], ("min", "max"))
    return _one_period(r) and not any("nan" in r[p] for p in params) and all(
        float(x) > 0 for p in params if p in ("scale", "shape", "p", "size")
        for x in r[p].split(","))


@pytest.mark.parametrize("rec", records(*BROADCAST, where=_broadcastable))
def test_broadcast_is_recycling(rec):
    names = VLAWS.get(rec["sampler"], ("min", "max"))
    arrs = {p: np.array(reals(rec[p])) for p in names}
    width = max(a.size for a in arrs.values())
    n = int(rec["n"])
    bg = bitgen(rec)
    values = BROADCAST[rec["sampler"]](tessary.Generator(bg), arrs, (n // width, width))
    check(rec, values.astype(np.int32 if rec["type"] == "i32" else values.dtype), bg)


@pytest.mark.parametrize("rec", records("u01_f32", "norm_f32", "exp_f32", "gamma_f32"))
def test_binding_single(rec):
    bg = bitgen(rec)
    out = np.empty(int(rec["n"]), dtype=np.float32)
    bg._core.fill(rec["sampler"], out, *(float(rec[p]) for p in ("shape", "scale") if p in rec))
    check(rec, out, bg)


@pytest.mark.parametrize("rec", records("multinomial_v"))
def test_binding_multinomial_sizes(rec):
    bg = bitgen(rec)
    p = np.array(reals(rec["p"]))
    out = np.empty((int(rec["n"]), p.size), dtype=np.int64)
    bg._core.multinomial(out, np.array([int(v) for v in rec["size"].split(",")]), p)
    check(rec, out, bg)
