#!/usr/bin/env bash
# Command-line tool: listing, words, stream, and status 2 on bad input.
set -u
. "$(dirname "$0")/cli_common.bash"
expect 0 "engines" -- "$cli" engines
[ "$(wc -l <$out)" = 14 ] || { echo "FAIL: engines lists $(wc -l <$out) rows"; fail=1; }
head -1 $out | grep -q '^x256++simd  *xoshiro256++, SIMD accelerated (8x4x64)$' || { echo "FAIL: first engine row"; fail=1; }

# x256++ seeded with 42: state words are the hash words; first output is
# rotl(s0 + s3, 23) + s0.
expect 0 "words" -- "$cli" words 2 --engine x256++ --seed 42
[ "$(head -1 $out)" = "$("$cli" words 1 -e X256++ -s 42)" ] || { echo "FAIL: words not reproducible"; fail=1; }
[ "$(wc -l <$out)" = 2 ] || { echo "FAIL: words count"; fail=1; }
a=$("$cli" words 3 --seed 42 --spawn-key 1,2); b=$("$cli" words 3 --seed 42 --spawn-key 2,1)
[ "$a" != "$b" ] || { echo "FAIL: spawn key ignored"; fail=1; }

expect 2 "unknown engine" -- "$cli" words 3 --engine nope --seed 1
grep -qF "unknown --engine 'nope'" $err || { echo "FAIL: unknown engine message"; fail=1; }
expect 2 "bad count" -- "$cli" words 3x --seed 1
expect 2 "negative count" -- "$cli" words -3 --seed 1
expect 2 "bad seed" -- "$cli" words 3 --seed 4294967296
expect 2 "bad spawn key" -- "$cli" words 3 --seed 1 --spawn-key 1,,2
expect 2 "missing count" -- "$cli" words
expect 2 "no subcommand" -- "$cli"
expect 0 "help" -- "$cli" --help

# stream: reproducible prefix, equal to the words, and a clean stop on a closed pipe.
s=$("$cli" stream --engine x128+ --seed 7 | head -c 16 | od -An -tx8 | tr -s ' \n' ' ')
w=$("$cli" words 2 --engine x128+ --seed 7 | sed 's/^0x//' | tr '\n' ' ')
[ "$(echo $s)" = "$(echo $w)" ] || { echo "FAIL: stream '$s' vs words '$w'"; fail=1; }
"$cli" stream --seed 1 | head -c 1000000 >/dev/null
st=${PIPESTATUS[0]}
[ "$st" = 0 ] || { echo "FAIL: stream status $st on closed pipe"; fail=1; }
exit $fail
