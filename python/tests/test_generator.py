"""tessary.Generator: numpy's names, shapes and errors over the library's samplers."""

import numpy as np
import pytest

import tessary


def gen(seed=11, engine="pcg64"):
    return tessary.Generator(seed, engine)


@pytest.mark.parametrize("call, message", [
    (lambda g: g.normal(0, -1), "scale < 0"),
    (lambda g: g.normal(0, [1, -1]), "scale < 0"),
    (lambda g: g.exponential(-2), "scale < 0"),
    (lambda g: g.gamma(-1), "shape < 0"),
    (lambda g: g.gamma(1, -1), "scale < 0"),
    (lambda g: g.standard_gamma(-1), "shape < 0"),
    (lambda g: g.beta(0, 1), "a <= 0"),
    (lambda g: g.beta(1, [1, 0]), "b <= 0"),
    (lambda g: g.chisquare(0), "df <= 0"),
    (lambda g: g.f(1, 0), "dfden <= 0"),
    (lambda g: g.standard_t(-1), "df <= 0"),
    (lambda g: g.lognormal(0, -1), "sigma < 0"),
    (lambda g: g.pareto(0), "a <= 0"),
    (lambda g: g.weibull(-1), "a < 0"),
    (lambda g: g.poisson(-1), "lam < 0"),
    (lambda g: g.poisson(1e19), "lam value too large"),
    (lambda g: g.binomial(-1, 0.5), "n < 0"),
    (lambda g: g.binomial(5, 1.5), "p > 1"),
    (lambda g: g.binomial(5, np.nan), "p is nan"),
    (lambda g: g.geometric(0), "p <= 0"),
    (lambda g: g.negative_binomial(0, 0.5), "n <= 0"),
    (lambda g: g.hypergeometric(2, 2, 5), "ngood \\+ nbad < nsample"),
    (lambda g: g.hypergeometric(-1, 2, 1), "ngood < 0"),
    (lambda g: g.integers(5, 5), "low >= high"),
    (lambda g: g.integers(0, 2**31, dtype=np.int32, endpoint=True), "high is out of bounds for int32"),
    # array bounds: checked in int64, or as Python integers where they may not fit
    (lambda g: g.integers(np.array([3, 5]), np.array([3, 6])), "low >= high"),
    (lambda g: g.integers(np.array([-1]), np.array([3]), dtype=np.uint8), "low is out of bounds for uint8"),
    (lambda g: g.integers(np.array([0]), np.array([300]), dtype=np.uint8), "high is out of bounds for uint8"),
    (lambda g: g.integers(np.array([0]), np.array([2**64 - 1], dtype=np.uint64)), "high is out of bounds for int64"),
    (lambda g: g.integers(np.array([-2**63]), np.array([0])), "within 32 bits"),
    (lambda g: g.integers(np.array([0.0]), np.array([2.0**70])), "high is out of bounds for int64"),
    (lambda g: g.choice(3, 5, replace=False), "larger sample than population"),
    (lambda g: g.choice(3, p=[0.5, 0.6, -0.1]), "non-negative"),
    (lambda g: g.choice(3, p=[0.5, 0.6, 0.1]), "do not sum to 1"),
    (lambda g: g.multinomial(5, [0.7, 0.7, 0.1]), "sum\\(pvals\\[:-1\\]\\) > 1.0"),
    (lambda g: g.dirichlet([1, 0]), "alpha <= 0"),
    (lambda g: g.multivariate_normal([0, 0], np.eye(3)), "same length"),
    (lambda g: g.normal([0, 0], [1, 1, 1]), "shape mismatch|broadcast"),
    # refused by the library itself: its own message
    (lambda g: g.uniform(2, 1), "tessary"),
    (lambda g: g.uniform([0, 2], [1, 1]), "tessary_unif_v"),
    (lambda g: g.geometric(2.0**-60), "tessary"),
])
def test_argument_errors(call, message):
    g = gen()
    before = g.bit_generator.state["image"]
    with pytest.raises(ValueError, match=message):
        call(g)
    assert g.bit_generator.state["image"] == before


def test_scalars_shapes_and_out():
    g = gen()
    assert isinstance(g.random(), float) and isinstance(g.normal(), float)
    assert isinstance(g.poisson(3.0), np.int64)
    assert g.normal(size=(2, 3)).shape == (2, 3)
    assert g.normal([0, 1, 2], 1).shape == (3,)
    assert g.gamma(np.ones((4, 1)), [1, 2]).shape == (4, 2)
    assert g.multinomial(10, [0.5, 0.5], size=(2, 3)).shape == (2, 3, 2)
    assert np.all(g.multinomial(10, [0.25] * 4, size=5).sum(axis=1) == 10)
    assert g.dirichlet([1, 2, 3], 4).shape == (4, 3)
    out = np.zeros(5)
    assert g.standard_normal(out=out) is out and np.all(out != 0)
    with pytest.raises(TypeError, match=r"Unsupported dtype dtype\('int32'\) for random"):
        g.random(3, dtype=np.int32)
    with pytest.raises(TypeError, match="Unsupported dtype"):
        g.standard_gamma([2.0, 3.0], dtype=np.float32)
    assert g.normal(size=0).shape == (0,)


def test_same_stream_same_values_whatever_the_shape():
    a = gen().normal(2.0, 3.0, size=(3, 4))
    b = gen().normal(2.0, 3.0, size=12)
    assert np.array_equal(a.reshape(-1), b)
    assert np.array_equal(gen().random(6), tessary.Generator(
        tessary.BitGenerator("pcg64", 11)).random(6))


def test_broadcast_of_a_column_is_materialised():
    # loc (2, 1) against scale (3,): values in C order of the broadcast
    # result, each the normal transform of the same standard normal stream.
    loc, scale = np.array([[0.0], [10.0]]), np.array([1.0, 2.0, 3.0])
    got = gen().normal(loc, scale)
    full_loc, full_scale = np.broadcast_arrays(loc, scale)
    bg = tessary.BitGenerator("pcg64", 11)
    want = np.empty(6)
    bg._core.fill_v("normal", want, full_loc.reshape(-1).copy(), full_scale.reshape(-1).copy())
    assert np.array_equal(got.reshape(-1), want)


def test_degenerate_parameters_give_limits():
    g = gen()
    assert g.normal(3.0, 0.0) == 3.0
    assert np.all(g.exponential(0.0, 4) == 0)
    assert np.all(g.binomial(0, 0.3, 5) == 0)
    assert np.all(g.poisson(0, 5) == 0)
    assert np.all(g.geometric(1.0, 5) == 1)


def test_numpy_parameterisations():
    # geometric counts trials; pareto is numpy's Lomax form.
    assert np.array_equal(gen().geometric(0.3, 50),
                          tessary_draw("geometric", np.int64, 50, 0.3) + 1)
    assert np.array_equal(gen().pareto(2.5, 50), tessary_draw("pareto", np.float64, 50, 1.0, 2.5) - 1)
    assert np.array_equal(gen().weibull(1.5, 50), tessary_draw("weibull", np.float64, 50, 1.5, 1.0))
    assert np.array_equal(gen().gamma(2.0, 3.0, 50), tessary_draw("gamma", np.float64, 50, 2.0, 3.0))


def tessary_draw(law, dtype, n, *params):
    bg = tessary.BitGenerator("pcg64", 11)
    out = np.empty(n, dtype=dtype)
    bg._core.fill(law, out, *params)
    return out


def test_integers_choice_permutation():
    g = gen()
    x = g.integers(-3, 3, size=2000)
    assert x.min() == -3 and x.max() == 2
    assert g.integers(5, size=100, dtype=np.uint8).dtype == np.uint8
    words = tessary.BitGenerator("pcg64", 11).random_raw(4)
    assert np.array_equal(gen().integers(0, 2**64, 4, dtype=np.uint64), words)
    top = gen().integers(2**63, 2**64 - 1, 1000, dtype=np.uint64, endpoint=True)
    assert top.min() >= 2**63
    assert np.all(g.integers([0, 10], [1, 20], size=(50, 2))[:, 1] >= 10)
    s = g.choice(10, 10, replace=False)
    assert sorted(s.tolist()) == list(range(10))
    assert g.choice(["a", "b"], p=[0, 1]) == "b"
    assert g.choice(np.arange(6).reshape(3, 2), 2).shape == (2, 2)
    assert sorted(g.permutation(np.arange(5) * 2).tolist()) == [0, 2, 4, 6, 8]
    arr = list(range(6))
    g.shuffle(arr)
    assert sorted(arr) == list(range(6))
    assert len(g.bytes(13)) == 13


def test_mvn_moments():
    cov = np.array([[2.0, 0.6], [0.6, 1.0]])
    x = gen().multivariate_normal([1.0, -1.0], cov, size=200000)
    assert np.allclose(x.mean(axis=0), [1, -1], atol=0.02)
    assert np.allclose(np.cov(x.T), cov, atol=0.03)


def test_single_precision():
    # float32 as numpy offers it: the library's single-precision samplers,
    # out= of that type, a Python float for one value.
    for method, law, args in (("random", "u01_f32", ()), ("standard_normal", "norm_f32", ()),
                              ("standard_exponential", "exp_f32", ()),
                              ("standard_gamma", "gamma_f32", (0.5,))):
        call = lambda *a, **k: getattr(gen(), method)(*args, *a, **k)
        def want(n):
            w = np.empty(n, dtype=np.float32)
            tessary.BitGenerator("pcg64", 11)._core.fill(law, w, *args, *((1.0,) if args else ()))
            return w
        x = call((2, 1500), dtype=np.float32)
        assert x.dtype == np.float32 and np.array_equal(x.reshape(-1), want(3000))
        out = np.empty(4, dtype=np.float32)
        assert call(out=out, dtype=np.float32) is out
        assert np.array_equal(out, want(4))
        assert isinstance(call(dtype=np.float32), float)
        with pytest.raises(TypeError, match="Expected float32, got float64"):
            call(out=np.empty(3), dtype=np.float32)
    # numpy's own float32 uniforms over tessary's 32-bit halves are the same
    # numbers: (u >> 8) * 2**-24.
    via_numpy = np.random.Generator(tessary.BitGenerator("pcg64", 11)).random(999, dtype=np.float32)
    assert np.array_equal(via_numpy, gen().random(999, dtype=np.float32))


def test_multinomial_with_an_array_of_sizes():
    p = [0.2, 0.3, 0.5]
    sizes = np.array([[3, 0, 40], [500, 3, 3]])
    x = gen().multinomial(sizes, p)
    assert x.shape == (2, 3, 3) and np.array_equal(x.sum(axis=-1), sizes)
    # Each draw is the one-size call at that point of the stream.
    g = gen()
    rows = [g.multinomial(int(s), p) for s in sizes.reshape(-1)]
    assert np.array_equal(x.reshape(-1, 3), np.array(rows))
    # Broadcast over size as numpy does; a column is broadcast out.
    col = gen().multinomial([[5], [70]], p, size=(2, 4))
    assert col.shape == (2, 4, 3) and np.array_equal(col.sum(-1), [[5] * 4, [70] * 4])
    g = gen()
    assert np.array_equal(col.reshape(-1, 3), np.array([g.multinomial(s, p) for s in [5] * 4 + [70] * 4]))
    assert gen().multinomial([], p).shape == (0, 3)
    assert np.array_equal(gen().multinomial(np.int64(7), p), gen().multinomial(7, p))
    with pytest.raises(ValueError, match="n < 0"):
        gen().multinomial([3, -1], p)
    with pytest.raises(ValueError, match="shape mismatch"):
        gen().multinomial([3, 4], p, size=3)
    with pytest.raises(ValueError, match="one-dimensional"):
        gen().multinomial(3, [[0.5, 0.5], [0.1, 0.9]])


def test_one_value_is_the_call_for_an_array_of_one():
    # Without size, the value is the library's call for one value: the same
    # numbers and the same generator as arrays of one, for every kind of law
    # (and a fixed parameter the library refuses, drawn per value).
    calls = [
        lambda g, s: g.standard_normal(s), lambda g, s: g.random(s), lambda g, s: g.normal(1.0, 2.0, s),
        lambda g, s: g.exponential(0.0, s), lambda g, s: g.gamma(0.5, 2.0, s), lambda g, s: g.poisson(3.0, s),
        lambda g, s: g.binomial(10, 0.3, s),
    ]
    a, b = gen(), gen()
    for _ in range(40):
        for call in calls:
            one = call(a, None)
            arr = call(b, 1)
            assert type(one) is type(arr[0]) and one == arr[0]
    assert a.bit_generator.state["image"] == b.bit_generator.state["image"]
