#!/usr/bin/env bash
# Command-line tool: draw's --format text|csv|binary and --output, the help
# texts, and the bench table.
set -u
. "$(dirname "$0")/cli_common.bash"
same() {  # same DESCRIPTION GOT WANT
    [ "$2" = "$3" ] || { echo "FAIL ($1):"; echo "  got  $2" | head -3; echo "  want $3" | head -3; fail=1; }
}

# csv: a header line, then the same values as the text form.
same "csv values" "$("$cli" draw norm 20 --seed 3 --format csv)" "$(printf 'value\n'; "$cli" draw norm 20 --seed 3)"
same "csv mvn" "$("$cli" draw mvn 4 --sigma '2,1,0;1,2,0;0,0,1' -s 3 -f csv)" \
    "$(printf 'x1,x2,x3\n'; "$cli" draw mvn 4 --sigma '2,1,0;1,2,0;0,0,1' -s 3 | tr ' ' ',')"
same "csv bytes are decimal" "$("$cli" draw bytes 3 -s 3 -f csv | tail -n +2)" "$("$cli" draw uint8 3 -s 3)"

# binary: the native layout. Known bits of two uniforms (0x2800 and 0x3800
# times 2^-52), integers and words read back exactly.
st="--engine x256++ --state 1,2,3,4"
same "binary doubles" "$("$cli" draw unif 2 $st -f binary | od -An -tx8 | tr -s ' \n' ' ')" \
    " 3d84000000000000 3d8c000000000000 "
same "binary int32" "$("$cli" draw int 1000 -50 50 -s 4 -f binary | od -An -v -td4 -w4 | tr -d ' ')" \
    "$("$cli" draw int 1000 -50 50 -s 4)"
same "binary uint64 are the words" "$("$cli" draw uint64 3 -e pcg64 -s 4 -f binary | od -An -tx8 -w8 | tr -d ' ')" \
    "$("$cli" words 3 -e pcg64 -s 4 | sed 's/^0x//')"
same "binary bytes" "$("$cli" draw bytes 8 -e x128+ -s 7 -f binary | od -An -tx1 | tr -d ' \n')" \
    "$("$cli" draw bytes 8 -e x128+ -s 7)"
same "binary size" "$("$cli" draw gamma 1000 2 -s 1 -f binary | wc -c)" 8000
same "binary mvn, draw by draw" "$("$cli" draw mvn 5 --sigma '1,0;0,1' -s 2 -f binary | wc -c)" 80
same "binary perm" "$("$cli" draw perm 6 -s 2 -f binary | od -An -v -td4 -w4 | tr -d ' ')" "$("$cli" draw perm 6 -s 2)"

# --output: the same bytes as standard output; nothing on stderr when it is
# not a terminal (no progress codes in a log).
expect 0 "output file" -- "$cli" draw uint32 200000 -s 5 -f binary --output "$dir/u.bin"
[ -s "$dir/out" ] && { echo "FAIL: output file also printed"; fail=1; }
[ -s "$dir/err" ] && { echo "FAIL: stderr not empty: $(head -c 200 "$dir/err")"; fail=1; }
cmp -s "$dir/u.bin" <("$cli" draw uint32 200000 -s 5 -f binary) || { echo "FAIL: --output differs from stdout"; fail=1; }
expect 0 "output text" -- "$cli" draw exp 10 -s 5 -o "$dir/e.txt"
same "output text content" "$(cat "$dir/e.txt")" "$("$cli" draw exp 10 -s 5)"

# With standard error on a terminal, a long draw to a file reports progress
# there (and only there). `script` provides the terminal when installed.
if command -v script >/dev/null 2>&1; then
    script -qc "'$cli' draw norm 1000000 -s 1 -f binary -o '$dir/n.bin'" /dev/null >"$dir/tty" 2>&1
    grep -q "drawing 1000000 values" "$dir/tty" || { echo "FAIL: no progress on a terminal"; fail=1; }
    same "file beside progress" "$(wc -c <"$dir/n.bin")" 8000000
fi

# Bad output requests: status 2 and a message; a refused draw leaves no file.
expect 2 "unwritable" -- "$cli" draw norm 3 -s 1 --output "$dir/no/such/file"
grep -q "cannot write '$dir/no/such/file'" "$dir/err" || { echo "FAIL: unwritable message: $(cat "$dir/err")"; fail=1; }
expect 2 "bad format" -- "$cli" draw norm 3 -s 1 --format xml
grep -q "unknown --format 'xml'" "$dir/err" || { echo "FAIL: format message: $(cat "$dir/err")"; fail=1; }
[ -s "$dir/out" ] && { echo "FAIL: output on a bad format"; fail=1; }
expect 2 "refused draw to a file" -- "$cli" draw int 3 5 4 -s 1 -o "$dir/r.txt"
[ -e "$dir/r.txt" ] && { echo "FAIL: refused draw left a file"; fail=1; }
expect 2 "refused csv draw" -- "$cli" draw beta 3 0 1 -s 1 -f csv
[ -s "$dir/out" ] && { echo "FAIL: csv header printed for a refused draw"; fail=1; }

# Help: every subcommand and every draw kind is listed.
help=$("$cli" --help)
for c in engines words stream draw save bench; do
    grep -q "^  $c " <<<"$help" || { echo "FAIL: --help lacks $c"; fail=1; }
done
dhelp=$("$cli" draw --help)
for k in int long uint8 uint16 uint32 uint64 bytes perm sample unif norm exp lognormal gumbel pareto weibull \
    skew-normal gamma chi2 beta t f mvn; do
    grep -qE "^  $k( |$)" <<<"$dhelp" || { echo "FAIL: draw --help lacks $k"; fail=1; }
done

# bench: a row per engine and sampler asked for; csv form; bad options.
expect 0 "bench" -- "$cli" bench --size 1000 --min-time 0 --filter gamma_2
grep -q "^gamma_2 " "$dir/out" || { echo "FAIL: bench row"; cat "$dir/out"; fail=1; }
expect 0 "bench csv" -- "$cli" bench --size 1000 --min-time 0 --filter x128 --format csv
same "bench csv" "$(cut -d, -f1-3 "$dir/out")" "$(printf 'kind,name,n\nengine,x128+,1000')"
expect 2 "bench size 0" -- "$cli" bench --size 0
expect 2 "bench no match" -- "$cli" bench --filter nothing-like-this
exit $fail
