#!/usr/bin/env bash
# Command-line tool: explicit states, jumps, and generator images saved with
# 'save' and restored with --load.
set -u
. "$(dirname "$0")/cli_common.bash"
expect_err() {  # expect_err TEXT DESCRIPTION -- command...: status 2 and TEXT on stderr
    local text=$1 what=$2; shift 3
    expect 2 "$what" -- "$@"
    grep -qF -- "$text" "$dir/err" || { echo "FAIL ($what): stderr lacks '$text':"; cat "$dir/err"; fail=1; }
}
same() {  # same DESCRIPTION A B
    [ "$2" = "$3" ] || { echo "FAIL ($1):"; echo "  $2" | head -3; echo "  vs $3" | head -3; fail=1; }
}

# --state: known answers of x128+ (state 1, 2) and pcg64 (state 1, 2, 3, 4).
same "x128+ state" "$("$cli" words 2 --engine x128+ --state 1,2)" "$(printf '0x0000000001000003\n0x0000000001800044')"
same "pcg64 state" "$("$cli" words 1 --engine pcg64 --state 0x1,2,0x3,4)" "0xb5284085c9ba0442"
expect_err "--state: the engine takes 2 words, not 3" "state count" -- "$cli" words 1 --engine x128+ --state 1,2,3
expect_err "--state: all-zero state is invalid" "zero state" -- "$cli" words 1 --engine xoro++ --state 0,0
expect_err "--state: pcg64 increment must be odd" "even increment" -- "$cli" words 1 --engine pcg64 --state 1,2,4,4
expect_err "invalid --state word" "bad state word" -- "$cli" words 1 --engine x128+ --state 1,zz
expect_err "--state has an empty field" "trailing comma" -- "$cli" words 1 --engine x128+ --state 1,2,
expect_err "--seed is required" "words without a start" -- "$cli" words 1 --engine x128+

# --jump: pcg64 p = 0 is one step; the xor family jumps 2^32 and more.
same "pcg64 jump 0" "$("$cli" words 1 --engine pcg64 --seed 42 --jump 0)" "$("$cli" words 2 --engine pcg64 --seed 42 | tail -1)"
[ "$("$cli" words 3 --engine xoro++ --seed 1 --jump 32)" != "$("$cli" words 3 --engine xoro++ --seed 1)" ] ||
    { echo "FAIL: jump ignored"; fail=1; }
expect_err "unsupported jump exponent (must be 32/64/96)" "x128+ p" -- "$cli" words 1 --engine x128+ --seed 1 --jump 48
expect_err "--jump 32: only supported for pcg64, xor-family engines and ranlux++" "sfc64 jump" -- \
    "$cli" words 1 --engine sfc64 --seed 1 --jump 32
expect_err "invalid --jump" "bad p" -- "$cli" words 1 --engine pcg64 --seed 1 --jump x

# save / --load: the restored generator continues the stream, mid-buffer too.
expect 0 "save" -- "$cli" save "$dir/a.img" --engine chacha20 --seed 7 --skip 100
[ "$(wc -c <"$dir/a.img")" = 1432 ] || { echo "FAIL: image size $(wc -c <"$dir/a.img")"; fail=1; }
same "load continues" "$("$cli" words 5 --load "$dir/a.img")" "$("$cli" words 105 --engine chacha20 --seed 7 | tail -5)"
same "load with its engine" "$("$cli" words 5 --load "$dir/a.img" --engine ChaCha20)" "$("$cli" words 5 --load "$dir/a.img")"
s=$("$cli" stream --load "$dir/a.img" | head -c 16 | od -An -tx8 | tr -s ' \n' ' ')
w=$("$cli" words 2 --load "$dir/a.img" | sed 's/^0x//' | tr '\n' ' ')
same "stream continues" "$(echo $s)" "$(echo $w)"
# A saved image of a loaded, jumped generator: a second stream far ahead.
expect 0 "save pcg64" -- "$cli" save "$dir/p.img" --engine pcg64 --seed 3
expect 0 "save jumped" -- "$cli" save "$dir/q.img" --load "$dir/p.img" --jump 64
same "load then jump" "$("$cli" words 3 --load "$dir/q.img")" "$("$cli" words 3 --engine pcg64 --seed 3 --jump 64)"

expect_err "is of another engine than --engine 'pcg64'" "other engine" -- "$cli" words 1 --load "$dir/a.img" --engine pcg64
expect_err "cannot read image" "missing file" -- "$cli" words 1 --load "$dir/none.img"
head -c 1431 "$dir/a.img" >"$dir/short.img"
expect_err "is not a usable generator image (corrupt state buffer)" "short file" -- "$cli" words 1 --load "$dir/short.img"
{ printf '\002'; tail -c +2 "$dir/a.img"; } >"$dir/v2.img"
expect_err "is not a usable generator image (corrupt state buffer)" "version 2" -- "$cli" words 1 --load "$dir/v2.img"
: >"$dir/empty.img"
expect_err "image file is empty" "empty file" -- "$cli" words 1 --load "$dir/empty.img"
expect_err "--load cannot be combined with --seed" "load and seed" -- "$cli" words 1 --load "$dir/a.img" --seed 1
expect_err "cannot write image" "unwritable" -- "$cli" save "$dir/no/such/dir.img" --seed 1
expect 2 "save without file" -- "$cli" save --seed 1
exit $fail
