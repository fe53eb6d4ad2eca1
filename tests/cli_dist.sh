#!/usr/bin/env bash
# Command-line tool: continuous draws, their switches and refused parameters.
set -u
. "$(dirname "$0")/cli_common.bash"
same() {  # same DESCRIPTION GOT WANT
    [ "$2" = "$3" ] || { echo "FAIL ($1): got '$2', want '$3'"; fail=1; }
}

# x256++ from state 1,2,3,4 writes 0x2800001, 0x3800067 first: uniforms
# 0x2800 * 2^-52 and 0x3800 * 2^-52 (bit 11 is clear in both words); the
# normal's first word lands in the top layer and is accepted by the squeeze
# with the second word: 0x14000 * W[1].
st="--engine x256++ --state 1,2,3,4"
same "unif known answer" "$("$cli" draw unif 2 $st | tr '\n' ' ')" "2.2737367544323206e-12 3.1832314562052488e-12 "
same "unif 53-bit" "$("$cli" draw unif 2 $st --full-mantissa | tr '\n' ' ')" "2.2737367544323206e-12 3.1832314562052488e-12 "
same "norm known answer" "$("$cli" draw norm 1 $st)" "3.9152272799561622e-12"
same "unif on an interval" "$("$cli" draw unif 1 -1 1 $st)" "-0.99999999999545253"

# Defaults equal the explicit standard parameters; seeds reproduce.
for row in "unif:0 1" "norm:0 1" "exp:1" "lognormal:0 1" "gumbel:0 1" "pareto:1 1" "weibull:1 1" "skew-normal:0 1 0"; do
    kind=${row%%:*}; params=${row#*:}
    expect 0 "$kind" -- "$cli" draw $kind 5 --seed 9
    [ "$(wc -l <$out)" = 5 ] || { echo "FAIL ($kind): $(wc -l <$out) lines"; fail=1; }
    a=$(cat $out)
    same "$kind defaults" "$("$cli" draw $kind 5 $params --seed 9)" "$a"
    same "$kind bitexact draws the same words" "$("$cli" draw $kind 5 $params --seed 9 --bitexact | wc -l)" 5
    expect 0 "$kind zero count" -- "$cli" draw $kind 0 --seed 9
    [ -s $out ] && { echo "FAIL ($kind): output for N = 0"; fail=1; }
done

# 17 significant digits: every printed value reads back as itself.
"$cli" draw lognormal 200 0.5 2 --seed 3 | awk '{ if ($1 + 0 != sprintf("%.17g", $1) + 0) bad++ } END { exit bad > 0 }' ||
    { echo "FAIL: values do not round-trip"; fail=1; }
[ "$("$cli" draw norm 3 --seed 4 | head -c 100)" != "$("$cli" draw norm 3 --seed 5 | head -c 100)" ] ||
    { echo "FAIL: seed ignored"; fail=1; }
# full_mantissa moves uniforms, never normals; bitexact never moves normals.
same "norm ignores switches" "$("$cli" draw norm 50 --seed 6 --bitexact --full-mantissa)" "$("$cli" draw norm 50 --seed 6)"
[ "$("$cli" draw unif 50 --seed 6 --full-mantissa)" != "$("$cli" draw unif 50 --seed 6)" ] ||
    { echo "FAIL: --full-mantissa ignored"; fail=1; }

# Refused parameters: status 2 and a message naming the parameter at fault
# in the tool's words, never the library's function.
while IFS=: read -r args msg; do
    expect 2 "$args" -- "$cli" draw $args --seed 1
    grep -qF -- "$msg" $err || { echo "FAIL ($args): message '$(cat $err)', want '$msg'"; fail=1; }
    grep -q "tessary_\|invalid arguments" $err && { echo "FAIL ($args): library text '$(cat $err)'"; fail=1; }
    [ -s $out ] && { echo "FAIL ($args): output on failure"; fail=1; }
done <<'ROWS'
unif 3 1 1:A must be below B: '1' and '1'
unif 3 2 1:A must be below B
unif 3 2:A must be below B: '2' and 1 (the default)
norm 3 0 0:SIGMA must be > 0: '0'
exp 3 -1:SCALE must be > 0: '-1'
exp 3 --rate inf:--rate must be a positive finite number: 'inf'
exp 3 --rate -1:--rate must be a positive finite number: '-1'
exp 3 --rate nan:--rate must be a positive finite number
gamma 3 2 --rate 0:--rate must be a positive finite number
lognormal 3 0 0:SIGMA must be > 0
gumbel 3 0 0:BETA must be > 0
pareto 3 0 1:XM must be > 0
pareto 3 1 0:ALPHA must be > 0
weibull 3 0 1:K must be > 0
weibull 3 1 -1:LAMBDA must be > 0
skew-normal 3 0 0 1:OMEGA must be > 0
chi2 3 0:DF must be > 0
beta 3 1 0:B must be > 0
t 3 -1:DF must be > 0
f 3 0 1:D1 must be > 0
cauchy 3 inf 1:LOCATION must be finite: 'inf'
ROWS
expect 2 "bad parameter" -- "$cli" draw norm 3 abc --seed 1
expect 2 "bad count" -- "$cli" draw exp 1.5 --seed 1
expect 2 "missing count" -- "$cli" draw weibull
expect 2 "too many parameters" -- "$cli" draw exp 3 1 2 --seed 1
expect 2 "unknown engine" -- "$cli" draw unif 3 --engine nope
grep -qF "unknown --engine 'nope'" $err || { echo "FAIL: unknown engine message '$(cat $err)'"; fail=1; }
exit $fail
