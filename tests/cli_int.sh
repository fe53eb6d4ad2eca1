#!/usr/bin/env bash
# Command-line integer draws: ranges, reproducibility, agreement with the
# engine words, chunked long runs, and status 2 with the library's message.
set -u
. "$(dirname "$0")/cli_common.bash"
bad() {  # bad DESCRIPTION MESSAGE -- command...: status 2 and the message on stderr
    local what=$1 msg=$2; shift 2
    expect 2 "$what" "$@"
    grep -qF -- "$msg" $err || { echo "FAIL ($what): message '$(cat $err)', want '$msg'"; fail=1; }
}

expect 0 "int" -- "$cli" draw int 1000 -3 3 --seed 5
[ "$(wc -l <$out)" = 1000 ] || { echo "FAIL: int count"; fail=1; }
[ "$(sort -n $out | uniq | tr '\n' ' ')" = "-3 -2 -1 0 1 2 3 " ] || { echo "FAIL: int values $(sort -n $out | uniq | tr '\n' ' ')"; fail=1; }
[ "$(cat $out)" = "$("$cli" draw int 1000 -3 3 -s 5)" ] || { echo "FAIL: int not reproducible"; fail=1; }
[ "$("$cli" draw int 3 7 7 -s 1 | tr '\n' ' ')" = "7 7 7 " ] || { echo "FAIL: int m = n"; fail=1; }

# Full-range values are the engine's words: uint64 in decimal, bytes least
# significant first.
w=$("$cli" words 2 --engine x128+ --seed 7)
u=$("$cli" draw uint64 2 --engine x128+ --seed 7 | while read -r v; do printf '0x%016x\n' "$v"; done)
[ "$w" = "$u" ] || { echo "FAIL: uint64 '$u' vs words '$w'"; fail=1; }
b=$("$cli" draw bytes 8 --engine x128+ --seed 7)
rev=$(echo "$w" | head -1 | sed 's/^0x//; s/../& /g' | tr ' ' '\n' | grep . | tac | tr -d '\n')
[ "$b" = "$rev" ] || { echo "FAIL: bytes '$b' vs first word reversed '$rev'"; fail=1; }
[ "$("$cli" draw bytes 70 -s 1 | awk '{print length($0)}' | tr '\n' ' ')" = "64 64 12 " ] || { echo "FAIL: bytes layout"; fail=1; }

expect 0 "uint32 bound" -- "$cli" draw uint32 500 --bound 1000 -s 2
awk '$1 >= 1000 || $1 < 0 { exit 1 }' $out || { echo "FAIL: uint32 bound"; fail=1; }
expect 0 "uint64 bound" -- "$cli" draw uint64 500 -b 18446744073709551615 -s 2

# Long runs are drawn in chunks; the values equal one long draw. Widths up
# to 1000 take the same 16-bit units for int and uint64.
a=$("$cli" draw uint64 70000 --engine x256++ -s 9)
a=$(printf '0x%016x\n' $a)
[ "$a" = "$("$cli" words 70000 --engine x256++ -s 9)" ] || { echo "FAIL: chunked uint64 differ from words"; fail=1; }
a=$("$cli" draw int 70000 -2 997 -s 9 | tail -5)
c=$("$cli" draw uint64 70000 -b 1000 -s 9 | tail -5 | awk '{print $1 - 2}')
[ "$a" = "$c" ] || { echo "FAIL: chunked int '$a' vs uint64 '$c'"; fail=1; }

expect 0 "perm" -- "$cli" draw perm 10 -s 3
[ "$(sort -n $out | tr '\n' ' ')" = "0 1 2 3 4 5 6 7 8 9 " ] || { echo "FAIL: perm"; fail=1; }
expect 0 "perm 0" -- "$cli" draw perm 0 -s 3
expect 0 "sample" -- "$cli" draw sample 1000000 50 -s 3
[ "$(sort -n $out | uniq | wc -l)" = 50 ] || { echo "FAIL: sample not distinct"; fail=1; }
[ "$("$cli" draw sample 10 10 -s 4 | sort -n | tr '\n' ' ')" = "0 1 2 3 4 5 6 7 8 9 " ] ||
    { echo "FAIL: sample of all is not a permutation"; fail=1; }

# 64-bit ranges: the full range is the engine's words read as signed values.
expect 0 "long" -- "$cli" draw long 1000 -3 3 --seed 5
[ "$(sort -n $out | uniq | tr '\n' ' ')" = "-3 -2 -1 0 1 2 3 " ] || { echo "FAIL: long values"; fail=1; }
l=$("$cli" draw long 2 -9223372036854775808 9223372036854775807 --engine x128+ --seed 7 |
    while read -r v; do printf '0x%016x\n' "$v"; done)
[ "$l" = "$w" ] || { echo "FAIL: full-range long '$l' vs words '$w'"; fail=1; }
# uint8 and uint16: full-range values are the bytes in order, bounded ones stay below the bound.
[ "$("$cli" draw uint8 8 --engine x128+ --seed 7 | awk '{ printf "%02x", $1 }')" = "$b" ] ||
    { echo "FAIL: uint8 full range vs bytes"; fail=1; }
[ "$("$cli" draw uint16 4 --engine x128+ --seed 7 | awk '{ printf "%02x%02x", $1 % 256, int($1 / 256) }')" = "$b" ] ||
    { echo "FAIL: uint16 full range vs bytes"; fail=1; }
for row in "uint8:200" "uint16:1000" "uint8:1"; do
    kind=${row%%:*}; bound=${row#*:}
    expect 0 "$kind below $bound" -- "$cli" draw $kind 500 -b $bound -s 2
    awk -v b=$bound '$1 >= b || $1 < 0 { exit 1 }' $out || { echo "FAIL: $kind bound $bound"; fail=1; }
    [ "$(wc -l <$out)" = 500 ] || { echo "FAIL: $kind count"; fail=1; }
done

bad "int m > n" "M1 must be at most M2: '5' and '4'" -- "$cli" draw int 3 5 4 -s 1
bad "long m > n" "M1 must be at most M2" -- "$cli" draw long 3 5 4 -s 1
bad "uint8 bound too big" "bound out of range" -- "$cli" draw uint8 3 -b 256 -s 1
bad "uint16 bound too big" "bound out of range" -- "$cli" draw uint16 3 -b 65536 -s 1
bad "int m > n, no values" "M1 must be at most M2" -- "$cli" draw int 0 5 4 -s 1
bad "sample k > n" "K must be at most the population size N" -- "$cli" draw sample 3 4 -s 1
bad "sample k < 0" "sample size must not be negative" -- "$cli" draw sample 3 -1 -s 1
bad "perm negative" "length must not be negative" -- "$cli" draw perm -5 -s 3
bad "perm too long" "length must be at most 2147483646" -- "$cli" draw perm 2147483647 -s 1
bad "uint32 bound too big" "bound out of range" -- "$cli" draw uint32 3 -b 4294967296 -s 1
bad "int range too big" "out of range" -- "$cli" draw int 3 0 2147483648 -s 1
expect 2 "negative count" -- "$cli" draw uint64 -3 -s 1
expect 2 "missing M2" -- "$cli" draw int 3 1 -s 1
expect 2 "unknown engine" -- "$cli" draw perm 3 --engine nope -s 1
exit $fail
