#!/usr/bin/env bash
# Command-line tool: draw gamma|chi2|beta|t|f|mvn.
set -u
. "$(dirname "$0")/cli_common.bash"
lines() { [ "$(wc -l <"$out")" = "$1" ] || { echo "FAIL ($2): $(wc -l <"$out") lines, want $1"; fail=1; }; }

expect 0 "gamma" -- "$cli" draw gamma 5 2.5 3 --seed 1
lines 5 "gamma"
awk '!($1 > 0) { exit 1 }' "$out" || { echo "FAIL: gamma values not positive"; fail=1; }
grep -qE '^[0-9]\.[0-9]{16}(e[-+][0-9]+)?$' "$out" || { echo "FAIL: 17 significant digits"; cat "$out"; fail=1; }
[ "$("$cli" draw gamma 5 2.5 3 -s 1)" = "$(cat "$out")" ] || { echo "FAIL: gamma not reproducible"; fail=1; }
[ "$("$cli" draw gamma 4 0.5 -s 3)" = "$("$cli" draw gamma 4 0.5 1 -s 3)" ] || { echo "FAIL: default scale"; fail=1; }

# chi2 with df is gamma with df/2 and scale 2.
[ "$("$cli" draw chi2 300 3 -s 9 -e pcg64)" = "$("$cli" draw gamma 300 1.5 2 -s 9 -e pcg64)" ] ||
    { echo "FAIL: chi2 != gamma(df/2, 2)"; fail=1; }

expect 0 "beta" -- "$cli" draw beta 200 0.5 0.5 -s 2
lines 200 "beta"
awk '!($1 > 0 && $1 < 1) { exit 1 }' "$out" || { echo "FAIL: beta outside (0,1)"; fail=1; }
expect 0 "t" -- "$cli" draw t 7 3 -s 2
lines 7 "t"
expect 0 "f" -- "$cli" draw f 7 3 4 -s 2 --bitexact --full-mantissa
lines 7 "f"
expect 0 "count 0" -- "$cli" draw beta 0 1 1 -s 2
lines 0 "count 0"
expect 0 "nan shape" -- "$cli" draw gamma 2 nan -s 2
[ "$(sort -u "$out")" = "nan" ] || { echo "FAIL: NaN shape gives '$(cat "$out")'"; fail=1; }

expect 2 "shape 0" -- "$cli" draw gamma 3 0 -s 1
grep -qF "SHAPE must be > 0: '0'" "$err" || { echo "FAIL: gamma message: $(cat "$err")"; fail=1; }
expect 2 "beta missing b" -- "$cli" draw beta 3 1 -s 1
expect 2 "bad df" -- "$cli" draw t 3 x -s 1
expect 2 "df 0" -- "$cli" draw chi2 3 0 -s 1

# mvn: inline and file forms agree; one draw per line, d components.
printf '2 0.5 0\n0.5, 1, 0.3\n0 0.3 1.5\n' >"$dir/sigma.txt"
expect 0 "mvn file" -- "$cli" draw mvn 10 --sigma "$dir/sigma.txt" --mu 1,2,3 -s 4
lines 10 "mvn file"
awk 'NF != 3 { exit 1 }' "$out" || { echo "FAIL: mvn fields"; fail=1; }
[ "$("$cli" draw mvn 10 --sigma '2,0.5,0;0.5,1,0.3;0,0.3,1.5' --mu 1,2,3 -s 4)" = "$(cat "$out")" ] ||
    { echo "FAIL: mvn inline != file"; fail=1; }
expect 0 "mvn singular" -- "$cli" draw mvn 20 --sigma '1,1;1,1' -s 5 --layout T
awk '$1 != $2 { exit 1 }' "$out" || { echo "FAIL: singular mvn components differ"; fail=1; }
a=$("$cli" draw mvn 5 --sigma '1,0;0,1' -s 6 --layout N); b=$("$cli" draw mvn 5 --sigma '1,0;0,1' -s 6 --layout T)
[ "$a" != "$b" ] || { echo "FAIL: layouts N and T draw alike"; fail=1; }
expect 2 "mvn not square" -- "$cli" draw mvn 3 --sigma '1,2;3' -s 1
expect 2 "mvn mu length" -- "$cli" draw mvn 3 --sigma '1,0;0,1' --mu 1 -s 1
expect 2 "mvn layout" -- "$cli" draw mvn 3 --sigma '1' --layout t -s 1
expect 2 "mvn bad entry" -- "$cli" draw mvn 3 --sigma '1,a;0,1' -s 1
expect 2 "mvn no sigma" -- "$cli" draw mvn 3 -s 1
exit $fail
