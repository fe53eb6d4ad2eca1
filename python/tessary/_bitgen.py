"""tessary's engines as numpy bit generators."""

import operator
import secrets
import threading

import numpy as np

from . import _tessary

ENGINES = tuple(name for name, _ in _tessary.engines())
"""The engine names in the library's table order; the first is the default."""

# The engine's name by its number in the generator object.
_NAME_BY_ID = {_tessary.Core(name).engine_id: name for name in ENGINES}

# Exponents tried, in order, by jumped() and jump() without p.
_JUMP_DEFAULTS = (128, 96, 64, 32)


def _int32_pattern(value, what):
    """A whole number from -2**31 to 2**32 - 1 as its 32-bit pattern."""
    try:
        v = operator.index(value)
    except TypeError:
        raise TypeError(f"{what} must be an integer") from None
    if not -2**31 <= v <= 2**32 - 1:
        raise ValueError(f"{what} must be in -2**31..2**32-1")
    return v & 0xFFFFFFFF


def _signed(pattern):
    return pattern - 2**32 if pattern >= 2**31 else pattern


class BitGenerator:
    """One tessary generator (engine, state, output buffer) for numpy.

    BitGenerator(engine=None, seed=None, *, spawn_key=(), full_mantissa=False,
    bitexact=False, threads=1)

    engine: one of ENGINES (case-insensitive), default the table's first.
    seed: None (state from operating-system entropy) or a whole number from
    -2**31 to 2**32 - 1, taken as its 32-bit pattern (2**32 - 1 is -1), with
    spawn_key a sequence of such numbers: the state of tessary_seed(seed,
    spawn_key), the same on every platform.

    threads: how many threads tessary's bulk fills may use (tessary_threads:
    1, the default, the calling thread only; 0 all cores; at most 1024);
    settable later as `threads`. The numbers and the state afterwards are
    the same at every count.

    numpy.random.Generator(BitGenerator(...)) draws through the attributes
    `capsule` and `lock`: next_uint64 is the library's next 64-bit word,
    next_double (w >> 11) * 2**-53 of the next word, next_uint32 the next
    32 bits as tessary_uint32 hands them out (half a word; a whole-word draw
    after an odd number of them drops the other half). The words are read
    ahead in bulk, but the image in `state` and every other use of the
    generator see exactly the words numpy used.
    """

    def __init__(self, engine=None, seed=None, *, spawn_key=(), full_mantissa=False,
                 bitexact=False, threads=1, _buffered=True):
        # _buffered=False: numpy's draws make one library call per value
        # (the reference the tests hold the buffered reads to).
        self._core = _tessary.Core(engine, _buffered)
        self.lock = threading.Lock()
        self._core.set_flags(bool(full_mantissa), bool(bitexact))
        self.threads = threads
        key = tuple(_int32_pattern(k, "spawn key word") for k in spawn_key)
        if seed is None:
            if key:
                raise ValueError("a spawn key needs a seed")
            self._seed = None
        else:
            self._seed = _signed(_int32_pattern(seed, "seed"))
            self._core.seed(self._seed, key)
        self._spawn_key = key
        self._children = 0

    # ---- numpy's interface -------------------------------------------------
    @property
    def capsule(self):
        """The "BitGenerator" capsule of numpy's struct bitgen."""
        return self._core.capsule

    @property
    def engine(self):
        return _NAME_BY_ID[self._core.engine_id]

    @property
    def seed(self):
        """The seed given (None: operating-system entropy)."""
        return self._seed

    @property
    def spawn_key(self):
        return self._spawn_key

    @property
    def n_children_spawned(self):
        return self._children

    @property
    def full_mantissa(self):
        return self._core.flags()[0]

    @property
    def bitexact(self):
        return self._core.flags()[1]

    @property
    def threads(self):
        """Threads tessary's bulk fills may use (1: the calling thread only);
        set 0 for all cores. Never changes the numbers."""
        return self._core.threads

    @threads.setter
    def threads(self, n):
        with self.lock:
            self._core.set_threads(operator.index(n))

    @property
    def state(self):
        """{'bit_generator': 'tessary', 'engine', 'image' (the library's
        1432-byte image), 'full_mantissa', 'bitexact'}; settable with such a
        dict (the flags are optional: the image does not carry them)."""
        with self.lock:
            image = self._core.serialize()
            fm, be = self._core.flags()
        return {"bit_generator": "tessary", "engine": self.engine, "image": image,
                "full_mantissa": fm, "bitexact": be}

    @state.setter
    def state(self, value):
        if not isinstance(value, dict) or value.get("bit_generator") != "tessary":
            raise ValueError("state must be for a tessary BitGenerator")
        if "image" not in value:
            raise ValueError("state must hold the generator's image")
        with self.lock:
            fm, be = self._core.flags()
            # A refused image leaves the generator as it was.
            self._core.deserialize(bytes(value["image"]))
            self._core.set_flags(bool(value.get("full_mantissa", fm)),
                                 bool(value.get("bitexact", be)))

    def random_raw(self, size=None, output=True):
        """The next 64-bit words (numpy's random_raw)."""
        n = 1 if size is None else size
        out = np.empty(n, dtype=np.uint64)
        with self.lock:
            self._core.words(out)
        if not output:
            return None
        return int(out[0]) if size is None else out

    def spawn(self, n_children):
        """n_children new bit generators of the same engine, flags and threads, seeded
        with this one's seed and its spawn key extended by one word each:
        key + (c,) for c = n_children_spawned, n_children_spawned + 1, ...
        A generator made from entropy draws one seed for its children the
        first time it spawns (then its `seed`)."""
        if n_children < 0:
            raise ValueError("n_children must be >= 0")
        if self._seed is None:
            self._seed = _signed(secrets.randbits(32))
        fm, be = self._core.flags()
        start = self._children
        self._children += n_children
        return [BitGenerator(self.engine, self._seed, spawn_key=self._spawn_key + (c,),
                             full_mantissa=fm, bitexact=be, threads=self.threads)
                for c in range(start, start + n_children)]

    # ---- jumps and advances --------------------------------------------------
    def jump(self, p=None):
        """Moves 2**p steps ahead (tessary_jump) in place; without p the
        largest of 2**128, 2**96, 2**64, 2**32 the engine supports."""
        with self.lock:
            if p is not None:
                self._core.jump(int(p))
                return self
            err = None
            for q in _JUMP_DEFAULTS:
                try:
                    self._core.jump(q)
                    return self
                except ValueError as e:
                    err = e
            raise err

    def jumped(self, p=None):
        """A copy moved 2**p steps ahead (see jump); this one is unchanged."""
        c = self._copy()
        c.jump(p)
        return c

    def advance(self, delta):
        """Moves delta (0 <= delta < 2**128) engine steps ahead
        (tessary_advance: pcg64)."""
        with self.lock:
            self._core.advance(int(delta))
        return self

    def advance_words(self, k):
        """Moves k 64-bit words ahead, exactly where drawing k words would
        leave it (tessary_advance_words)."""
        with self.lock:
            self._core.advance_words(int(k))
        return self

    # ---- copies and pickling ---------------------------------------------------
    def _copy(self):
        c = BitGenerator.__new__(BitGenerator)
        with self.lock:
            c._core = self._core.copy()
        c.lock = threading.Lock()
        c._seed, c._spawn_key, c._children = self._seed, self._spawn_key, self._children
        return c

    def __reduce__(self):
        return (_rebuild, (self.engine, self._seed, self._spawn_key, self._children,
                           self.state, self.threads))

    def __repr__(self):
        return f"BitGenerator(engine={self.engine!r}, seed={self._seed!r})"


def _rebuild(engine, seed, spawn_key, children, state, threads=1):
    bg = BitGenerator(engine, threads=threads)
    bg._seed, bg._spawn_key, bg._children = seed, tuple(spawn_key), children
    bg.state = state
    return bg
