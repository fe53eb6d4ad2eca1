#!/usr/bin/env bash
# Command-line tool: draws written as they are made. Across the boundaries of
# the tool's chunks (2^16 values, the last call taking up to twice that) and
# of the library's pieces of parameters per value (2^20), the values are
# those of one library call of N: the digests below are of the text output
# of single calls (platform-independent laws, --bitexact where exp or log
# enters). The ziggurat laws, streamed by the library, against one call made
# by a test program (TESSARY_ONE_CALL), 10^8 normals among them in bounded
# memory. Then: the prefix laws against shorter draws, a refused list entry
# in a later piece, and bounded memory on a huge draw.
set -u
. "$(dirname "$0")/cli_common.bash"

# kind and parameters (N in place of the count) | N | sha256 of the text output, --seed 7
while IFS='|' read -r args n sum; do
    [ -z "$args" ] && continue
    got=$("$cli" draw ${args/N/$n} --seed 7 | sha256sum | cut -c1-64)
    [ "$got" = "$sum" ] || { echo "FAIL (draw $args, N = $n): output differs from one call"; fail=1; }
done <<'ROWS'
unif N -1 3|131077|34f8134fbeb680bb3ac38c94b8e1a0e7aa41c73d90d01a957b30aa0c84a09196
unif N|327679|2e0bb4101650a5dde5173e03d09504093d321763e4f67536614b356a16b58f31
logis N 1 2 --bitexact|131077|cca6d754027b254e087c615b1d2b63b2a40c7d7a0580b11a0f830a95b87594e3
gumbel N 1 2 --bitexact|131077|cd0ef48eab3632da1ba5f815b445d8f0afb92aff9a8d53feb65b948faf606130
pois N 4.5|131077|a03ec3313088b861fea95fd7feb5192f7d187903413398a6884f0cebc011888c
pois N 2048|81984|f9efb6462456c45867d5fa73e55ba84d0675c4b39c1d53a51278fb80be20a984
pois N 3000000|131077|0ff3f9db1d775fc2abb9986bf84eb499c6fc9c2c1725b4a136f7c6d7b630dbac
binom N 1000 0.3|131077|25eb9915c652ddaf7ab0acd8a9447aa399b0c9151a05a7f1ffece65fd36bf21d
geom N 0.01|131077|ea05475c40d8519204ac66bda580e741fbd6b773e2ec87c6361c6c3dc4881baa
nbinom N 2.5 0.3|131077|ca8ce98e851680cc0a8005f4df4899c3c7029ae751951c272aa207cdbbe86e2f
hyper N 100 200 50|131077|d34b24cbd115ef674566f5b6963e5ce9133c5460e9b7673ebeb5a8f7d3c3eb33
pois N 7,7,7|131077|321e863ab5d4b2bb31f9d56ef37170ebc864b2d1ceab00530c5ac5ff714eb6e0
norm N 0,1 1,2,3|1048579|1a7d9dcce60473f77749089964bb672d53e5b269aa276eb70a16b271d93ca522
gamma N 0.5,1,5 2 --bitexact|1048579|cbd7ee4c6f16eba1efa5f06d13b57fa10d31aa168bbd43d97e6a306e6c4cd8a9
binom N 10,1000 0.5,0.1,0.9|1048579|f78b949b26da4078dd138f917e151c0df4fe485f79a475dabfff8b56b07d5b47
ROWS

# Within 256 MB where the tool starts within that limit (not under an
# emulator or a sanitizer, whose own reservations exceed it).
bounded=
if [ -z "${TESSARY_EMULATOR:-}" ] && (ulimit -v 262144; "$cli" --version) >/dev/null 2>&1; then
    bounded=262144
fi

# The ziggurat laws: the binary output is one call's, bit for bit.
# tool's kind and parameters | the call's law and parameters | engine | N
one_call=${TESSARY_ONE_CALL:-}
if [ -n "$one_call" ]; then
    huge=1000000
    [ -n "$bounded" ] && huge=100000000  # not emulated or under a sanitizer: too slow there
    while IFS='|' read -r args law engine n; do
        [ -z "$args" ] && continue
        (
            [ -n "$bounded" ] && ulimit -v $bounded
            "$cli" draw ${args/N/$n} --engine "$engine" --seed 7 --format binary --bitexact
        ) >"$dir/streamed" 2>"$err" || { echo "FAIL (draw $args, N = $n): status"; cat "$err"; fail=1; }
        ${TESSARY_EMULATOR:-} "$one_call" "$engine" 7 "$n" $law >"$dir/called" ||
            { echo "FAIL ($law, N = $n): reference"; fail=1; }
        cmp -s "$dir/streamed" "$dir/called" || { echo "FAIL (draw $args, N = $n): not one call's values"; fail=1; }
    done <<ROWS
norm N|normal 0 1|pcg64|131077
norm N -3 0.5|normal -3 0.5|philox|65537
exp N 2.5|exp 2.5|x256++simd|131077
exp N --rate 4|exp 0.25|chacha20|70001
lognormal N 1 0.5|lognormal 1 0.5|sfc64|131077
pareto N 2 3|pareto 2 3|ranlux++|131077
weibull N 0.7 2|weibull 0.7 2|squares|131077
weibull N 2 1|weibull 2 1|cwg128|1
norm N 1 2 --threads 4|normal 1 2|xoro++|300001
norm N|normal 0 1|x256++simd|$huge
ROWS
    rm -f "$dir/streamed" "$dir/called"
fi

# Prefix laws: the first values of a long draw are a short draw.
for args in "unif 0 1" "logis 1 2" "gumbel 1 2" "int 1 6" "uint64"; do
    set -- $args
    kind=$1; shift
    long=$("$cli" draw "$kind" 200000 "$@" --seed 3 | head -n 70000)
    short=$("$cli" draw "$kind" 70000 "$@" --seed 3)
    [ "$long" = "$short" ] || { echo "FAIL ($args): not a prefix"; fail=1; }
done

# A refused entry in the second piece fails before the first value is written.
{ yes 1 | head -n 1048576; echo -1; } >"$dir/lambda"
expect 2 "refused entry in a later piece" -- "$cli" draw pois 1048600 "@$dir/lambda" --seed 4
[ -s "$out" ] && { echo "FAIL (refused entry in a later piece): values written"; fail=1; }
grep -q "every lambda" "$err" || { echo "FAIL (refused entry in a later piece): message"; cat "$err"; fail=1; }

# Bounded memory: a draw of 10^9 values into head, under a 256 MB address
# space (one call would need 8 GB). Not where the tool cannot start within
# that limit at all (see above).
if [ -n "$bounded" ]; then
    for args in "unif 1e9" "logis 1e9" "pois 1e9 4.5" "norm 1e9 0,1 1" "norm 1e9" "exp 1e9"; do
        first=$( (ulimit -v $bounded; timeout 20 "$cli" draw $args --seed 1) | head -n 1)
        want=$(set -- $args; "$cli" draw "$1" 1 "${@:3}" --seed 1 2>/dev/null | head -n 1)
        [ -n "$first" ] || { echo "FAIL ($args): nothing within 256 MB"; fail=1; }
        [[ $args == unif* || $args == logis* ]] || continue  # the others are no prefix of a longer draw
        [ "$first" = "$want" ] || { echo "FAIL ($args): first value '$first', want '$want'"; fail=1; }
    done
fi
exit $fail
