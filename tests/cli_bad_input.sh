#!/usr/bin/env bash
# Command-line tool with bad input: every case ends with status 2 and a
# message on standard error, never with a signal or a partial success.
set -u
cli="$1"
fail=0
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

# bad TEXT DESCRIPTION -- ARGS...: status 2, TEXT (fixed string) on stderr.
# A hang counts as a failure too (60 s).
bad() {
    local text=$1 what=$2; shift 3
    timeout 60 "$cli" "$@" >"$dir/out" 2>"$dir/err" </dev/null
    local got=$?
    if [ "$got" = 124 ]; then echo "FAIL ($what): no answer within 60 s"; fail=1; return; fi
    if [ "$got" -ge 128 ]; then echo "FAIL ($what): killed by signal $((got - 128))"; fail=1; return; fi
    if [ "$got" != 2 ]; then echo "FAIL ($what): status $got, want 2"; cat "$dir/err"; fail=1; return; fi
    [ -s "$dir/err" ] || { echo "FAIL ($what): nothing on stderr"; fail=1; }
    grep -qF -- "$text" "$dir/err" || { echo "FAIL ($what): stderr lacks '$text':"; cat "$dir/err"; fail=1; }
    # The tool's own words: never a library function's name or its text raw.
    grep -q "tessary: tessary\|tessary_\|invalid arguments" "$dir/err" && { echo "FAIL ($what): library text:"; cat "$dir/err"; fail=1; }
}

# Images: a good one, and damaged copies of it.
"$cli" save "$dir/good.img" --engine pcg64 --seed 3 || { echo "FAIL: save"; exit 1; }
: >"$dir/empty.img"
head -c 100 "$dir/good.img" >"$dir/short.img"
head -c 1431 "$dir/good.img" >"$dir/1431.img"
# patch NAME OFFSET HEXBYTES: a copy of the good image with bytes replaced.
patch() {
    cp "$dir/good.img" "$dir/$1.img"
    printf "$(echo "$3" | sed 's/../\\x&/g')" | dd of="$dir/$1.img" bs=1 seek="$2" conv=notrunc status=none
}
patch version2 0 02000000
patch engine0 4 00000000
patch engine15 4 0f000000
patch pos145 264 91000000
patch offset8 268 08000000
patch offset-1 268 ffffffff
patch even-increment 24 00          # pcg64 increment made even
patch zero-x128 4 01000000          # an x128+ image whose state words are 0
dd if=/dev/zero of="$dir/zero-x128.img" bs=1 seek=8 count=256 conv=notrunc status=none
corrupt="is not a usable generator image (corrupt state buffer)"

unknown="unknown --engine"
bad "$unknown 'nope'; 'tessary engines' lists them" "unknown engine" -- words 1 --engine nope --seed 1
bad "$unknown 'pcg46': did you mean 'pcg64'?" "misspelt engine" -- words 1 --engine pcg46 --seed 1
bad "$unknown" "engine name with a blank" -- words 1 --engine "pcg64 " --seed 1
bad "$unknown" "empty engine name" -- words 1 --engine "" --seed 1
bad "$unknown" "overlong engine name" -- words 1 --engine "$(printf 'x%.0s' {1..300})" --seed 1
bad "abc" "seed not a number" -- words 1 --seed abc
bad "4294967296" "seed beyond 32 bits" -- words 1 --seed 4294967296
bad "1.5" "fractional seed" -- words 1 --seed 1.5
bad "-1" "negative count" -- words -1 --seed 1
bad "abc" "count not a number" -- words abc --seed 1
bad "99999999999999999999" "count beyond 64 bits" -- words 99999999999999999999 --seed 1
bad "-1" "negative spawn key word" -- words 1 --seed 1 --spawn-key -1
bad "--spawn-key has an empty field" "empty spawn key word" -- words 1 --seed 1 --spawn-key 1,,2
bad "M1 must be at most M2" "range upside down" -- draw int 5 3 1 --seed 1
bad "x" "range bound not a number" -- draw int 5 1 x --seed 1
bad "K must be at most the population size N" "sample larger than population" -- draw sample 10 11 --seed 1
bad "A must be below B" "empty interval" -- draw unif 3 1 1 --seed 1
bad "SHAPE must be > 0" "negative shape" -- draw gamma 3 -1 --seed 1
bad "unsupported jump exponent (must be 32/64/96/128/192)" "jump exponent" -- words 1 --engine x256++ --seed 1 --jump 999
bad "--jump 32: only supported for pcg64, xor-family engines and ranlux++" "jump on sfc64" -- \
    words 1 --engine sfc64 --seed 1 --jump 32
bad "--state: all-zero state is invalid" "zero state" -- words 1 --engine x128+ --state 0,0
bad "--state: squares key must be non-zero" "squares key 0" -- draw int 3 1 3 --engine squares --state 5,0
bad "required" "words without a count" -- words
bad "required" "range without bounds" -- draw int 5
bad "required" "save without a file" -- save
bad "required" "no subcommand" --
# Unknown options: named, with the nearest option when one is close.
bad "unknown option '--verison': did you mean '--version'?" "misspelt --version" -- --verison
bad "unknown option '--sed' of 'tessary draw norm': did you mean '--seed'?" "misspelt --seed" -- draw norm 3 --sed 1
bad "unknown option '--sed'; see 'tessary --help'" "option before the command" -- --sed 1 words 3
bad "unknown option '--outptu' of 'tessary draw int': did you mean '--output'?" "misspelt --output" -- \
    draw int 3 1 6 --seed 1 --outptu x
bad "unknown option '--zzzzzz' of 'tessary words'; see 'tessary words --help'" "no close option" -- words 3 --zzzzzz
bad "unknown option '-v' of 'tessary draw norm'; see 'tessary draw norm --help'" "short option" -- draw norm 3 -v
bad "'-inf' is taken for an option: write the values after '--'" "negative infinity" -- draw unif 2 -inf 0 --seed 1
# Other tools' names of the laws.
bad "unknown kind 'poisson' of 'tessary draw': did you mean 'pois'?" "numpy's poisson" -- draw poisson 3 2
bad "did you mean 'unif'?" "numpy's uniform" -- draw uniform 3
bad "did you mean 'binom'?" "numpy's binomial" -- draw binomial 3 10 0.5
bad "did you mean 'norm'?" "numpy's normal" -- draw normal 3
bad "did you mean 'exp'?" "numpy's exponential" -- draw exponential 3
bad "did you mean 'chi2'?" "numpy's chisquare" -- draw chisquare 3 2
bad "did you mean 'nbinom'?" "numpy's negative_binomial" -- draw negative_binomial 3 2 0.5
bad "did you mean 'mvn'?" "numpy's multivariate_normal" -- draw multivariate_normal 3
bad "did you mean 'lognormal'?" "R's lnorm" -- draw lnorm 3
bad "did you mean 'pois'?" "help of numpy's poisson" -- help draw poisson
bad "required" "--load without a file" -- words 1 --load
bad "nonexistent" "missing image file" -- words 1 --load "$dir/nonexistent.img"
bad "$dir" "a directory as image" -- words 1 --load "$dir"
bad "empty" "empty image file" -- words 1 --load "$dir/empty.img"
for img in short 1431 version2 engine0 engine15 pos145 offset8 offset-1 even-increment zero-x128; do
    bad "$corrupt" "image $img" -- words 2 --load "$dir/$img.img"
done
bad "--load: the image '$dir/good.img' is of another engine than --engine 'sfc64'" "image of another engine" -- words 1 --load "$dir/good.img" --engine sfc64
head -c 1432 /dev/urandom >"$dir/random.img"
timeout 60 "$cli" words 1 --load "$dir/random.img" >/dev/null 2>&1
st=$?
[ "$st" = 2 ] || [ "$st" = 0 ] || { echo "FAIL (random image): status $st"; fail=1; }

exit $fail
