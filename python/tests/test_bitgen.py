"""tessary.BitGenerator under numpy.random.Generator."""

import concurrent.futures
import pickle

import numpy as np
import pytest

import tessary
from conftest import RECORDS, bitgen, key


def golden_words(engine, seed="12345", k="-"):
    rec = next(r for r in RECORDS if r["sampler"] == "words" and r["engine"] == engine
               and r["seed"] == seed and r["key"] == k)
    return rec, np.array([int(x, 16) for x in rec["head"].split(",")], dtype=np.uint64)


def test_engines_and_default():
    assert tessary.ENGINES[0] == "x256++simd" and len(tessary.ENGINES) == 14
    assert tessary.BitGenerator().engine == "x256++simd"
    for name in tessary.ENGINES:
        assert tessary.BitGenerator(name.upper(), 1).engine == name
    with pytest.raises(ValueError, match="unknown engine"):
        tessary.BitGenerator("nosuch")


@pytest.mark.parametrize("engine", ["pcg64", "x256++simd", "chacha20", "ranlux++"])
def test_numpy_generator_converts_words(engine):
    rec, words = golden_words(engine)
    g = np.random.Generator(tessary.BitGenerator(engine, 12345))
    want = (words >> np.uint64(11)).astype(np.float64) * 2.0**-53
    assert np.array_equal(g.random(len(words)), want)


def test_numpy_generator_methods_use_the_stream():
    rec, words = golden_words("pcg64")
    g = np.random.Generator(tessary.BitGenerator("pcg64", 12345))
    # The full 64-bit range takes whole words; the 32-bit range half words,
    # low half first, as tessary_uint32 hands them out.
    assert np.array_equal(g.integers(0, 2**64, size=2, dtype=np.uint64, endpoint=False), words[:2])
    halves = g.integers(0, 2**32, size=3, dtype=np.uint32)
    w = int(words[2])
    assert halves.tolist()[:2] == [w & 0xFFFFFFFF, w >> 32]
    # A whole-word draw after an odd number of halves drops the other half.
    assert g.bit_generator.random_raw() == int(words[4])
    assert np.all(np.isfinite(g.standard_normal(100)))
    assert g.integers(0, 10, 1000).min() >= 0


def test_state_describes_the_words_used():
    bg = tessary.BitGenerator("x256++", 5)
    g = np.random.Generator(bg)
    g.random(3)
    st = bg.state
    assert st["bit_generator"] == "tessary" and st["engine"] == "x256++"
    assert len(st["image"]) == 1432
    after = bg.random_raw(7)
    other = tessary.BitGenerator("x256++")
    other.state = st
    assert np.array_equal(other.random_raw(7), after)
    bg.state = st
    assert np.array_equal(bg.random_raw(7), after)


def test_state_flags_and_refusals():
    bg = tessary.BitGenerator("pcg64", 1, full_mantissa=True, bitexact=True)
    st = bg.state
    assert st["full_mantissa"] and st["bitexact"]
    plain = tessary.BitGenerator("pcg64")
    plain.state = st
    assert plain.full_mantissa and plain.bitexact
    with pytest.raises(ValueError, match="tessary BitGenerator"):
        plain.state = np.random.PCG64(1).state
    bad = dict(st, image=st["image"][:-1])
    before = plain.state["image"]
    with pytest.raises(ValueError, match="tessary deserialize"):
        plain.state = bad
    assert plain.state["image"] == before
    with pytest.raises(ValueError, match="engine mismatch"):
        tessary.BitGenerator("sfc64").state = st


def test_pickle_continues_the_stream():
    bg = tessary.BitGenerator("philox", 9, spawn_key=(3,))
    bg.random_raw(5)
    bg.spawn(2)
    copy = pickle.loads(pickle.dumps(bg))
    assert np.array_equal(copy.random_raw(10), bg.random_raw(10))
    assert (copy.engine, copy.seed, copy.spawn_key) == ("philox", 9, (3,))
    assert copy.spawn(1)[0].random_raw() == bg.spawn(1)[0].random_raw()
    g = tessary.Generator(bg)
    g2 = pickle.loads(pickle.dumps(g))
    assert np.array_equal(g.normal(size=5), g2.normal(size=5))


def test_spawn_keys_are_the_library_spawn_keys():
    # golden: seed 12345 with the key 7, 11.
    for engine in ("x256++simd", "pcg64", "squares"):
        rec, words = golden_words(engine, "12345", "7,11")
        parent = tessary.BitGenerator(engine, 12345, spawn_key=(7,))
        parent.spawn(4)
        child = parent.spawn(8)[7]
        assert child.spawn_key == (7, 11) and parent.n_children_spawned == 12
        assert np.array_equal(child.random_raw(len(words)), words)


def test_seed_patterns_and_errors():
    rec = next(r for r in RECORDS if r["sampler"] == "words" and r["seed"] == "-1")
    words = [int(x, 16) for x in rec["head"].split(",")]
    for seed in (-1, 2**32 - 1):
        bg = tessary.BitGenerator(rec["engine"], seed, spawn_key=key(rec))
        assert bg.random_raw(len(words)).tolist() == words
    with pytest.raises(ValueError):
        tessary.BitGenerator(seed=2**32)
    with pytest.raises(TypeError):
        tessary.BitGenerator(seed=1.5)
    with pytest.raises(ValueError, match="needs a seed"):
        tessary.BitGenerator(spawn_key=(1,))
    with pytest.raises(ValueError):
        tessary.BitGenerator(seed=1, spawn_key=(-2**31 - 1,))


def test_spawn_from_entropy_is_reproducible_from_its_seed():
    bg = tessary.BitGenerator("sfc64")
    kids = bg.spawn(2)
    assert bg.seed is not None
    again = tessary.BitGenerator("sfc64", bg.seed, spawn_key=(1,))
    assert np.array_equal(kids[1].random_raw(4), again.random_raw(4))


def test_jumps_and_advances():
    bg = tessary.BitGenerator("pcg64", 3)
    j = bg.jumped(64)
    # One word per step: a jump of 2**64 is 2**64 words, and advance counts steps.
    assert j.random_raw() == tessary.BitGenerator("pcg64", 3).advance_words(2**64).random_raw()
    assert j.random_raw() == tessary.BitGenerator("pcg64", 3).advance(2**64 + 1).random_raw()
    fresh = tessary.BitGenerator("pcg64", 3)
    assert bg.random_raw() == fresh.random_raw()  # jumped() left bg alone
    assert tessary.BitGenerator("x128+", 3).jumped().random_raw() == \
        tessary.BitGenerator("x128+", 3).jumped(96).random_raw()
    with pytest.raises(ValueError, match="cannot advance"):
        tessary.BitGenerator("sfc64", 1).advance_words(5)
    with pytest.raises(ValueError):
        tessary.BitGenerator("pcg64", 1).advance(-1)
    with pytest.raises(ValueError):
        tessary.BitGenerator("x256++", 1).jump(33)


def test_threads_with_spawned_generators():
    def work(g):
        return g.standard_normal(10000).sum()

    gens = tessary.Generator(7).spawn(4)
    with concurrent.futures.ThreadPoolExecutor(4) as ex:
        par = list(ex.map(work, gens))
    seq = [work(g) for g in tessary.Generator(7).spawn(4)]
    assert par == seq


def test_bulk_reads_match_one_call_per_value():
    # numpy's draws read words ahead in bulk; mixed with every other use of
    # the generator they must give what one library call per value gives:
    # the same values and, after each step, the same image.
    ops = [
        lambda g, t: g.random(5),
        lambda g, t: g.random(300),
        lambda g, t: g.integers(0, 1000, 7),             # 32-bit halves
        lambda g, t: g.integers(0, 1000, 1, dtype=np.uint32),
        lambda g, t: g.integers(0, 2**40, 3),            # whole words
        lambda g, t: g.standard_normal(4),
        lambda g, t: t.bytes(3),                         # a partly used word
        lambda g, t: t.normal(size=5),
        lambda g, t: g.bit_generator.random_raw(2),
        lambda g, t: g.bit_generator.jumped().random_raw(),
        # across refills of the read-ahead, and ending on one exactly
        lambda g, t: g.random(2500),
        lambda g, t: g.random(2048),
        lambda g, t: g.integers(0, 1000, 4099, dtype=np.uint32),
        lambda g, t: g.random(3, dtype=np.float32),      # numpy's float32: half words
        # the state and pickling in the middle of the read-ahead: a copy
        # continues where the generator stands, and setting the state
        # puts it back there
        lambda g, t: pickle.loads(pickle.dumps(g.bit_generator)).random_raw(3),
        lambda g, t: setattr(g.bit_generator, "state", g.bit_generator.state),
        lambda g, t: g.bit_generator.spawn(1)[0].random_raw(),
    ]
    pick = np.random.Generator(np.random.PCG64(5)).integers(0, len(ops), 400)
    for engine in ("x256++simd", "pcg64", "ranlux++"):
        pair = []
        for buffered in (True, False):
            bg = tessary.BitGenerator(engine, 77, _buffered=buffered)
            pair.append((np.random.Generator(bg), tessary.Generator(bg)))
        for i in pick:
            a, b = (ops[i](g, t) for g, t in pair)
            assert np.array_equal(np.asarray(a), np.asarray(b))
            assert pair[0][0].bit_generator.state["image"] == pair[1][0].bit_generator.state["image"]
