#!/usr/bin/env bash
# Command-line tool, faults found from outside: a failed command never loses
# or damages the file it was given, every failure is a message and status 2
# (never a signal), lost output is a failure, a closed pipe is not, numbers
# read as written, and draw sample's order is uniform.
set -u
. "$(dirname "$0")/cli_common.bash"

# no_signal DESCRIPTION STATUS WANT: the status is WANT, not a signal.
status_is() {
    [ "$2" = "$3" ] || { echo "FAIL ($1): status $2, want $3"; cat "$err" 2>/dev/null | head -3; fail=1; }
}

# --- A failed draw keeps what was at --output -------------------------------
# Refused parameters, a refused sampler and a bad format; the path a regular
# file, a symbolic link to one, or a device.
echo keep >"$dir/keep.txt"
ln -s keep.txt "$dir/link.txt"
for args in "norm 5 0 -1" "gamma 3 -1" "int 3 5 4" "unif 3 1 1" "norm 3 x"; do
    for target in keep.txt link.txt; do
        expect 2 "failed draw $args > $target" -- "$cli" draw $args --seed 1 --output "$dir/$target"
        [ "$(cat "$dir/keep.txt" 2>/dev/null)" = keep ] || { echo "FAIL: '$args' lost $target"; fail=1; }
        echo keep >"$dir/keep.txt"
    done
done
[ -L "$dir/link.txt" ] || { echo "FAIL: the symbolic link was replaced"; fail=1; }
expect 0 "draw through a link" -- "$cli" draw norm 2 --seed 1 --output "$dir/link.txt"
[ -L "$dir/link.txt" ] && [ "$(wc -l <"$dir/keep.txt")" = 2 ] || { echo "FAIL: write through a link"; fail=1; }
# No temporary file is left beside it, after success or failure.
[ "$(ls -A "$dir" | grep -c tessary)" = 0 ] || { echo "FAIL: temporary files left: $(ls -A "$dir")"; fail=1; }
# The permissions of a replaced file are kept.
chmod 640 "$dir/keep.txt"
"$cli" draw norm 2 --seed 1 --output "$dir/keep.txt"
[ "$(stat -c %a "$dir/keep.txt")" = 640 ] || { echo "FAIL: mode not kept: $(stat -c %a "$dir/keep.txt")"; fail=1; }
# A device is written, never removed (a fifo stands in for /dev/null, which
# a root run must never remove either).
mkfifo "$dir/fifo"
cat "$dir/fifo" >"$dir/fifo.out" &
expect 2 "failed draw into a fifo" -- "$cli" draw norm 5 0 -1 --seed 1 --output "$dir/fifo"
# A refusal found before the output is opened leaves the reader waiting:
# a writer that opens and closes ends it either way.
exec 3<>"$dir/fifo"; exec 3>&-
wait
[ -p "$dir/fifo" ] || { echo "FAIL: the fifo was removed"; fail=1; }
expect 0 "draw to /dev/null" -- "$cli" draw norm 3 --seed 1 --output /dev/null
[ -c /dev/null ] || { echo "FAIL: /dev/null is gone"; fail=1; }
expect 2 "draw to a folder" -- "$cli" draw norm 3 --seed 1 --output "$dir"
# save: a failed save keeps the old image.
"$cli" save "$dir/gen.img" --seed 1
cp "$dir/gen.img" "$dir/gen.copy"
expect 2 "failed save" -- "$cli" save "$dir/gen.img" --engine x128+ --state 0,0
cmp -s "$dir/gen.img" "$dir/gen.copy" || { echo "FAIL: a failed save damaged the image"; fail=1; }

# --- Every failure is a message and status 2 --------------------------------
for args in 'gamma 3 ""' 'f 3 "" ""' 'beta 3 2 ""' 'norm 3 ""' 'chi2 3 ""'; do
    eval "set -- $args"
    expect 2 "empty parameter: draw $args" -- "$cli" draw "$@" --seed 1
    grep -q "invalid" "$err" || { echo "FAIL: empty parameter message: $(cat "$err")"; fail=1; }
done
# Out of memory (a 2 GB limit). A sanitizer build cannot start under an
# address-space limit (its shadow memory alone is larger), so it skips this.
if [ -z "${ASAN_OPTIONS:-}${TSAN_OPTIONS:-}" ]; then
    ( ulimit -v 2000000
      "$cli" draw perm 2147483646 --seed 1 >/dev/null 2>"$dir/oom1"; echo $? >"$dir/st1"
      "$cli" draw sample 2147483646 2147483645 --seed 1 >/dev/null 2>"$dir/oom2"; echo $? >"$dir/st2" )
    status_is "perm out of memory" "$(cat "$dir/st1")" 2
    status_is "sample out of memory" "$(cat "$dir/st2")" 2
    grep -q "out of memory" "$dir/oom1" || { echo "FAIL: out-of-memory message: $(cat "$dir/oom1")"; fail=1; }
fi
expect 2 "Sigma from /dev/zero" -- timeout 60 "$cli" draw mvn 1 --sigma /dev/zero --seed 1
grep -q "too large" "$err" || { echo "FAIL: endless Sigma message: $(cat "$err")"; fail=1; }

# --- Lost output fails; a closed pipe ends quietly --------------------------
for args in "words 5 --seed 1" "engines" "draw norm 5 --seed 1" "draw int 5 1 6 --seed 1" \
    "bench --size 1000 --min-time 0 --filter x128" "--help" "draw --help"; do
    $cli $args >/dev/full 2>"$err"
    status_is "$args > /dev/full" $? 2
    grep -q "write failed" "$err" || { echo "FAIL ($args > /dev/full): message: $(cat "$err")"; fail=1; }
done
for args in "draw norm 1000000 --seed 1" "draw int 1000000 1 6 --seed 1" "draw mvn 300000 --sigma 1,0;0,1 --seed 1" \
    "words 1000000 --seed 1" "stream --seed 1" "draw bytes 10000000 --seed 1"; do
    $cli $args 2>"$err" | head -c 10 >/dev/null
    status_is "$args | head" "${PIPESTATUS[0]}" 0
    [ -s "$err" ] && { echo "FAIL ($args | head): stderr: $(cat "$err")"; fail=1; }
done

# --- Numbers read as written ------------------------------------------------
same_out() {  # same_out DESCRIPTION "ARGS A" "ARGS B": equal output
    [ "$($cli $2 2>&1)" = "$($cli $3 2>&1)" ] || { echo "FAIL ($1): '$2' differs from '$3'"; fail=1; }
}
same_out "leading zero count" "draw int 010 1 6 --seed 1" "draw int 10 1 6 --seed 1"
same_out "leading zero seed" "words 2 --seed 010" "words 2 --seed 10"
same_out "leading zero seed 08" "words 2 --seed 08" "words 2 --seed 8"
same_out "hexadecimal seed" "words 2 --seed 0x10" "words 2 --seed 16"
same_out "scientific count" "draw norm 1e3 --seed 1" "draw norm 1000 --seed 1"
same_out "scientific count with a point" "draw norm 2.5e2 --seed 1" "draw norm 250 --seed 1"
same_out "scientific bounds" "draw long 3 -1e12 1e12 --seed 1" "draw long 3 -1000000000000 1000000000000 --seed 1"
same_out "infinity stays" "draw unif 2 0 inf --seed 1" "draw unif 2 0 Infinity --seed 1"
bad_number() {  # bad_number TEXT-ON-STDERR -- ARGS...
    local text=$1; shift 2
    expect 2 "$*" -- "$cli" "$@"
    grep -qF -- "$text" "$err" || { echo "FAIL ($*): stderr lacks '$text': $(cat "$err")"; fail=1; }
}
bad_number "out of range: '1e999'" -- draw norm 3 1e999 --seed 1
bad_number "out of range: '-1e999'" -- draw unif 3 -1e999 0 --seed 1
bad_number "must not be negative: '-5'" -- draw perm -5 --seed 1
bad_number "must not be negative: '-1'" -- draw sample -1 0 --seed 1
bad_number "must not be negative: '-2'" -- draw sample 10 -2 --seed 1
bad_number "whole number: '1.5e0'" -- draw norm 1.5e0 --seed 1
bad_number "out of range: '1e20'" -- draw norm 1e20 --seed 1
bad_number "invalid count: '08x'" -- draw norm 08x --seed 1

# --- draw mvn takes only covariance matrices, of any scale -----------------
for sigma in '1,2;2,1' '1,0;0.5,1' '1,nan;nan,1' '1,0;0,inf' '1,0;0,-1' '1e-300,0;0,-1e-290'; do
    expect 2 "mvn Sigma $sigma" -- "$cli" draw mvn 3 --sigma "$sigma" --seed 1
    grep -q -- "--sigma must be" "$err" || { echo "FAIL (mvn Sigma $sigma): message: $(cat "$err")"; fail=1; }
done
expect 0 "mvn tiny Sigma" -- "$cli" draw mvn 20000 --sigma '1e-16,1e-16;1e-16,1e-16' --seed 1
awk '$1 != $2 || $1 == 0 { bad++ } { s += $1 * $1 } END { v = s / NR; exit !(bad == 0 && v > 0.95e-16 && v < 1.05e-16) }' \
    "$out" || { echo "FAIL: mvn with a tiny Sigma lost its covariance"; fail=1; }
expect 0 "mvn nearly symmetric Sigma" -- "$cli" draw mvn 3 --sigma '2,0.3333333333333333;0.33333333333333331,2' --seed 1

# --- draw sample: every value is equally likely first -----------------------
# 3 of 10 under 300 seeds: each value leads about 30 times, and at least 10
# times by a wide margin; before, 8 and 9 never led.
firsts=$(for s in $(seq 1 300); do "$cli" draw sample 10 3 --seed "$s" | head -1; done | sort -n | uniq -c |
    awk '$1 >= 10 { n++ } END { print n + 0 }')
[ "$firsts" = 10 ] || { echo "FAIL: draw sample order not uniform: $firsts of 10 values lead often enough"; fail=1; }
exit $fail
