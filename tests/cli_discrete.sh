#!/usr/bin/env bash
# Command-line tool: the discrete kinds and weighted sampling, their output
# shapes and refused parameters (their values are pinned by cli_golden.sh).
set -u
. "$(dirname "$0")/cli_common.bash"
same() {  # same DESCRIPTION GOT WANT
    [ "$2" = "$3" ] || { echo "FAIL ($1): got '$2', want '$3'"; fail=1; }
}

# Every kind: N lines, reproducible from its seed, nothing for N = 0.
for args in "pois:4" "pois:1e12" "binom:20 0.3" "binom:1000000000000 0.5" "geom:0.1" "nbinom:3 0.4" \
    "nbinom:0.5 --mu 10" "hyper:50 50 30" "multinom:10 1,2,3" "dirichlet:1,2,0.5" "choice:--weights 1,2,3,0,4 --replace" \
    "cauchy:" "logis:1 2" "laplace:-1 0.5"; do
    kind=${args%%:*}; params=${args#*:}
    expect 0 "$kind $params" -- "$cli" draw $kind 7 $params --seed 9
    same "$kind $params lines" "$(wc -l <$out)" 7
    a=$(cat $out)
    same "$kind $params reproducible" "$("$cli" draw $kind 7 $params --seed 9)" "$a"
    expect 0 "$kind zero count" -- "$cli" draw $kind 0 $params --seed 9
    [ -s $out ] && { echo "FAIL ($kind): output for N = 0"; fail=1; }
done

# Counts as 64-bit values: text and binary agree (read with the host's od,
# so not under an emulator of another byte order).
[ -n "${TESSARY_EMULATOR:-}" ] || same "pois binary" "$("$cli" draw pois 5 1e12 --seed 2 -f binary | od -An -v -td8 | tr -s ' \n' '  ' | sed 's/^ //;s/ $//')" \
    "$("$cli" draw pois 5 1e12 --seed 2 | tr '\n' ' ' | sed 's/ $//')"
# Vectors: one draw per line, components by blanks as mvn's; counts sum to
# the size, shares to 1.
"$cli" draw multinom 50 1000 1,0,2,7 --seed 3 | awk 'NF != 4 || $1 + $2 + $3 + $4 != 1000 || $2 != 0 { bad++ } END { exit bad > 0 }' ||
    { echo "FAIL: multinom rows"; fail=1; }
# Equal weights whose sum overflows: equal shares (means 30 +- 0.1).
"$cli" draw multinom 2000 90 1e308,1e308,1e308 --seed 3 | awk '$1 + $2 + $3 != 90 { bad++ } { a += $1; c += $3 }
    END { exit bad > 0 || a / NR < 29.5 || a / NR > 30.5 || c / NR < 29.5 || c / NR > 30.5 }' ||
    { echo "FAIL: multinom with a sum that overflows"; fail=1; }
"$cli" draw dirichlet 50 0.5,2,3 --seed 3 | awk 'NF != 3 || ($1 + $2 + $3 - 1)^2 > 1e-28 { bad++ } END { exit bad > 0 }' ||
    { echo "FAIL: dirichlet rows"; fail=1; }
# csv: one named column per component, so that R's read.csv and numpy's
# genfromtxt read it (with the header as wide as every row), and the same
# values as the text form.
for args in "multinom 6 20 1,2,3,4" "dirichlet 6 1,2,0.5" "mvn 6 --sigma 2,1;1,2"; do
    "$cli" draw $args --seed 5 -f csv >"$dir/v.csv"
    awk -F, 'NR == 1 { w = NF; for (j = 1; j <= NF; j++) if ($j != "x" j) bad++ } NF != w { bad++ }
        END { exit bad > 0 || NR != 7 }' "$dir/v.csv" || { echo "FAIL ($args csv): $(head -2 "$dir/v.csv")"; fail=1; }
    same "$args csv values" "$(tail -n +2 "$dir/v.csv")" "$("$cli" draw $args --seed 5 | tr ' ' ',')"
    if command -v python3 >/dev/null && python3 -c 'import numpy' 2>/dev/null; then
        python3 -c 'import numpy, sys; a = numpy.genfromtxt(sys.argv[1], delimiter=",", names=True); sys.exit(len(a) != 6 or any(numpy.isnan(a[n]).any() for n in a.dtype.names))' \
            "$dir/v.csv" || { echo "FAIL ($args csv): numpy cannot read it"; fail=1; }
    fi
    if command -v Rscript >/dev/null; then
        Rscript -e 'x <- read.csv(commandArgs(TRUE)[1]); stopifnot(nrow(x) == 6, !anyNA(x))' "$dir/v.csv" >/dev/null 2>&1 ||
            { echo "FAIL ($args csv): R cannot read it"; fail=1; }
    fi
done
# Weights from a file (commas, blanks or lines) equal --weights; without
# replacement every index once, in the order taken.
printf '1 2\n3,0\n4\n' >"$dir/w.txt"
same "weights file" "$("$cli" draw choice 20 --weights-file "$dir/w.txt" --replace --seed 4)" \
    "$("$cli" draw choice 20 --weights 1,2,3,0,4 --replace --seed 4)"
same "without replacement" "$("$cli" draw choice 4 -w 1,2,3,0,4 --seed 4 | sort | tr '\n' ' ')" "0 1 2 4 "
same "degenerate choice" "$("$cli" draw choice 3 -w 0,5,0 --replace --seed 4 | tr '\n' ' ')" "1 1 1 "
same "lambda 0" "$("$cli" draw pois 3 0 --seed 4 | tr '\n' ' ')" "0 0 0 "

# Refused parameters: status 2, no output, and a message naming the
# argument or option at fault, never the library's own text.
while IFS=: read -r args msg; do
    expect 2 "$args" -- "$cli" draw $args --seed 1
    grep -qF -- "$msg" $err || { echo "FAIL ($args): message '$(cat $err)', want '$msg'"; fail=1; }
    grep -q "tessary_\|tessary [a-z]\|invalid arguments" $err && { echo "FAIL ($args): library text '$(cat $err)'"; fail=1; }
    [ -s $out ] && { echo "FAIL ($args): output on failure"; fail=1; }
done <<'ROWS'
pois 3 -1:LAMBDA must be a number in [0, 2^60]: '-1'
pois 3 nan:LAMBDA must be a number in [0, 2^60]
binom 3 10 1.5:PROB must be a number in [0, 1]: '1.5'
binom 3 -10 0.5:SIZE must lie in [0, 2^53]
binom 3 2.5 0.5:SIZE
geom 3 0:PROB must be a number in [2^-57, 1]
nbinom 3 0 0.5:SIZE must be a positive finite number
nbinom 3 2 0:PROB must be a number in (0, 1]
nbinom 3 1e300 1e-300:the mean SIZE (1 - PROB) / PROB must be at most 2^60
nbinom 3 2:PROB or --mu
nbinom 3 2 0.5 --mu 3:PROB or --mu
nbinom 3 2 --mu -1:--mu must be a number in [0, 2^60]
hyper 3 5 5 11:K must be at most M + NB
hyper 3 -5 5 1:M must be >= 0
hyper 3 5 -5 1:NB must be >= 0
multinom 3 -1 1,2:SIZE must lie in [0, 2^53]
multinom 3 10 1,-1:every entry of P must be finite and >= 0
multinom 3 10 0,0:P must not be all 0
multinom 3 10 1,,2:P has an empty field: '1,,2'
multinom 3 10 ,1,2:P has an empty field
multinom 3 10 1,2,:P has an empty field
multinom 3 10 1,x:invalid P entry: 'x'
dirichlet 3 1,0:every entry of A must be a positive finite number
dirichlet 3 1,,2:A has an empty field
choice 3 -w 1,0,2:without --replace, N must be at most the number of weights above 0 (2)
choice 3 -w 1,nan --replace:every entry of --weights must be finite and >= 0
choice 3 -w 1,-2 --replace:every entry of --weights must be finite and >= 0
choice 3 -w 1,,2 --replace:--weights has an empty field
choice 3:--weights or --weights-file
choice 3 -w 1 --weights-file /dev/null:--weights or --weights-file
choice 3 --weights-file /dev/null:--weights-file '/dev/null' is empty
choice 3 --weights-file /nonexistent/w:cannot open weights file
mvn 3 --sigma 1,,0;0,1:--sigma has an empty field
mvn 3 --sigma 1,0;;0,1:--sigma has an empty row
mvn 3 --sigma 1,0;0,1 --mu 1,,2:--mu has an empty field
mvn 3 --sigma 1,0;0,1 --mu 1:--mu must have 2 comma-separated entries
cauchy 3 0 0:SCALE must be a positive finite number: '0'
logis 3 0 -1:SCALE must be a positive finite number
laplace 3 0 inf:SCALE must be a positive finite number: 'inf'
ROWS
# An empty list in its own word, as a shell passes ""
expect 2 'weights ""' -- "$cli" draw choice 3 --weights "" --replace --seed 1
grep -qF -- "--weights is empty" $err || { echo "FAIL (weights \"\"): message '$(cat $err)'"; fail=1; }
expect 2 'mu ""' -- "$cli" draw mvn 3 --sigma '1,0;0,1' --mu "" --seed 1
grep -qF -- "--mu is empty" $err || { echo "FAIL (mu \"\"): message '$(cat $err)'"; fail=1; }
printf '1,\n,2\n' >"$dir/w2.txt"
expect 2 "empty field across lines" -- "$cli" draw choice 3 --weights-file "$dir/w2.txt" --replace --seed 1
grep -qF -- "has an empty field" $err || { echo "FAIL (empty field in a file): message '$(cat $err)'"; fail=1; }
exit $fail
