"""The Dask example of docs/python.md: chunks cut from spawned blocks."""

import numpy as np
import pytest

import tessary

da = pytest.importorskip("dask.array")

BLOCK = 2**16


def normals(seed, n, chunks):
    def piece(x, block_info=None):
        start, stop = block_info[None]["array-location"][0]
        first, last = start // BLOCK, (stop - 1) // BLOCK
        blocks = [tessary.Generator(tessary.BitGenerator("x256++simd", seed, spawn_key=(b,)))
                  .standard_normal(BLOCK) for b in range(first, last + 1)]
        return np.concatenate(blocks)[start - first * BLOCK:stop - first * BLOCK]
    return da.empty(n, chunks=chunks).map_blocks(piece, dtype=np.float64)


def test_any_chunking_gives_the_spawned_blocks():
    n = 3 * BLOCK + 5
    children = tessary.Generator(2024, "x256++simd").spawn(4)
    want = np.concatenate([g.standard_normal(BLOCK) for g in children])[:n]
    for chunks in (50_000, 70_001, BLOCK, n):
        assert np.array_equal(normals(2024, n, chunks).compute(), want)
