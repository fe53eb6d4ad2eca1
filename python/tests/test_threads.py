"""BitGenerator.threads: the library's threads for bulk fills."""

import pickle

import numpy as np
import pytest

import tessary

N = 2**23 + 7  # two of the library's least parts (2^22 words per thread)


@pytest.mark.parametrize("engine", ["x256++simd", "sfc64"])
def test_values_and_state_are_the_same_at_every_count(engine):
    # Each thread count draws the same request after a few numpy draws (so
    # the read-ahead is in use when the threaded fill begins).
    runs = []
    for threads in (1, 2, 4):
        bg = tessary.BitGenerator(engine, 2024, threads=threads)
        assert bg.threads == threads
        np.random.Generator(bg).random(3)
        g = tessary.Generator(bg)
        vals = [g.random(N), g.standard_normal(N), g.normal(1.0, 2.0, N)]
        runs.append((vals, bg.state["image"]))
    for vals, image in runs[1:]:
        for a, b in zip(runs[0][0], vals):
            assert np.array_equal(a, b)
        assert image == runs[0][1]


def test_setting_copies_and_refusals():
    bg = tessary.BitGenerator("pcg64", 7)
    assert bg.threads == 1
    bg.threads = 0                      # all cores
    assert bg.threads >= 1
    bg.threads = 3
    assert bg.jumped().threads == 3
    assert all(c.threads == 3 for c in bg.spawn(2))
    assert pickle.loads(pickle.dumps(bg)).threads == 3
    for bad in (-1, 1025, 2**40):
        with pytest.raises(ValueError, match="count must be between 0 and 1024"):
            bg.threads = bad
    with pytest.raises(ValueError, match="count must be between 0 and 1024"):
        tessary.BitGenerator("pcg64", 7, threads=-2)
    with pytest.raises(TypeError):
        bg.threads = 2.5
    assert bg.threads == 3
    assert tessary.Generator(5, "pcg64", threads=2).bit_generator.threads == 2
