"""tessary's own samplers under numpy's names.

Every method is one call of the library's bulk sampler for the whole
request: scalar parameters call tessary_<law>, parameter arrays
tessary_<law>_v (see _draw). Values are those of the C library for the same
engine, seed and request.
"""

import operator

import numpy as np

from ._bitgen import BitGenerator

_F64 = np.dtype(np.float64)
_F32 = np.dtype(np.float32)
_I64 = np.dtype(np.int64)


def _shape(size):
    if size is None:
        return None
    try:
        return (operator.index(size),)
    except TypeError:
        return tuple(operator.index(s) for s in size)


def _int64_or_none(a):
    """Whole-number bounds as int64 with room for high - 1, or None where
    they may not fit (uint64 beyond int64, floats of 2^62 and more, the
    smallest int64)."""
    if a.size == 0:
        return a.astype(np.int64)
    if a.dtype.kind == "b":
        return a.astype(np.int64)
    if a.dtype.kind == "u":
        return a.astype(np.int64) if a.max() <= 2**63 - 1 else None
    if a.dtype.kind == "i":
        return a.astype(np.int64) if a.min() > -2**63 else None
    if a.dtype.kind == "f" and np.all(np.abs(a) < 2.0**62):
        return a.astype(np.int64)
    return None


def _recycled(a, shape, dtype=np.float64):
    """The parameter array as the library recycles it over values in C order:
    its own elements where its shape, leading ones dropped, ends the output
    shape (numpy's broadcasting then repeats it whole), else broadcast out."""
    dims = a.shape
    while dims and dims[0] == 1:
        dims = dims[1:]
    if len(dims) <= len(shape) and tuple(shape[len(shape) - len(dims):]) == dims:
        return np.ascontiguousarray(a, dtype=dtype).reshape(-1)
    return np.ascontiguousarray(np.broadcast_to(a, shape), dtype=dtype).reshape(-1)


def _check(arrs, checks):
    """numpy's argument errors: checks are (index, test, message)."""
    for i, test, msg in checks:
        a = arrs[i]
        if a.ndim == 0:
            # A scalar as a Python float: no floating-point state to set.
            if test(float(a)):
                raise ValueError(msg)
            continue
        with np.errstate(invalid="ignore"):
            if np.any(test(a)):
                raise ValueError(msg)


class Generator:
    """Generator(bit_generator=None, engine=None, **kwargs)

    bit_generator: a tessary.BitGenerator, or a seed (None: entropy) for a
    new one of the given engine (kwargs: spawn_key, full_mantissa, bitexact).
    """

    def __init__(self, bit_generator=None, engine=None, **kwargs):
        if isinstance(bit_generator, BitGenerator):
            if engine is not None or kwargs:
                raise TypeError("give a BitGenerator or a seed with engine, not both")
            self._bg = bit_generator
        else:
            self._bg = BitGenerator(engine, bit_generator, **kwargs)
        self._core = self._bg._core
        self._lock = self._bg.lock

    @property
    def bit_generator(self):
        return self._bg

    def spawn(self, n_children):
        """Generators on the bit generator's spawned children."""
        return [Generator(bg) for bg in self._bg.spawn(n_children)]

    def __reduce__(self):
        return (Generator, (self._bg,))

    def __repr__(self):
        return f"Generator({self._bg!r})"

    # ---- the common paths ---------------------------------------------------
    def _draw(self, law, params, size, dtype=_F64, checks=(), post=None):
        """One request of law with parameters params (scalars or arrays)."""
        arrs = [np.asarray(p, dtype=np.float64) for p in params]
        _check(arrs, checks)
        if size is None and post is None and all(a.ndim == 0 for a in arrs):
            # One value: the same call as for an array of one.
            try:
                with self._lock:
                    return np.dtype(dtype).type(self._core.one(law, *(float(a) for a in arrs)))
            except ValueError:
                pass  # refused as a fixed parameter: the path below decides
        shape = _shape(size)
        scalar = all(a.ndim == 0 for a in arrs)
        if shape is None:
            shape = np.broadcast_shapes(*(a.shape for a in arrs)) if arrs else ()
        elif not scalar and np.broadcast_shapes(shape, *(a.shape for a in arrs)) != shape:
            raise ValueError("shape mismatch: objects cannot be broadcast to a single shape")
        out = np.empty(shape, dtype=dtype)
        if out.size:
            with self._lock:
                if scalar:
                    try:
                        self._core.fill(law, out, *(float(a) for a in arrs))
                    except ValueError:
                        # Refused as a fixed parameter (a scale of 0, ...):
                        # the per-value form gives degenerate values and names
                        # a parameter really refused.
                        self._core.fill_v(law, out, *(a.reshape(1) for a in arrs))
                else:
                    self._core.fill_v(law, out, *(_recycled(a, shape) for a in arrs))
        if post is not None:
            out = post(out)
        return out[()] if size is None and scalar else out

    @staticmethod
    def _out(size, dtype, out, name, single=False):
        """The result array for dtype (float64, or float32 where the law has
        a single-precision sampler) with numpy's checks of out."""
        dt = np.dtype(dtype)
        if dt != _F64 and not (single and dt == _F32):
            raise TypeError(f"Unsupported dtype {dt!r} for {name}")
        if out is None:
            return np.empty(() if size is None else _shape(size), dtype=dt)
        if size is not None and tuple(out.shape) != _shape(size):
            raise ValueError("size must match out.shape when used together")
        if out.dtype != dt:
            raise TypeError(f"Supplied output array has the wrong type. Expected {dt}, got {out.dtype}")
        if not out.flags.c_contiguous or not out.flags.writeable:
            raise ValueError("Supplied output array is not contiguous, writable or aligned.")
        return out

    def _fill_out(self, law, size, dtype, out, name, *params, single=None):
        """law's fixed-parameter sampler into out (or a new array); single:
        (name, *params) of the law's single-precision sampler, for dtype
        float32."""
        if size is None and out is None and (dtype is np.float64 or np.dtype(dtype) == _F64):
            # One value: the same call as for an array of one.
            with self._lock:
                return np.float64(self._core.one(law, *params))
        x = self._out(size, dtype, out, name, single is not None)
        if x.size:
            with self._lock:
                if x.dtype == _F32:
                    self._core.fill(*single[:1], x, *single[1:])
                else:
                    self._core.fill(law, x, *params)
        if out is not None:
            return out
        if size is None:
            return float(x) if x.dtype == _F32 else x[()]
        return x

    # ---- continuous laws ----------------------------------------------------
    def random(self, size=None, dtype=np.float64, out=None):
        """Uniforms in [0, 1) (tessary_u01: 52-bit unless full_mantissa;
        float32: tessary_u01_f32, 24-bit)."""
        return self._fill_out("u01", size, dtype, out, "random", single=("u01_f32",))

    def standard_normal(self, size=None, dtype=np.float64, out=None):
        """tessary_norm (float32: tessary_norm_f32)."""
        return self._fill_out("norm", size, dtype, out, "standard_normal", single=("norm_f32",))

    def standard_exponential(self, size=None, dtype=np.float64, method=None, out=None):
        """tessary_exp with scale 1 (float32: tessary_exp_f32); method is
        accepted and not used."""
        return self._fill_out("exp", size, dtype, out, "standard_exponential", 1.0,
                              single=("exp_f32",))

    def standard_gamma(self, shape, size=None, dtype=np.float64, out=None):
        """tessary_gamma with scale 1 (float32: tessary_gamma_f32, for a
        scalar shape)."""
        if np.any(np.asarray(shape) < 0):
            raise ValueError("shape < 0")
        if np.ndim(shape) != 0:
            if np.dtype(dtype) != _F64:
                raise TypeError(f"Unsupported dtype {np.dtype(dtype)!r} for standard_gamma "
                                "with an array shape")
            if out is None:
                return self.gamma(shape, 1.0, size)
        return self._fill_out("gamma", size, dtype, out, "standard_gamma", float(shape), 1.0,
                              single=("gamma_f32", float(shape), 1.0))

    def standard_cauchy(self, size=None):
        return self._draw("cauchy", (0.0, 1.0), size)

    def uniform(self, low=0.0, high=1.0, size=None):
        """tessary_unif: refused where low >= high (numpy allows it)."""
        return self._draw("unif", (low, high), size)

    def normal(self, loc=0.0, scale=1.0, size=None):
        return self._draw("normal", (loc, scale), size, checks=[(1, lambda s: s < 0, "scale < 0")])

    def exponential(self, scale=1.0, size=None):
        return self._draw("exp", (scale,), size, checks=[(0, lambda s: s < 0, "scale < 0")])

    def gamma(self, shape, scale=1.0, size=None):
        return self._draw("gamma", (shape, scale), size,
                          checks=[(0, lambda s: s < 0, "shape < 0"),
                                  (1, lambda s: s < 0, "scale < 0")])

    def beta(self, a, b, size=None):
        return self._draw("beta", (a, b), size,
                          checks=[(0, lambda v: v <= 0, "a <= 0"), (1, lambda v: v <= 0, "b <= 0")])

    def chisquare(self, df, size=None):
        return self._draw("chi2", (df,), size, checks=[(0, lambda v: v <= 0, "df <= 0")])

    def f(self, dfnum, dfden, size=None):
        return self._draw("f", (dfnum, dfden), size,
                          checks=[(0, lambda v: v <= 0, "dfnum <= 0"),
                                  (1, lambda v: v <= 0, "dfden <= 0")])

    def standard_t(self, df, size=None):
        return self._draw("t", (df,), size, checks=[(0, lambda v: v <= 0, "df <= 0")])

    def lognormal(self, mean=0.0, sigma=1.0, size=None):
        return self._draw("lognormal", (mean, sigma), size,
                          checks=[(1, lambda s: s < 0, "sigma < 0")])

    def gumbel(self, loc=0.0, scale=1.0, size=None):
        return self._draw("gumbel", (loc, scale), size, checks=[(1, lambda s: s < 0, "scale < 0")])

    def laplace(self, loc=0.0, scale=1.0, size=None):
        return self._draw("laplace", (loc, scale), size,
                          checks=[(1, lambda s: s < 0, "scale < 0")])

    def logistic(self, loc=0.0, scale=1.0, size=None):
        return self._draw("logistic", (loc, scale), size,
                          checks=[(1, lambda s: s < 0, "scale < 0")])

    def pareto(self, a, size=None):
        """numpy's pareto (Lomax): tessary_pareto(xm=1, alpha=a) minus 1."""
        return self._draw("pareto", (1.0, a), size, checks=[(1, lambda v: v <= 0, "a <= 0")],
                          post=lambda x: np.subtract(x, 1.0, out=x))

    def weibull(self, a, size=None):
        """tessary_weibull(k=a, lambda=1)."""
        return self._draw("weibull", (a, 1.0), size, checks=[(0, lambda v: v < 0, "a < 0")])

    # ---- discrete laws ---------------------------------------------------------
    def poisson(self, lam=1.0, size=None):
        return self._draw("poisson", (lam,), size, _I64,
                          checks=[(0, lambda v: v < 0, "lam < 0"),
                                  (0, lambda v: v > 2.0**60, "lam value too large")])

    def binomial(self, n, p, size=None):
        if np.any(np.asarray(n) != np.floor(np.asarray(n, dtype=np.float64))):
            raise ValueError("n must be an integer")
        return self._draw("binomial", (n, p), size, _I64,
                          checks=[(0, lambda v: v < 0, "n < 0"), (1, lambda v: v < 0, "p < 0"),
                                  (1, lambda v: v > 1, "p > 1"), (1, np.isnan, "p is nan")])

    def geometric(self, p, size=None):
        """numpy counts trials: tessary_geometric (failures) plus 1."""
        return self._draw("geometric", (p,), size, _I64,
                          checks=[(0, lambda v: v <= 0, "p <= 0"), (0, lambda v: v > 1, "p > 1"),
                                  (0, np.isnan, "p is nan")],
                          post=lambda x: np.add(x, 1, out=x))

    def negative_binomial(self, n, p, size=None):
        """Failures before the n-th success (tessary_nbinom)."""
        return self._draw("nbinom", (n, p), size, _I64,
                          checks=[(0, lambda v: v <= 0, "n <= 0"), (1, lambda v: v < 0, "p < 0"),
                                  (1, lambda v: v > 1, "p > 1"), (1, np.isnan, "p is nan")])

    def hypergeometric(self, ngood, nbad, nsample, size=None):
        for v, name in ((ngood, "ngood"), (nbad, "nbad"), (nsample, "nsample")):
            a = np.asarray(v, dtype=np.float64)
            if np.any(a != np.floor(a)):
                raise ValueError(f"{name} must be an integer")
        good, bad, k = (np.asarray(v, dtype=np.float64) for v in (ngood, nbad, nsample))
        if np.any(good + bad < k):
            raise ValueError("ngood + nbad < nsample")
        return self._draw("hyper", (ngood, nbad, nsample), size, _I64,
                          checks=[(0, lambda v: v < 0, "ngood < 0"),
                                  (1, lambda v: v < 0, "nbad < 0"),
                                  (2, lambda v: v < 0, "nsample < 0")])

    # ---- integers, permutations, choices -----------------------------------------
    def integers(self, low, high=None, size=None, dtype=np.int64, endpoint=False):
        """Integers in [low, high) or [low, high] (endpoint). Scalar bounds:
        tessary_long_long for int64 (and the other integer dtypes, whose
        values are cast), tessary_int for int32, tessary_uint64 (bound
        high - low + 1, plus low) for uint64 ranges beyond int64; array
        bounds: tessary_int_v (bounds within 32 bits)."""
        if high is None:
            low, high = 0, low
        dt = np.dtype(dtype)
        if dt.kind not in "iub":
            raise TypeError(f"Unsupported dtype {dt.name!r} for integers")
        lo_a, hi_a = np.asarray(low), np.asarray(high)
        if lo_a.dtype.kind not in "iub" or hi_a.dtype.kind not in "iub":
            if np.any(lo_a != np.floor(lo_a)) or np.any(hi_a != np.floor(hi_a)):
                raise TypeError("Unsupported bounds: low and high must be integers")
        # The checks in int64 where both bounds fit it (arrays of any size
        # stay fast); as Python integers where they may not (scalars, and
        # bounds beyond int64).
        lo_o, hi_o = _int64_or_none(lo_a), _int64_or_none(hi_a)
        if lo_o is None or hi_o is None or (lo_a.ndim == 0 and hi_a.ndim == 0):
            lo_o, hi_o = lo_a.astype(object), hi_a.astype(object)
            limit = lambda v: v
        else:
            limit = lambda v: min(max(v, -2**63), 2**63 - 1)
        if not endpoint:
            hi_o = hi_o - 1
        info = np.iinfo(dt) if dt.kind != "b" else np.iinfo(np.uint8)
        top = 1 if dt.kind == "b" else info.max
        if np.any(lo_o < limit(info.min)):
            raise ValueError(f"low is out of bounds for {dt.name}")
        if np.any(hi_o > limit(top)):
            raise ValueError(f"high is out of bounds for {dt.name}")
        if np.any(lo_o > hi_o):
            raise ValueError("low > high" if endpoint else "low >= high")
        if lo_a.ndim == 0 and hi_a.ndim == 0:
            shape = () if size is None else _shape(size)
            lo, hi = int(lo_o), int(hi_o)
            if dt == np.int32:
                out = np.empty(shape, dtype=np.int32)
                if out.size:
                    with self._lock:
                        self._core.int32(out, lo, hi)
            elif hi > 2**63 - 1:
                # uint64 beyond int64: tessary_uint64 with the bound
                # hi - lo + 1 (0, the full range, for 2**64), shifted by lo.
                out = np.empty(shape, dtype=np.uint64)
                if out.size:
                    with self._lock:
                        self._core.words(out, (hi - lo + 1) % 2**64)
                    out += np.uint64(lo)
            else:
                out = np.empty(shape, dtype=np.int64)
                if out.size:
                    with self._lock:
                        self._core.int64(out, lo, hi)
            out = out.astype(dt, copy=False)
            return out[()] if size is None else out
        lo_o, hi_o = np.asarray(lo_o), np.asarray(hi_o)
        if np.any(lo_o < -2**31) or np.any(hi_o > 2**31 - 1):
            raise ValueError("array bounds must lie within 32 bits")
        lo_o, hi_o = lo_o.astype(np.int64), hi_o.astype(np.int64)
        shape = _shape(size) or np.broadcast_shapes(lo_a.shape, hi_a.shape)
        out = np.empty(shape, dtype=np.int32)
        if out.size:
            with self._lock:
                self._core.int32_v(out, _recycled(lo_o.astype(np.int32), shape, np.int32),
                                   _recycled(hi_o.astype(np.int32), shape, np.int32))
        return out.astype(dt, copy=False)

    def permutation(self, x, axis=0):
        """tessary_perm of len(x) (or of x when an int), applied along axis."""
        if isinstance(x, (int, np.integer)):
            idx = np.empty(int(x), dtype=np.int32)
            with self._lock:
                self._core.perm(idx)
            return idx.astype(np.int64)
        arr = np.asarray(x)
        if arr.ndim < 1:
            raise np.AxisError(axis, arr.ndim)
        idx = np.empty(arr.shape[axis], dtype=np.int32)
        with self._lock:
            self._core.perm(idx)
        return np.take(arr, idx, axis=axis)

    def shuffle(self, x, axis=0):
        """In place, as permutation(x) would order it."""
        arr = np.asarray(x)
        idx = np.empty(arr.shape[axis], dtype=np.int32)
        with self._lock:
            self._core.perm(idx)
        taken = np.take(arr, idx, axis=axis)
        if isinstance(x, np.ndarray):
            x[...] = taken
        else:
            x[:] = list(taken)

    def choice(self, a, size=None, replace=True, p=None, axis=0, shuffle=True):
        """Weights p: tessary_choice (any nonnegative weights that sum to 1
        within sqrt(eps)); none: tessary_long_long(0, n - 1) per value with
        replacement, tessary_sample_long (uniform order) without."""
        if isinstance(a, (int, np.integer)):
            pop, arr = int(a), None
            if pop <= 0 and (size is None or np.prod(_shape(size)) != 0):
                raise ValueError("a must be a positive integer unless no samples are taken")
        else:
            arr = np.asarray(a)
            if arr.ndim == 0:
                raise ValueError("a must be 1-dimensional or an integer")
            pop = arr.shape[axis]
            if pop == 0 and (size is None or np.prod(_shape(size)) != 0):
                raise ValueError("a cannot be empty unless no samples are taken")
        shape = () if size is None else _shape(size)
        n = int(np.prod(shape))
        if p is not None:
            w = np.ascontiguousarray(p, dtype=np.float64)
            if w.ndim != 1:
                raise ValueError("p must be 1-dimensional")
            if w.size != pop:
                raise ValueError("a and p must have same size")
            if np.any(np.isnan(w)) or np.any(w < 0):
                raise ValueError("probabilities are not non-negative")
            if abs(w.sum() - 1.0) > np.sqrt(np.finfo(np.float64).eps):
                raise ValueError("probabilities do not sum to 1")
            if not replace and n > np.count_nonzero(w):
                raise ValueError("Fewer non-zero entries in p than size")
            idx = np.empty(n, dtype=np.int32)
            if n:
                with self._lock:
                    self._core.choice(idx, w, bool(replace))
            idx = idx.astype(np.int64)
        else:
            if not replace and n > pop:
                raise ValueError(
                    "Cannot take a larger sample than population when replace is False")
            idx = np.empty(n, dtype=np.int64)
            if n:
                with self._lock:
                    if replace:
                        self._core.int64(idx, 0, pop - 1)
                    else:
                        self._core.sample_long(idx, pop)
        idx = idx.reshape(shape)
        if arr is None:
            return idx[()] if size is None else idx
        return np.take(arr, idx, axis=axis)

    # ---- multivariate laws ---------------------------------------------------------
    def multinomial(self, n, pvals, size=None):
        """tessary_multinomial with pvals as weights; as in numpy, where
        pvals do not sum to 1 the last is taken as 1 - sum(pvals[:-1]).
        An array n broadcasts as in numpy (one draw per element, its size
        that element): tessary_multinomial_v, with n as the library
        recycles it."""
        w = np.array(pvals, dtype=np.float64)
        if w.ndim > 1:
            raise ValueError("pvals must be one-dimensional")
        w = w.reshape(-1)
        if w.size < 1:
            raise ValueError("pvals must have at least one entry")
        if np.any(np.isnan(w)) or np.any(w < 0) or np.any(w > 1):
            raise ValueError("pvals < 0, pvals > 1 or pvals contains NaNs")
        head = float(np.sum(w[:-1]))
        if head > 1.0 + 1e-12:
            raise ValueError("sum(pvals[:-1]) > 1.0")
        if abs(float(np.sum(w)) - 1.0) > 1e-12:
            w[-1] = max(0.0, 1.0 - head)
        sizes = np.asarray(n).astype(np.int64)
        if np.any(sizes < 0):
            raise ValueError("n < 0")
        batch = _shape(size)
        if sizes.ndim == 0:
            batch, sizes = batch or (), int(sizes)
        elif batch is None:
            batch = sizes.shape
        elif np.broadcast_shapes(batch, sizes.shape) != batch:
            raise ValueError("shape mismatch: objects cannot be broadcast to a single shape")
        out = np.empty(batch + (w.size,), dtype=np.int64)
        if out.size:
            if not isinstance(sizes, int):
                sizes = _recycled(sizes, batch, np.int64)
            with self._lock:
                self._core.multinomial(out, sizes, w)
        return out

    def dirichlet(self, alpha, size=None):
        a = np.ascontiguousarray(alpha, dtype=np.float64).reshape(-1)
        if a.size < 1:
            raise ValueError("alpha must have at least one entry")
        if np.any(np.isnan(a)) or np.any(a <= 0):
            raise ValueError("alpha <= 0")
        shape = (() if size is None else _shape(size)) + (a.size,)
        out = np.empty(shape, dtype=np.float64)
        if out.size:
            with self._lock:
                self._core.dirichlet(out, a)
        return out

    def multivariate_normal(self, mean, cov, size=None, check_valid="warn", tol=1e-8,
                            method=None):
        """tessary_mvn: the covariance factorised by the library's pivoted
        Cholesky (check_valid, tol and method are accepted and not used)."""
        mu = np.ascontiguousarray(mean, dtype=np.float64)
        c = np.asarray(cov, dtype=np.float64)
        if mu.ndim != 1:
            raise ValueError("mean must be 1 dimensional")
        if c.ndim != 2 or c.shape[0] != c.shape[1]:
            raise ValueError("cov must be 2 dimensional and square")
        if mu.shape[0] != c.shape[0]:
            raise ValueError("mean and cov must have same length")
        shape = (() if size is None else _shape(size)) + (mu.size,)
        out = np.empty(shape, dtype=np.float64)
        if out.size:
            with self._lock:
                self._core.mvn(out, mu, c)
        return out

    def bytes(self, length):
        out = np.empty(operator.index(length), dtype=np.uint8)
        with self._lock:
            self._core.raw(out)
        return out.tobytes()


def default_rng(seed=None, engine=None):
    """Generator(seed, engine): a tessary Generator (seed may also be a
    BitGenerator or a Generator, returned as is)."""
    if isinstance(seed, Generator):
        return seed
    return Generator(seed, engine) if not isinstance(seed, BitGenerator) else Generator(seed)
