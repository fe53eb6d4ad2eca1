"""Known answers of tests/data/golden.txt, replayed from Python."""

import os
import platform
import sys

import numpy as np
import pytest

import tessary

DATA = os.environ.get("TESSARY_TEST_DATA") or os.path.join(
    os.path.dirname(__file__), "..", "..", "tests", "data")

# Values that depend on the platform's exp/log are pinned where the file was
# made (glibc on x86-64); BLAS results never are.
_GLIBC_X86_64 = sys.platform.startswith("linux") and platform.machine() == "x86_64" \
    and platform.libc_ver()[0] == "glibc"


def exact_here(rec):
    p = rec.get("platform", "-")
    return p != "blas" if _GLIBC_X86_64 else p == "-"


def _records():
    out = []
    with open(os.path.join(DATA, "golden.txt")) as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            out.append(dict(field.split("=", 1) for field in line.split()))
    return out


RECORDS = _records()


def records(*samplers, where=lambda r: True):
    """The records of the given samplers, as pytest parameters."""
    return [pytest.param(r, id=f"{r['sampler']}-{i}") for i, r in enumerate(RECORDS)
            if r["sampler"] in samplers and where(r)]


def reals(text):
    return [float(x) for x in text.split(",")]


def key(rec):
    return () if rec["key"] == "-" else tuple(int(k) for k in rec["key"].split(","))


def bitgen(rec):
    return tessary.BitGenerator(rec["engine"], int(rec["seed"]), spawn_key=key(rec),
                                full_mantissa=rec["full_mantissa"] == "1",
                                bitexact=rec["bitexact"] == "1")


_WIDTH = {"u8": np.uint8, "u16": np.uint16, "u32": np.uint32, "u64": np.uint64,
          "i32": np.uint32, "i64": np.uint64, "f32": np.uint32, "f64": np.uint64}


def fnv1a(bits):
    h = 0xCBF29CE484222325
    for v in bits.tolist():
        for _ in range(8):
            h = ((h ^ (v & 0xFF)) * 0x100000001B3) & 0xFFFFFFFFFFFFFFFF
            v >>= 8
    return h


def check(rec, values, bg):
    """values (as the record's type) against the record, then the word drawn
    after them against `next` (the words used, on every platform)."""
    bits = np.ascontiguousarray(values).reshape(-1).view(_WIDTH[rec["type"]]).astype(np.uint64)
    head = [int(x, 16) for x in rec["head"].split(",")]
    tail = [int(x, 16) for x in rec["tail"].split(",")] if "tail" in rec else []
    if exact_here(rec):
        assert [hex(x) for x in bits[:len(head)].tolist()] == [hex(x) for x in head]
        if tail:
            assert [hex(x) for x in bits[-len(tail):].tolist()] == [hex(x) for x in tail]
        if bits.size <= 20000:
            assert hex(fnv1a(bits)) == hex(int(rec["hash"], 16))
    else:
        got = bits[:len(head)].view(np.float64)
        assert np.allclose(got, np.array(head, dtype=np.uint64).view(np.float64),
                           rtol=1e-12, atol=1e-12)
    assert hex(bg.random_raw()) == hex(int(rec["next"], 16))
