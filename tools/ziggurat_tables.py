#!/usr/bin/env python3
"""Writes src/dist/ziggurat_tables.cpp: the 256-layer normal and exponential
ziggurat tables as constant data.

W, K and F are the published double-precision tables, copied bit for bit from
tests/data/ziggurat_tables.txt. S, the integer squeeze bound of each layer, is
computed here: for layer j >= 1 and magnitudes K[j] <= m < M the wedge's chord
is e(m) = M - m and the density curve in the same units is

    c(m) = (M - K[j]) * (f(m * W[j]) - F[j]) / (F[j-1] - F[j]),

and S[j] is the largest value of c - e (normal layers 1..51, where the
density is concave) or of e - c (everywhere else). The maximum is found at the
stationary point -f'(x) = (F[j-1] - F[j]) / ((M - K[j]) * W[j]) with 60-digit
decimal arithmetic, the table entries being taken as exact rationals, and is
rounded up to an integer (a larger bound only sends a few more points to the
exact test). The rows below marked as fixed keep their established values,
which were computed in double precision and differ from the exact maxima by a
few units; layer 52 of the normal holds the inflection point and has two
bounds, the lower one kept in S and the upper one a separate constant.

Usage: python3 tools/ziggurat_tables.py [repo root]
"""
import sys
from decimal import Decimal, getcontext
from fractions import Fraction
from pathlib import Path
import struct

getcontext().prec = 60

FIXED_NORMAL = {1: 1116138658261804, 2: 37010008607890, 51: 680527552, 52: 7563025,
                53: 525301974, 128: 14796081487, 255: 20983259948489}
FIXED_EXP = {1: 71887074725027, 2: 18040442135537, 128: 105102883747, 255: 82964667684508}
NORMAL_S52_UPPER = 82626090


def bits_to_double(b):
    return struct.unpack('<d', struct.pack('<Q', b))[0]


def hexd(b):
    """Exact hexadecimal literal of a double bit pattern."""
    return bits_to_double(b).hex()


def read_published(path):
    rows = []
    for line in path.read_text().splitlines():
        if not line.strip() or line.startswith('#'):
            continue
        f = line.split()
        rows.append({
            'j': int(f[0]),
            'nW': int(f[1], 16), 'nK': int(f[3], 16), 'nF': int(f[4], 16),
            'eW': int(f[6], 16), 'eK': int(f[8], 16), 'eF': int(f[9], 16),
        })
    assert [r['j'] for r in rows] == list(range(256)), 'expected rows 0..255'
    return rows


def dec(b):
    """Exact decimal value of a double bit pattern."""
    fr = Fraction(bits_to_double(b))
    return Decimal(fr.numerator) / Decimal(fr.denominator)


def f_normal(x):
    return (-(x * x) / 2).exp()


def minus_df_normal(x):
    return x * f_normal(x)


def f_exp(x):
    return (-x).exp()


def minus_df_exp(x):
    return f_exp(x)


def solve(g, target, lo, hi):
    """x in [lo, hi] with g(x) = target, g monotonic on the interval."""
    glo = g(lo) - target
    ghi = g(hi) - target
    if glo == 0:
        return lo
    if ghi == 0:
        return hi
    if (glo > 0) == (ghi > 0):
        return None
    for _ in range(240):
        mid = (lo + hi) / 2
        gm = g(mid) - target
        if (gm > 0) == (glo > 0):
            lo, glo = mid, gm
        else:
            hi = mid
    return (lo + hi) / 2


def layer_extrema(M, W, K, Fp, Fj, f, minus_df, split):
    """Largest values of c - e and of e - c over the layer's integer magnitudes."""
    scale = Decimal(M - K) / (Fp - Fj)

    def D(m):  # c(m) - e(m)
        return scale * (f(Decimal(m) * W) - Fj) - Decimal(M - m)

    target = (Fp - Fj) / (Decimal(M - K) * W)
    xlo, xhi = Decimal(K) * W, Decimal(M) * W
    pieces = [(xlo, xhi)]
    if split is not None and xlo < split < xhi:
        pieces = [(xlo, split), (split, xhi)]
    candidates = {K, M - 1}
    for a, b in pieces:
        x = solve(minus_df, target, a, b)
        if x is None:
            continue
        m = int(x / W)
        for c in (m - 1, m, m + 1, m + 2):
            if K <= c <= M - 1:
                candidates.add(c)
    values = [D(m) for m in candidates]
    return max(values), max(-v for v in values)


def ceil_int(d):
    i = int(d)
    return i + 1 if Decimal(i) < d else i


def squeeze_table(rows, kind):
    if kind == 'normal':
        M, f, mdf, split, fixed = 2**52, f_normal, minus_df_normal, Decimal(1), FIXED_NORMAL
        Wk, Kk, Fk = 'nW', 'nK', 'nF'
    else:
        M, f, mdf, split, fixed = 2**53, f_exp, minus_df_exp, None, FIXED_EXP
        Wk, Kk, Fk = 'eW', 'eK', 'eF'
    S = [0] * 256
    report = []
    for j in range(1, 256):
        W = dec(rows[j][Wk])
        K = rows[j][Kk]
        Fp = dec(rows[j - 1][Fk])
        Fj = dec(rows[j][Fk])
        above, below = layer_extrema(M, W, K, Fp, Fj, f, mdf, split)
        concave = kind == 'normal' and j <= 51
        exact = above if concave else below
        computed = ceil_int(exact)
        if kind == 'normal' and j == 52:
            report.append(f'{kind} S[52] upper exact {above:.3f} fixed {NORMAL_S52_UPPER}')
            assert abs(above - NORMAL_S52_UPPER) < 20
        if j in fixed:
            report.append(f'{kind} S[{j}] exact {exact:.3f} fixed {fixed[j]}')
            assert abs(exact - fixed[j]) < 20, (kind, j, exact, fixed[j])
            S[j] = fixed[j]
        else:
            S[j] = computed
    return S, report


def emit(rows, Sn, Se):
    out = []
    out.append('// Generated by tools/ziggurat_tables.py from tests/data/ziggurat_tables.txt; do not edit.')
    out.append('// 256-layer ziggurats: per layer the fast-test threshold K and width scale W,')
    out.append('// the density F at the layer\'s outer edge, K as a double (exact: K < 2^53) and W')
    out.append('// again in arrays of their own for the paired fast path, and the integer')
    out.append('// squeeze bound S.')
    out.append('#include "dist/ziggurat_tables.h"')
    for name, Wk, Kk, Fk, S in (('zig_norm', 'nW', 'nK', 'nF', Sn), ('zig_exp', 'eW', 'eK', 'eF', Se)):
        out.append('')
        out.append(f'alignas(64) const ziggurat_table {name} = {{')
        out.append('    {')
        for r in rows:
            out.append(f'        {{0x{r[Kk]:016X}ULL, {hexd(r[Wk])}}},')
        out.append('    },')
        out.append('    {')
        for r in rows:
            out.append(f'        {hexd(r[Fk])},')
        out.append('    },')
        out.append('    {')
        for r in rows:
            out.append(f'        {float(r[Kk]).hex()},')
        out.append('    },')
        out.append('    {')
        for r in rows:
            out.append(f'        {hexd(r[Wk])},')
        out.append('    },')
        out.append('    {')
        for s in S:
            out.append(f'        {s}ULL,')
        out.append('    },')
        out.append('};')
    return '\n'.join(out) + '\n'


def main():
    root = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent
    rows = read_published(root / 'tests' / 'data' / 'ziggurat_tables.txt')
    Sn, rn = squeeze_table(rows, 'normal')
    Se, re = squeeze_table(rows, 'exp')
    for line in rn + re:
        print(line, file=sys.stderr)
    (root / 'src' / 'dist' / 'ziggurat_tables.cpp').write_text(emit(rows, Sn, Se))


if __name__ == '__main__':
    main()
