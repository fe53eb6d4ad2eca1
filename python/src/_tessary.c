/*
 * tessary._tessary: the Python binding of the C library, thin on purpose.
 *
 * One type, Core, owns a tessary_rng and the numpy bit-generator record
 * (struct bitgen) that points at it, exposed as the "BitGenerator" capsule.
 * Its methods fill numpy arrays through the library's bulk samplers; every
 * argument rule of numpy's naming lives in the Python layer
 * (tessary/_generator.py). Only the public header is used.
 */
#define PY_SSIZE_T_CLEAN
#include <Python.h>
#define NPY_NO_DEPRECATED_API NPY_1_7_API_VERSION
#include <numpy/arrayobject.h>
#include <numpy/random/bitgen.h>

#include <string.h>

#include "tessary.h"

/* ---- numpy's bit-generator record --------------------------------------
 * What numpy reads, per call: next_uint64 the generator's next whole word
 * (as tessary_uint64 with bound 0 draws it); next_uint32 its next 32 bits as
 * tessary_uint32 with bound 0 hands them out (the low half of a word, then
 * its high half; a whole-word draw after an odd number of them drops the
 * other half); next_double numpy's (w >> 11) * 2^-53 of the next word.
 *
 * The words are read in bulk: a refill copies the generator (the shadow)
 * and draws CACHE_WORDS words ahead into the cache. Before anything else
 * touches the generator, cache_sync() puts it where the calls so far would have
 * left it: back to the shadow, then the words and half word used drawn
 * again (nothing to redo when the whole cache was used). So the image and
 * every sampler see exactly the words numpy used.
 *
 * The calls are numpy's inner loops, one indirect call per value: the
 * whole-word ones test only for an empty cache and store only the position.
 * A half word is due when hi == pos - 1: next_uint32 handed out the low half
 * of word hi and nothing has been taken since (taking a word moves pos on,
 * a refill or sync sets hi to NO_HALF). */
#define CACHE_WORDS 1024
#define NO_HALF (-2)

#if defined(__GNUC__)
#define UNLIKELY(x) __builtin_expect(!!(x), 0)
#else
#define UNLIKELY(x) (x)
#endif

typedef struct {
    PyObject_HEAD
    tessary_rng *rng;
    tessary_rng *shadow;   /* the generator before the cache was filled */
    int len, pos;          /* words cached, next word */
    int hi;                /* the word whose high half is due, see above */
    int buffered;          /* 0: one library call per value */
    bitgen_t bitgen;
    PyObject *capsule;
    uint64_t cache[CACHE_WORDS];
} CoreObject;

static void cache_refill(CoreObject *c) {
    *c->shadow = *c->rng;
    tessary_uint64(c->cache, CACHE_WORDS, 0, c->rng);
    c->len = CACHE_WORDS;
    c->pos = 0;
    c->hi = NO_HALF;
}

static void cache_sync(CoreObject *c) {
    if (c->len == 0) return;
    int half = c->hi == c->pos - 1;
    if (c->pos < c->len || half) {
        uint64_t scratch[CACHE_WORDS];
        int whole = c->pos - half;
        *c->rng = *c->shadow;
        if (whole > 0) tessary_uint64(scratch, (size_t)whole, 0, c->rng);
        if (half) {
            uint32_t h;
            tessary_uint32(&h, 1, 0, c->rng);
        }
    }
    c->len = c->pos = 0;
    c->hi = NO_HALF;
}

/* The refills out of line and reached by tail calls, so that the path taken
   for all other values neither saves registers nor moves the stack. */
static inline double word_double(uint64_t w) { return (double)(w >> 11) * (1.0 / 9007199254740992.0); }

#if defined(__GNUC__)
#define NOINLINE __attribute__((noinline))
#else
#define NOINLINE
#endif

static NOINLINE uint64_t refill_word(CoreObject *c) {
    cache_refill(c);
    c->pos = 1;
    return c->cache[0];
}

static NOINLINE double refill_double(CoreObject *c) { return word_double(refill_word(c)); }

static uint64_t bg_next_uint64(void *st) {
    CoreObject *c = st;
    int pos = c->pos;
    if (UNLIKELY(pos == c->len)) return refill_word(c);
    c->pos = pos + 1;
    return c->cache[pos];
}

static double bg_next_double(void *st) {
    CoreObject *c = st;
    int pos = c->pos;
    if (UNLIKELY(pos == c->len)) return refill_double(c);
    c->pos = pos + 1;
    return word_double(c->cache[pos]);
}

static uint32_t bg_next_uint32(void *st) {
    CoreObject *c = st;
    if (c->hi == c->pos - 1) {
        c->hi = NO_HALF;
        return (uint32_t)(c->cache[c->pos - 1] >> 32);
    }
    if (UNLIKELY(c->pos == c->len)) {
        tessary_info info;
        if (tessary_get_info(&info, c->rng) && info.byte_offset != 0) {
            /* Within a word another sampler began: the library aligns it. */
            uint32_t v = 0;
            cache_sync(c);
            tessary_uint32(&v, 1, 0, c->rng);
            return v;
        }
        cache_refill(c);
    }
    c->hi = c->pos;
    return (uint32_t)c->cache[c->pos++];
}

/* Unbuffered: the library's own call per value. */
static uint64_t bg_plain_uint64(void *st) {
    uint64_t w = 0;
    tessary_uint64(&w, 1, 0, ((CoreObject *)st)->rng);
    return w;
}

static double bg_plain_double(void *st) {
    return (double)(bg_plain_uint64(st) >> 11) * (1.0 / 9007199254740992.0);
}

static uint32_t bg_plain_uint32(void *st) {
    uint32_t v = 0;
    tessary_uint32(&v, 1, 0, ((CoreObject *)st)->rng);
    return v;
}

static PyTypeObject CoreType;

static PyObject *fail(CoreObject *self, const char *fallback) {
    const char *msg = tessary_last_error(self->rng);
    PyErr_SetString(PyExc_ValueError, msg ? msg : fallback);
    return NULL;
}

static int core_setup(CoreObject *self) {
    self->shadow = tessary_duplicate(self->rng);
    if (!self->shadow) {
        PyErr_NoMemory();
        return -1;
    }
    self->len = self->pos = 0;
    self->hi = NO_HALF;
    self->bitgen.state = self;
    if (self->buffered) {
        self->bitgen.next_uint64 = bg_next_uint64;
        self->bitgen.next_uint32 = bg_next_uint32;
        self->bitgen.next_double = bg_next_double;
    } else {
        self->bitgen.next_uint64 = bg_plain_uint64;
        self->bitgen.next_uint32 = bg_plain_uint32;
        self->bitgen.next_double = bg_plain_double;
    }
    self->bitgen.next_raw = self->bitgen.next_uint64;
    self->capsule = PyCapsule_New(&self->bitgen, "BitGenerator", NULL);
    return self->capsule ? 0 : -1;
}

static int core_init(CoreObject *self, PyObject *args, PyObject *kwds) {
    static char *kwlist[] = {"engine", "buffered", NULL};
    const char *engine = NULL;
    int buffered = 1;
    if (!PyArg_ParseTupleAndKeywords(args, kwds, "|zp", kwlist, &engine, &buffered)) return -1;
    if (self->rng) return 0;
    self->buffered = buffered;
    self->rng = tessary_create(engine);
    if (!self->rng) {
        PyErr_NoMemory();
        return -1;
    }
    /* An unknown name gives an invalid generator with a message. */
    const char *msg = tessary_last_error(self->rng);
    if (msg) {
        PyErr_SetString(PyExc_ValueError, msg);
        tessary_free(self->rng);
        self->rng = NULL;
        return -1;
    }
    return core_setup(self);
}

static void core_dealloc(CoreObject *self) {
    Py_XDECREF(self->capsule);
    tessary_free(self->shadow);
    tessary_free(self->rng);
    Py_TYPE(self)->tp_free((PyObject *)self);
}

/* ---- Seeding, state, jumps ---------------------------------------------- */

static PyObject *core_seed(CoreObject *self, PyObject *args) {
    cache_sync(self);
    long long seed;
    PyObject *key;
    if (!PyArg_ParseTuple(args, "LO", &seed, &key)) return NULL;
    PyObject *seq = PySequence_Fast(key, "spawn key must be a sequence");
    if (!seq) return NULL;
    Py_ssize_t len = PySequence_Fast_GET_SIZE(seq);
    if (len > INT32_MAX) {
        Py_DECREF(seq);
        PyErr_SetString(PyExc_ValueError, "spawn key too long");
        return NULL;
    }
    uint32_t *words = PyMem_Malloc(sizeof(uint32_t) * (size_t)(len ? len : 1));
    if (!words) {
        Py_DECREF(seq);
        return PyErr_NoMemory();
    }
    for (Py_ssize_t i = 0; i < len; i++) {
        unsigned long long v = PyLong_AsUnsignedLongLong(PySequence_Fast_GET_ITEM(seq, i));
        if (PyErr_Occurred() || v > 0xffffffffULL) {
            PyErr_Clear();
            PyErr_SetString(PyExc_ValueError, "spawn key words must be in 0..2**32-1");
            PyMem_Free(words);
            Py_DECREF(seq);
            return NULL;
        }
        words[i] = (uint32_t)v;
    }
    Py_DECREF(seq);
    bool ok = tessary_seed((int32_t)seed, len ? words : NULL, (int)len, self->rng);
    PyMem_Free(words);
    if (!ok) return fail(self, "tessary seed failed");
    Py_RETURN_NONE;
}

static PyObject *core_randomize(CoreObject *self, PyObject *unused) {
    cache_sync(self);
    (void)unused;
    if (!tessary_randomize(self->rng)) return fail(self, "tessary randomize failed");
    Py_RETURN_NONE;
}

static PyObject *core_serialize(CoreObject *self, PyObject *unused) {
    cache_sync(self);
    (void)unused;
    int len = 0;
    if (!tessary_serialize(NULL, &len, self->rng)) return fail(self, "tessary serialize failed");
    PyObject *out = PyBytes_FromStringAndSize(NULL, len);
    if (!out) return NULL;
    if (!tessary_serialize((unsigned char *)PyBytes_AS_STRING(out), &len, self->rng)) {
        Py_DECREF(out);
        return fail(self, "tessary serialize failed");
    }
    return out;
}

static PyObject *core_deserialize(CoreObject *self, PyObject *arg) {
    cache_sync(self);
    Py_buffer view;
    if (PyObject_GetBuffer(arg, &view, PyBUF_SIMPLE) < 0) return NULL;
    bool ok = view.len <= INT32_MAX &&
              tessary_deserialize((const unsigned char *)view.buf, (int)view.len, self->rng);
    PyBuffer_Release(&view);
    if (!ok) return fail(self, "tessary deserialize failed");
    Py_RETURN_NONE;
}

static PyObject *core_jump(CoreObject *self, PyObject *args) {
    cache_sync(self);
    int p;
    if (!PyArg_ParseTuple(args, "i", &p)) return NULL;
    if (!tessary_jump(p, self->rng)) return fail(self, "tessary jump failed");
    Py_RETURN_NONE;
}

/* A 128-bit count from a Python int in 0..2^128-1. */
static int count128(PyObject *arg, uint64_t out[2]) {
    PyObject *mask = PyLong_FromUnsignedLongLong(~0ULL), *sh = PyLong_FromLong(64);
    PyObject *zero = PyLong_FromLong(0), *lo = NULL, *hi = NULL;
    int rc = -1;
    if (!mask || !sh || !zero) goto done;
    if (!PyLong_Check(arg)) {
        PyErr_SetString(PyExc_TypeError, "the count must be an int");
        goto done;
    }
    if (PyObject_RichCompareBool(arg, zero, Py_LT) == 1) {
        PyErr_SetString(PyExc_ValueError, "the count must be in 0..2**128-1");
        goto done;
    }
    lo = PyNumber_And(arg, mask);
    hi = lo ? PyNumber_Rshift(arg, sh) : NULL;
    if (!hi) goto done;
    out[0] = PyLong_AsUnsignedLongLong(lo);
    out[1] = PyLong_AsUnsignedLongLong(hi);
    if (PyErr_Occurred()) {
        PyErr_Clear();
        PyErr_SetString(PyExc_ValueError, "the count must be in 0..2**128-1");
        goto done;
    }
    rc = 0;
done:
    Py_XDECREF(mask);
    Py_XDECREF(sh);
    Py_XDECREF(zero);
    Py_XDECREF(lo);
    Py_XDECREF(hi);
    return rc;
}

static PyObject *core_advance(CoreObject *self, PyObject *arg) {
    cache_sync(self);
    uint64_t d[2];
    if (count128(arg, d) < 0) return NULL;
    if (!tessary_advance(d, self->rng)) return fail(self, "tessary advance failed");
    Py_RETURN_NONE;
}

static PyObject *core_advance_words(CoreObject *self, PyObject *arg) {
    cache_sync(self);
    uint64_t d[2];
    if (count128(arg, d) < 0) return NULL;
    if (!tessary_advance_words(d, self->rng)) return fail(self, "tessary advance_words failed");
    Py_RETURN_NONE;
}

static PyObject *core_set_flags(CoreObject *self, PyObject *args) {
    cache_sync(self);
    int fm, be;
    if (!PyArg_ParseTuple(args, "pp", &fm, &be)) return NULL;
    if (!tessary_full_mantissa(self->rng, fm) || !tessary_bitexact(self->rng, be))
        return fail(self, "tessary mode switch failed");
    Py_RETURN_NONE;
}

static PyObject *core_flags(CoreObject *self, PyObject *unused) {
    (void)unused;
    tessary_info info;
    if (!tessary_get_info(&info, self->rng)) return fail(self, "tessary get_info failed");
    return Py_BuildValue("(OO)", info.full_mantissa ? Py_True : Py_False, info.bitexact ? Py_True : Py_False);
}

/* The library's thread count for bulk fills: the numbers never depend on
   it, so the read-ahead stays as it is. */
static PyObject *core_set_threads(CoreObject *self, PyObject *arg) {
    long v = PyLong_AsLong(arg);
    if (v == -1 && PyErr_Occurred()) {
        if (!PyErr_ExceptionMatches(PyExc_OverflowError)) return NULL;
        PyErr_Clear();
        v = -1;
    }
    /* Out of range: refused below with the library's message. */
    int n = v < 0 || v > INT32_MAX ? -1 : (int)v;
    if (!tessary_threads(self->rng, n)) return fail(self, "tessary threads failed");
    Py_RETURN_NONE;
}

static PyObject *core_threads(CoreObject *self, void *closure) {
    (void)closure;
    tessary_info info;
    if (!tessary_get_info(&info, self->rng)) return fail(self, "tessary get_info failed");
    return PyLong_FromLong(info.threads);
}

static PyObject *core_engine_id(CoreObject *self, void *closure) {
    (void)closure;
    tessary_info info;
    if (!tessary_get_info(&info, self->rng)) return fail(self, "tessary get_info failed");
    return PyLong_FromLong(info.engine_code);
}

static PyObject *core_capsule(CoreObject *self, void *closure) {
    (void)closure;
    Py_INCREF(self->capsule);
    return self->capsule;
}

static PyObject *core_copy(CoreObject *self, PyObject *unused) {
    (void)unused;
    CoreObject *c = (CoreObject *)CoreType.tp_alloc(&CoreType, 0);
    if (!c) return NULL;
    cache_sync(self);
    c->buffered = self->buffered;
    c->rng = tessary_duplicate(self->rng);
    if (!c->rng) {
        Py_DECREF(c);
        return PyErr_NoMemory();
    }
    if (core_setup(c) < 0) {
        Py_DECREF(c);
        return NULL;
    }
    return (PyObject *)c;
}

/* ---- Arrays ------------------------------------------------------------- */

/* A C-contiguous, writeable array of the given type (the output). */
static int out_array(PyObject *o, int type, char **data, size_t *n) {
    if (!PyArray_Check(o)) {
        PyErr_SetString(PyExc_TypeError, "out must be a numpy array");
        return -1;
    }
    PyArrayObject *a = (PyArrayObject *)o;
    if (PyArray_TYPE(a) != type || !PyArray_IS_C_CONTIGUOUS(a) || !PyArray_ISWRITEABLE(a)) {
        PyErr_SetString(PyExc_ValueError,
                        "out must be a writeable C-contiguous array of the sampler's dtype");
        return -1;
    }
    *data = PyArray_DATA(a);
    *n = (size_t)PyArray_SIZE(a);
    return 0;
}

/* An input array as a C-contiguous array of the given type (new reference). */
static PyArrayObject *in_array(PyObject *o, int type) {
    return (PyArrayObject *)PyArray_FROMANY(o, type, 0, 0, NPY_ARRAY_IN_ARRAY);
}

/* ---- Samplers with fixed parameters ------------------------------------
 * One signature for all: out, n, parameters as doubles, generator. */
typedef bool (*fixed_fn)(void *x, size_t n, const double *p, tessary_rng *rng);

#define FIX0(name, ctype, call) \
    static bool fx_##name(void *x, size_t n, const double *p, tessary_rng *r) { \
        (void)p; return call((ctype *)x, n, r); }
#define FIX1(name, ctype, call) \
    static bool fx_##name(void *x, size_t n, const double *p, tessary_rng *r) { \
        return call((ctype *)x, n, p[0], r); }
#define FIX2(name, ctype, call) \
    static bool fx_##name(void *x, size_t n, const double *p, tessary_rng *r) { \
        return call((ctype *)x, n, p[0], p[1], r); }
#define FIX3(name, ctype, call) \
    static bool fx_##name(void *x, size_t n, const double *p, tessary_rng *r) { \
        return call((ctype *)x, n, p[0], p[1], p[2], r); }

FIX0(u01, double, tessary_u01)
FIX0(norm, double, tessary_norm)
FIX0(u01_f32, float, tessary_u01_f32)
FIX0(norm_f32, float, tessary_norm_f32)
FIX0(exp_f32, float, tessary_exp_f32)
FIX2(gamma_f32, float, tessary_gamma_f32)
FIX2(unif, double, tessary_unif)
FIX2(normal, double, tessary_normal)
FIX1(exp, double, tessary_exp)
FIX2(lognormal, double, tessary_lognormal)
FIX2(gumbel, double, tessary_gumbel)
FIX2(pareto, double, tessary_pareto)
FIX2(weibull, double, tessary_weibull)
FIX3(skew_normal, double, tessary_skew_normal)
FIX2(gamma, double, tessary_gamma)
FIX1(chi2, double, tessary_chi2)
FIX2(beta, double, tessary_beta)
FIX1(t, double, tessary_t)
FIX2(f, double, tessary_f)
FIX2(cauchy, double, tessary_cauchy)
FIX2(logistic, double, tessary_logistic)
FIX2(laplace, double, tessary_laplace)
FIX1(poisson, int64_t, tessary_poisson)
FIX1(geometric, int64_t, tessary_geometric)
FIX2(nbinom, int64_t, tessary_nbinom)
FIX2(nbinom_mu, int64_t, tessary_nbinom_mu)

/* Counts given as doubles must be whole and within int64 (checked by the
   caller); these pass them on as the integer arguments the library takes. */
static bool fx_binomial(void *x, size_t n, const double *p, tessary_rng *r) {
    return tessary_binomial((int64_t *)x, n, (int64_t)p[0], p[1], r);
}
static bool fx_hyper(void *x, size_t n, const double *p, tessary_rng *r) {
    return tessary_hyper((int64_t *)x, n, (int64_t)p[0], (int64_t)p[1], (int64_t)p[2], r);
}

/* ---- Samplers with parameters per value -------------------------------- */
typedef bool (*each_fn)(void *x, size_t n, const double *const *a, const size_t *len,
                        tessary_rng *rng);

#define EACH1(name, ctype, call) \
    static bool ev_##name(void *x, size_t n, const double *const *a, const size_t *l, \
                          tessary_rng *r) { return call((ctype *)x, n, a[0], l[0], NULL, r); }
#define EACH2(name, ctype, call) \
    static bool ev_##name(void *x, size_t n, const double *const *a, const size_t *l, \
                          tessary_rng *r) { \
        return call((ctype *)x, n, a[0], l[0], a[1], l[1], NULL, r); }
#define EACH3(name, ctype, call) \
    static bool ev_##name(void *x, size_t n, const double *const *a, const size_t *l, \
                          tessary_rng *r) { \
        return call((ctype *)x, n, a[0], l[0], a[1], l[1], a[2], l[2], NULL, r); }

EACH2(unif, double, tessary_unif_v)
EACH2(normal, double, tessary_normal_v)
EACH1(exp, double, tessary_exp_v)
EACH2(lognormal, double, tessary_lognormal_v)
EACH2(gumbel, double, tessary_gumbel_v)
EACH2(pareto, double, tessary_pareto_v)
EACH2(weibull, double, tessary_weibull_v)
EACH3(skew_normal, double, tessary_skew_normal_v)
EACH2(gamma, double, tessary_gamma_v)
EACH1(chi2, double, tessary_chi2_v)
EACH2(beta, double, tessary_beta_v)
EACH1(t, double, tessary_t_v)
EACH2(f, double, tessary_f_v)
EACH2(cauchy, double, tessary_cauchy_v)
EACH2(logistic, double, tessary_logistic_v)
EACH2(laplace, double, tessary_laplace_v)
EACH1(poisson, int64_t, tessary_poisson_v)
EACH1(geometric, int64_t, tessary_geometric_v)
EACH2(binomial, int64_t, tessary_binomial_v)
EACH2(nbinom, int64_t, tessary_nbinom_v)
EACH2(nbinom_mu, int64_t, tessary_nbinom_mu_v)
EACH3(hyper, int64_t, tessary_hyper_v)

typedef struct {
    const char *name;
    int nparams;
    int type; /* NPY_FLOAT64, NPY_FLOAT32 or NPY_INT64 */
    fixed_fn fixed;
    each_fn each;
} law;

#define LAW(name, k, type, each) {#name, k, type, fx_##name, each}
static const law laws[] = {
    LAW(u01, 0, NPY_FLOAT64, NULL),
    LAW(norm, 0, NPY_FLOAT64, NULL),
    LAW(u01_f32, 0, NPY_FLOAT32, NULL),
    LAW(norm_f32, 0, NPY_FLOAT32, NULL),
    LAW(exp_f32, 0, NPY_FLOAT32, NULL),
    LAW(gamma_f32, 2, NPY_FLOAT32, NULL),
    LAW(unif, 2, NPY_FLOAT64, ev_unif),
    LAW(normal, 2, NPY_FLOAT64, ev_normal),
    LAW(exp, 1, NPY_FLOAT64, ev_exp),
    LAW(lognormal, 2, NPY_FLOAT64, ev_lognormal),
    LAW(gumbel, 2, NPY_FLOAT64, ev_gumbel),
    LAW(pareto, 2, NPY_FLOAT64, ev_pareto),
    LAW(weibull, 2, NPY_FLOAT64, ev_weibull),
    LAW(skew_normal, 3, NPY_FLOAT64, ev_skew_normal),
    LAW(gamma, 2, NPY_FLOAT64, ev_gamma),
    LAW(chi2, 1, NPY_FLOAT64, ev_chi2),
    LAW(beta, 2, NPY_FLOAT64, ev_beta),
    LAW(t, 1, NPY_FLOAT64, ev_t),
    LAW(f, 2, NPY_FLOAT64, ev_f),
    LAW(cauchy, 2, NPY_FLOAT64, ev_cauchy),
    LAW(logistic, 2, NPY_FLOAT64, ev_logistic),
    LAW(laplace, 2, NPY_FLOAT64, ev_laplace),
    LAW(poisson, 1, NPY_INT64, ev_poisson),
    LAW(geometric, 1, NPY_INT64, ev_geometric),
    LAW(binomial, 2, NPY_INT64, ev_binomial),
    LAW(nbinom, 2, NPY_INT64, ev_nbinom),
    LAW(nbinom_mu, 2, NPY_INT64, ev_nbinom_mu),
    LAW(hyper, 3, NPY_INT64, ev_hyper),
};

static const law *find_law(const char *name) {
    for (size_t i = 0; i < sizeof laws / sizeof laws[0]; i++)
        if (strcmp(laws[i].name, name) == 0) return &laws[i];
    PyErr_Format(PyExc_ValueError, "unknown law %s", name);
    return NULL;
}

/* fill(law, out, p0, p1, ...): the law's fixed-parameter sampler. */
/* The law named by args[0] and its fixed parameters, read from args[first]
   on into p; NULL, with an exception set, for a wrong name, count or number. */
static const law *law_and_params(PyObject *args, Py_ssize_t first, const char *usage, double p[3]) {
    Py_ssize_t na = PyTuple_GET_SIZE(args);
    if (na < first) {
        PyErr_SetString(PyExc_TypeError, usage);
        return NULL;
    }
    const char *name = PyUnicode_AsUTF8(PyTuple_GET_ITEM(args, 0));
    if (!name) return NULL;
    const law *L = find_law(name);
    if (!L) return NULL;
    if (na != first + L->nparams) {
        PyErr_Format(PyExc_TypeError, "%s takes %d parameters", name, L->nparams);
        return NULL;
    }
    for (int i = 0; i < L->nparams; i++) {
        p[i] = PyFloat_AsDouble(PyTuple_GET_ITEM(args, first + i));
        if (PyErr_Occurred()) return NULL;
    }
    return L;
}

static PyObject *core_fill(CoreObject *self, PyObject *args) {
    cache_sync(self);
    double p[3] = {0, 0, 0};
    const law *L = law_and_params(args, 2, "fill(law, out, *params)", p);
    if (!L) return NULL;
    char *x;
    size_t n;
    if (out_array(PyTuple_GET_ITEM(args, 1), L->type, &x, &n) < 0) return NULL;
    bool ok;
    Py_BEGIN_ALLOW_THREADS
    ok = L->fixed(x, n, p, self->rng);
    Py_END_ALLOW_THREADS
    if (!ok) return fail(self, "sampler failed");
    Py_RETURN_NONE;
}

/* one(law, *params): one value of the law's fixed-parameter sampler, the
   call fill makes for an array of one value, as a Python float (an int for
   the counts): the scalar calls of the Generator without an array. */
static PyObject *core_one(CoreObject *self, PyObject *args) {
    cache_sync(self);
    double p[3] = {0, 0, 0};
    const law *L = law_and_params(args, 1, "one(law, *params)", p);
    if (!L) return NULL;
    union {
        double d;
        float f;
        int64_t i;
    } v;
    if (!L->fixed((char *)&v, 1, p, self->rng)) return fail(self, "sampler failed");
    if (L->type == NPY_INT64) return PyLong_FromLongLong((long long)v.i);
    return PyFloat_FromDouble(L->type == NPY_FLOAT32 ? (double)v.f : v.d);
}

/* fill_v(law, out, a0, a1, ...): parameters per value, each a 1-d float64
   array recycled over the values (tessary_<law>_v, no status array). */
static PyObject *core_fill_v(CoreObject *self, PyObject *args) {
    cache_sync(self);
    Py_ssize_t na = PyTuple_GET_SIZE(args);
    if (na < 2) {
        PyErr_SetString(PyExc_TypeError, "fill_v(law, out, *params)");
        return NULL;
    }
    const char *name = PyUnicode_AsUTF8(PyTuple_GET_ITEM(args, 0));
    if (!name) return NULL;
    const law *L = find_law(name);
    if (!L) return NULL;
    if (!L->each || na != 2 + L->nparams) {
        PyErr_Format(PyExc_TypeError, "%s takes %d parameter arrays", name, L->nparams);
        return NULL;
    }
    char *x;
    size_t n;
    if (out_array(PyTuple_GET_ITEM(args, 1), L->type, &x, &n) < 0) return NULL;
    PyArrayObject *arr[3] = {NULL, NULL, NULL};
    const double *a[3] = {NULL, NULL, NULL};
    size_t len[3] = {0, 0, 0};
    PyObject *result = NULL;
    for (int i = 0; i < L->nparams; i++) {
        arr[i] = in_array(PyTuple_GET_ITEM(args, 2 + i), NPY_FLOAT64);
        if (!arr[i]) goto done;
        a[i] = PyArray_DATA(arr[i]);
        len[i] = (size_t)PyArray_SIZE(arr[i]);
    }
    bool ok;
    Py_BEGIN_ALLOW_THREADS
    ok = L->each(x, n, a, len, self->rng);
    Py_END_ALLOW_THREADS
    if (!ok) {
        fail(self, "sampler failed");
        goto done;
    }
    result = Py_None;
    Py_INCREF(result);
done:
    for (int i = 0; i < 3; i++) Py_XDECREF(arr[i]);
    return result;
}

/* ---- Integers, permutations, samples, vectors --------------------------- */

static PyObject *core_raw(CoreObject *self, PyObject *args) {
    cache_sync(self);
    PyObject *o;
    if (!PyArg_ParseTuple(args, "O", &o)) return NULL;
    char *x;
    size_t n;
    if (out_array(o, NPY_UINT8, &x, &n) < 0) return NULL;
    if (!tessary_raw((unsigned char *)x, n, self->rng)) return fail(self, "tessary raw failed");
    Py_RETURN_NONE;
}

static PyObject *core_words(CoreObject *self, PyObject *args) {
    cache_sync(self);
    PyObject *o;
    unsigned long long bound = 0;
    if (!PyArg_ParseTuple(args, "O|K", &o, &bound)) return NULL;
    char *x;
    size_t n;
    if (out_array(o, NPY_UINT64, &x, &n) < 0) return NULL;
    bool ok;
    Py_BEGIN_ALLOW_THREADS
    ok = tessary_uint64((uint64_t *)x, n, bound, self->rng);
    Py_END_ALLOW_THREADS
    if (!ok) return fail(self, "tessary uint64 failed");
    Py_RETURN_NONE;
}

/* int32(out, m, n) and int64(out, m, n): values in the closed range m..n. */
static PyObject *core_int32(CoreObject *self, PyObject *args) {
    cache_sync(self);
    PyObject *o;
    int m, k;
    if (!PyArg_ParseTuple(args, "Oii", &o, &m, &k)) return NULL;
    char *x;
    size_t n;
    if (out_array(o, NPY_INT32, &x, &n) < 0) return NULL;
    bool ok;
    Py_BEGIN_ALLOW_THREADS
    ok = tessary_int((int32_t *)x, n, m, k, self->rng);
    Py_END_ALLOW_THREADS
    if (!ok) return fail(self, "tessary int failed");
    Py_RETURN_NONE;
}

static PyObject *core_int64(CoreObject *self, PyObject *args) {
    cache_sync(self);
    PyObject *o;
    long long m, k;
    if (!PyArg_ParseTuple(args, "OLL", &o, &m, &k)) return NULL;
    char *x;
    size_t n;
    if (out_array(o, NPY_INT64, &x, &n) < 0) return NULL;
    bool ok;
    Py_BEGIN_ALLOW_THREADS
    ok = tessary_long_long((long long *)x, n, m, k, self->rng);
    Py_END_ALLOW_THREADS
    if (!ok) return fail(self, "tessary long_long failed");
    Py_RETURN_NONE;
}

/* int32_v(out, m, n): int32 bound arrays recycled over the values. */
static PyObject *core_int32_v(CoreObject *self, PyObject *args) {
    cache_sync(self);
    PyObject *o, *mo, *no;
    if (!PyArg_ParseTuple(args, "OOO", &o, &mo, &no)) return NULL;
    char *x;
    size_t n;
    if (out_array(o, NPY_INT32, &x, &n) < 0) return NULL;
    PyArrayObject *m = in_array(mo, NPY_INT32), *k = m ? in_array(no, NPY_INT32) : NULL;
    PyObject *result = NULL;
    if (!k) goto done;
    bool ok;
    Py_BEGIN_ALLOW_THREADS
    ok = tessary_int_v((int32_t *)x, n, PyArray_DATA(m), (size_t)PyArray_SIZE(m),
                       PyArray_DATA(k), (size_t)PyArray_SIZE(k), NULL, self->rng);
    Py_END_ALLOW_THREADS
    if (!ok) {
        fail(self, "tessary int_v failed");
        goto done;
    }
    result = Py_None;
    Py_INCREF(result);
done:
    Py_XDECREF(m);
    Py_XDECREF(k);
    return result;
}

static PyObject *core_perm(CoreObject *self, PyObject *args) {
    cache_sync(self);
    PyObject *o;
    if (!PyArg_ParseTuple(args, "O", &o)) return NULL;
    char *x;
    size_t n;
    if (out_array(o, NPY_INT32, &x, &n) < 0) return NULL;
    if (n > INT32_MAX) {
        PyErr_SetString(PyExc_ValueError, "permutation too long");
        return NULL;
    }
    if (!tessary_perm((int32_t *)x, (int32_t)n, self->rng)) return fail(self, "tessary perm failed");
    Py_RETURN_NONE;
}

/* sample_long(out, n): len(out) distinct values of 0..n-1, uniform order. */
static PyObject *core_sample_long(CoreObject *self, PyObject *args) {
    cache_sync(self);
    PyObject *o;
    long long pop;
    if (!PyArg_ParseTuple(args, "OL", &o, &pop)) return NULL;
    char *x;
    size_t n;
    if (out_array(o, NPY_INT64, &x, &n) < 0) return NULL;
    bool ok;
    Py_BEGIN_ALLOW_THREADS
    ok = tessary_sample_long((long long *)x, pop, (long long)n, self->rng);
    Py_END_ALLOW_THREADS
    if (!ok) return fail(self, "tessary sample_long failed");
    Py_RETURN_NONE;
}

/* choice(out, w, replace): indices by weight. */
static PyObject *core_choice(CoreObject *self, PyObject *args) {
    cache_sync(self);
    PyObject *o, *wo;
    int replace;
    if (!PyArg_ParseTuple(args, "OOp", &o, &wo, &replace)) return NULL;
    char *x;
    size_t n;
    if (out_array(o, NPY_INT32, &x, &n) < 0) return NULL;
    PyArrayObject *w = in_array(wo, NPY_FLOAT64);
    if (!w) return NULL;
    npy_intp k = PyArray_SIZE(w);
    bool ok = k <= INT32_MAX;
    if (ok) {
        Py_BEGIN_ALLOW_THREADS
        ok = tessary_choice((int32_t *)x, n, PyArray_DATA(w), (int32_t)k, replace, self->rng);
        Py_END_ALLOW_THREADS
    }
    Py_DECREF(w);
    if (!ok) return fail(self, "invalid arguments to tessary_choice");
    Py_RETURN_NONE;
}

/* multinomial(out, size, p) and dirichlet(out, alpha): out holds whole draws
   of len(p) or len(alpha) components. A size that is an array (int64) is
   one size per draw, recycled (tessary_multinomial_v). */
static PyObject *core_vector(CoreObject *self, PyObject *args, int dirichlet) {
    cache_sync(self);
    PyObject *o, *po, *so = NULL;
    long long size = 0;
    if (dirichlet ? !PyArg_ParseTuple(args, "OO", &o, &po)
                  : !PyArg_ParseTuple(args, "OOO", &o, &so, &po))
        return NULL;
    PyArrayObject *sizes = NULL;
    if (so && PyArray_Check(so)) {
        sizes = in_array(so, NPY_INT64);
        if (!sizes) return NULL;
    } else if (so) {
        size = PyLong_AsLongLong(so);
        if (size == -1 && PyErr_Occurred()) return NULL;
    }
    char *x;
    size_t n;
    PyArrayObject *p = NULL;
    if (out_array(o, dirichlet ? NPY_FLOAT64 : NPY_INT64, &x, &n) < 0 ||
        !(p = in_array(po, NPY_FLOAT64))) {
        Py_XDECREF(sizes);
        return NULL;
    }
    npy_intp k = PyArray_SIZE(p);
    if (k < 1 || k > INT32_MAX || n % (size_t)k != 0) {
        Py_DECREF(p);
        Py_XDECREF(sizes);
        PyErr_SetString(PyExc_ValueError, "out must hold whole draws");
        return NULL;
    }
    bool ok;
    Py_BEGIN_ALLOW_THREADS
    if (dirichlet)
        ok = tessary_dirichlet((double *)x, n / (size_t)k, PyArray_DATA(p), (int32_t)k, self->rng);
    else if (sizes)
        ok = tessary_multinomial_v((int64_t *)x, n / (size_t)k, PyArray_DATA(sizes),
                                   (size_t)PyArray_SIZE(sizes), PyArray_DATA(p), (int32_t)k,
                                   self->rng);
    else
        ok = tessary_multinomial((int64_t *)x, n / (size_t)k, size, PyArray_DATA(p), (int32_t)k,
                                 self->rng);
    Py_END_ALLOW_THREADS
    Py_DECREF(p);
    Py_XDECREF(sizes);
    if (!ok) return fail(self, "sampler failed");
    Py_RETURN_NONE;
}
static PyObject *core_multinomial(CoreObject *self, PyObject *args) { return core_vector(self, args, 0); }
static PyObject *core_dirichlet(CoreObject *self, PyObject *args) { return core_vector(self, args, 1); }

/* mvn(out, mean, cov): out is a C-order n x d array, row i draw i; cov a
   d x d array. */
static PyObject *core_mvn(CoreObject *self, PyObject *args) {
    cache_sync(self);
    PyObject *o, *mo, *co;
    if (!PyArg_ParseTuple(args, "OOO", &o, &mo, &co)) return NULL;
    char *x;
    size_t n;
    if (out_array(o, NPY_FLOAT64, &x, &n) < 0) return NULL;
    PyArrayObject *mu = in_array(mo, NPY_FLOAT64);
    if (!mu) return NULL;
    /* The library reads Sigma by columns (lower triangle): the transpose's
       C order is the matrix's column order. */
    PyArrayObject *c = (PyArrayObject *)PyArray_FROMANY(co, NPY_FLOAT64, 2, 2,
                                                        NPY_ARRAY_F_CONTIGUOUS | NPY_ARRAY_ALIGNED);
    PyObject *result = NULL;
    if (!c) goto done;
    npy_intp d = PyArray_SIZE(mu);
    if (d < 1 || d > INT32_MAX || PyArray_DIM(c, 0) != d || PyArray_DIM(c, 1) != d ||
        n % (size_t)d != 0) {
        PyErr_SetString(PyExc_ValueError, "mean and cov must have the same dimension");
        goto done;
    }
    /* "T": X is d x n by columns, so draw i is row i of the C-order
       n x d array. */
    bool ok;
    Py_BEGIN_ALLOW_THREADS
    ok = tessary_mvn("T", PyArray_DATA(mu), PyArray_DATA(c), (int)d, n / (size_t)d, (double *)x,
                     (int)d, NULL, self->rng);
    Py_END_ALLOW_THREADS
    if (!ok) {
        fail(self, "invalid arguments to tessary_mvn");
        goto done;
    }
    result = Py_None;
    Py_INCREF(result);
done:
    Py_XDECREF(mu);
    Py_XDECREF(c);
    return result;
}

static PyMethodDef core_methods[] = {
    {"seed", (PyCFunction)core_seed, METH_VARARGS, "seed(seed, spawn_key): tessary_seed"},
    {"randomize", (PyCFunction)core_randomize, METH_NOARGS, "state from OS entropy"},
    {"serialize", (PyCFunction)core_serialize, METH_NOARGS, "the generator's image (bytes)"},
    {"deserialize", (PyCFunction)core_deserialize, METH_O, "restore an image"},
    {"jump", (PyCFunction)core_jump, METH_VARARGS, "jump(p): 2**p steps ahead"},
    {"advance", (PyCFunction)core_advance, METH_O, "advance(steps): tessary_advance"},
    {"advance_words", (PyCFunction)core_advance_words, METH_O, "advance_words(k)"},
    {"set_flags", (PyCFunction)core_set_flags, METH_VARARGS, "set_flags(full_mantissa, bitexact)"},
    {"flags", (PyCFunction)core_flags, METH_NOARGS, "(full_mantissa, bitexact)"},
    {"set_threads", (PyCFunction)core_set_threads, METH_O, "tessary_threads"},
    {"copy", (PyCFunction)core_copy, METH_NOARGS, "an independent copy (tessary_duplicate)"},
    {"fill", (PyCFunction)core_fill, METH_VARARGS, "fill(law, out, *params)"},
    {"one", (PyCFunction)core_one, METH_VARARGS, "one(law, *params): one value, as a Python number"},
    {"fill_v", (PyCFunction)core_fill_v, METH_VARARGS, "fill_v(law, out, *param_arrays)"},
    {"raw", (PyCFunction)core_raw, METH_VARARGS, "raw(out uint8)"},
    {"words", (PyCFunction)core_words, METH_VARARGS, "words(out uint64, bound=0)"},
    {"int32", (PyCFunction)core_int32, METH_VARARGS, "int32(out, m, n): tessary_int"},
    {"int64", (PyCFunction)core_int64, METH_VARARGS, "int64(out, m, n): tessary_long_long"},
    {"int32_v", (PyCFunction)core_int32_v, METH_VARARGS, "int32_v(out, m, n): tessary_int_v"},
    {"perm", (PyCFunction)core_perm, METH_VARARGS, "perm(out int32)"},
    {"sample_long", (PyCFunction)core_sample_long, METH_VARARGS, "sample_long(out, n)"},
    {"choice", (PyCFunction)core_choice, METH_VARARGS, "choice(out, w, replace)"},
    {"multinomial", (PyCFunction)core_multinomial, METH_VARARGS, "multinomial(out, size or sizes, p)"},
    {"dirichlet", (PyCFunction)core_dirichlet, METH_VARARGS, "dirichlet(out, alpha)"},
    {"mvn", (PyCFunction)core_mvn, METH_VARARGS, "mvn(out, mean, cov)"},
    {NULL, NULL, 0, NULL}};

static PyGetSetDef core_getset[] = {
    {"engine_id", (getter)core_engine_id, NULL, "engine number, 1..14", NULL},
    {"threads", (getter)core_threads, NULL, "threads for bulk fills", NULL},
    {"capsule", (getter)core_capsule, NULL, "numpy's BitGenerator capsule", NULL},
    {NULL, NULL, NULL, NULL, NULL}};

static PyTypeObject CoreType = {
    PyVarObject_HEAD_INIT(NULL, 0)
    .tp_name = "tessary._tessary.Core",
    .tp_basicsize = sizeof(CoreObject),
    .tp_dealloc = (destructor)core_dealloc,
    .tp_flags = Py_TPFLAGS_DEFAULT,
    .tp_doc = "A tessary generator (tessary_rng) with numpy's bit-generator record.",
    .tp_methods = core_methods,
    .tp_getset = core_getset,
    .tp_init = (initproc)core_init,
    .tp_new = PyType_GenericNew,
};

/* engines(): [(name, description), ...] in the engine table's order. */
static PyObject *mod_engines(PyObject *m, PyObject *unused) {
    (void)m;
    (void)unused;
    int count = 0, nw = 0, dw = 0;
    if (!tessary_engines(NULL, NULL, &count, &nw, &dw)) {
        PyErr_SetString(PyExc_RuntimeError, "tessary_engines failed");
        return NULL;
    }
    char *names = PyMem_Malloc((size_t)count * (size_t)nw);
    char *descs = PyMem_Malloc((size_t)count * (size_t)dw);
    PyObject *out = NULL;
    if (!names || !descs) {
        PyErr_NoMemory();
        goto done;
    }
    if (!tessary_engines(names, descs, &count, &nw, &dw)) {
        PyErr_SetString(PyExc_RuntimeError, "tessary_engines failed");
        goto done;
    }
    out = PyList_New(count);
    if (!out) goto done;
    for (int i = 0; i < count; i++) {
        PyObject *t = Py_BuildValue("(ss)", names + (size_t)i * nw, descs + (size_t)i * dw);
        if (!t) {
            Py_CLEAR(out);
            goto done;
        }
        PyList_SET_ITEM(out, i, t);
    }
done:
    PyMem_Free(names);
    PyMem_Free(descs);
    return out;
}

static PyObject *mod_version(PyObject *m, PyObject *unused) {
    (void)m;
    (void)unused;
    return PyUnicode_FromString(tessary_version());
}

static PyMethodDef mod_methods[] = {
    {"engines", mod_engines, METH_NOARGS, "the engine table: [(name, description), ...]"},
    {"version", mod_version, METH_NOARGS, "the linked library's version"},
    {NULL, NULL, 0, NULL}};

static struct PyModuleDef moddef = {PyModuleDef_HEAD_INIT, "_tessary",
                                    "Binding of the tessary C library.", -1, mod_methods,
                                    NULL, NULL, NULL, NULL};

PyMODINIT_FUNC PyInit__tessary(void) {
    import_array();
    if (PyType_Ready(&CoreType) < 0) return NULL;
    PyObject *m = PyModule_Create(&moddef);
    if (!m) return NULL;
    Py_INCREF(&CoreType);
    if (PyModule_AddObject(m, "Core", (PyObject *)&CoreType) < 0) {
        Py_DECREF(&CoreType);
        Py_DECREF(m);
        return NULL;
    }
    return m;
}
