#!/usr/bin/env bash
# Command-line tool: --threads. The output does not depend on the thread
# count: binary draws of 2^23 + 12345 values (two of the library's least
# parts of 2^22 words, so that they are split; bytes: 8 a word) and the
# generator image afterwards are the same at 1, 2 and 8 threads; a bad count
# is refused before any file is written.
set -u
. "$(dirname "$0")/cli_common.bash"

big=$((8388608 + 12345))
for kind in "unif $big -1 2" "norm $big 1 3" "gumbel $big 1 2" "int $big 1 1000000" "bytes $((8 * big))"; do
    want=""
    for t in 1 2 8; do
        expect 0 "draw $kind --threads $t" -- "$cli" draw $kind --seed 9 --format binary \
            --threads $t --save-state "$dir/img$t"
        got=$(cat "$out" "$dir/img$t" | sha256sum | cut -c1-64)
        [ -n "$want" ] || want=$got
        [ "$got" = "$want" ] || { echo "FAIL (draw $kind): --threads $t gives other output or state"; fail=1; }
    done
done
expect 0 "draw with --threads 0 (all cores)" -- "$cli" draw norm 300000 --seed 9 --threads 0
[ "$(wc -l <"$out")" = 300000 ] || { echo "FAIL (--threads 0): count"; fail=1; }

bad() {  # bad VALUE MESSAGE
    expect 2 "--threads $1" -- "$cli" draw unif 5 --seed 1 --threads "$1" --output "$dir/kept"
    grep -qF -- "$2" "$err" || { echo "FAIL (--threads $1): message '$(cat "$err")', want '$2'"; fail=1; }
    [ "$(cat "$dir/kept")" = "old" ] || { echo "FAIL (--threads $1): output file changed"; fail=1; }
}
echo old >"$dir/kept"
bad 1025 "--threads out of range: '1025'"
bad -1 "--threads must not be negative: '-1'"
bad 2.5 "--threads must be a whole number: '2.5'"
bad x "--threads"
exit $fail
