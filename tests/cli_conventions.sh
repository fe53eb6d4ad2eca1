#!/usr/bin/env bash
# Command-line tool conventions: --version, the nearest name for a mistyped
# command or kind, 'help', each command's own help with typed arguments,
# --print-seed and --save-state for repeatable runs, --rate, and the bash
# completion generated from the command definitions.
set -u
. "$(dirname "$0")/cli_common.bash"
same() {  # same DESCRIPTION GOT WANT
    [ "$2" = "$3" ] || { echo "FAIL ($1):"; echo "  got  $2" | head -3; echo "  want $3" | head -3; fail=1; }
}
has() {  # has DESCRIPTION FIXED-TEXT FILE
    grep -qF -- "$2" "$3" || { echo "FAIL ($1): lacks '$2':"; head -5 "$3"; fail=1; }
}

for flag in --version -V -v; do
    expect 0 "$flag" -- $cli $flag
    grep -qE '^tessary [0-9]+\.[0-9]+\.[0-9]+$' "$out" || { echo "FAIL: version ($flag): $(cat "$out")"; fail=1; }
done

# Mistyped names: status 2 and the nearest name.
while IFS='|' read -r args want; do
    expect 2 "typo: $args" -- $cli $args
    has "typo: $args" "$want" "$err"
done <<'CASES'
drwa 5|unknown command 'drwa': did you mean 'draw'?
enignes|did you mean 'engines'?
draw nrom 5 --seed 1|unknown kind 'nrom' of 'tessary draw': did you mean 'norm'?
draw gamam 5 2|did you mean 'gamma'?
draw zzzzzzzz 5|see 'tessary draw --help'
help drwa|did you mean 'draw'?
CASES

# help: the tool's, a command's and a kind's own text, as --help gives it.
same "help" "$($cli help)" "$($cli --help)"
same "help draw norm" "$($cli help draw norm)" "$($cli draw norm --help)"
# Each command's help shows its own usage and examples only; the top level
# lists the commands once.
$cli --help >"$out"
same "commands listed once" "$(grep -c '^  draw ' "$out")" 1
$cli draw norm --help >"$out"
grep -q "tessary draw int 10 1 6" "$out" && { echo "FAIL: draw norm --help repeats draw's examples"; fail=1; }
grep -q "^  engines " "$out" && { echo "FAIL: draw norm --help repeats the command list"; fail=1; }
has "usage of draw norm" "Usage: tessary draw norm" "$out"
# Arguments are labelled by their type, never TEXT.
for c in "words" "draw norm" "draw int" "draw uint32" "draw mvn" "draw gamma" "save" "bench"; do
    $cli $c --help >"$out"
    grep -q " TEXT" "$out" && { echo "FAIL ($c --help): TEXT labels: $(grep ' TEXT' "$out" | head -2)"; fail=1; }
done

# --print-seed: the printed seed repeats the run.
$cli draw norm 4 --print-seed >"$out" 2>"$err"
seed=$(sed -n 's/^tessary: seed \([0-9]*\)$/\1/p' "$err")
[ -n "$seed" ] || { echo "FAIL: no seed printed: $(cat "$err")"; fail=1; }
same "printed seed repeats" "$($cli draw norm 4 --seed "$seed")" "$(cat "$out")"

# --save-state: a later run continues the stream with --load.
$cli draw int 5 1 100 --seed 3 --save-state "$dir/st.img" >"$dir/first"
$cli draw int 7 1 100 --load "$dir/st.img" >"$dir/second"
same "save-state continues" "$(cat "$dir/first" "$dir/second")" "$($cli draw int 12 1 100 --seed 3)"
$cli words 3 --seed 3 --save-state "$dir/w.img" >/dev/null
same "words save-state" "$($cli words 2 --load "$dir/w.img")" "$($cli words 5 --seed 3 | tail -2)"
echo keep >"$dir/keep.img"
expect 2 "refused draw keeps the state file" -- $cli draw norm 3 0 -1 --seed 1 --save-state "$dir/keep.img"
same "state file kept" "$(cat "$dir/keep.img")" keep

# --rate is R's rate: scale 1/rate.
same "exp --rate" "$($cli draw exp 5 --rate 4 --seed 2)" "$($cli draw exp 5 0.25 --seed 2)"
same "gamma --rate" "$($cli draw gamma 5 2 --rate 4 --seed 2)" "$($cli draw gamma 5 2 0.25 --seed 2)"
expect 2 "scale and rate" -- $cli draw exp 5 2 --rate 2 --seed 2

# Bash completion from the command definitions.
expect 0 "completion bash" -- $cli completion bash
complete_words() {  # complete_words WORD... : the completions of the last word
    bash -c '. "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _tessary; echo "${COMPREPLY[*]}"' _ "$out" "$@"
}
# Whether bash would add file names: the script turns its default (files)
# off with compopt where only its own words fit.
files_offered() {  # files_offered WORD...: yes or no
    bash -c 'off=""; compopt() { off=1; }; . "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _tessary
        [ -z "$off" ] && echo yes || echo no' _ "$out" "$@"
}
same "complete a command" "$(complete_words tessary dr)" "draw"
same "complete a kind" "$(complete_words tessary draw no)" "norm"
same "complete an option" "$(complete_words tessary draw norm 5 --sa)" "--save-state"
same "complete words options" "$(complete_words tessary words 3 --spa)" "--spawn-key"
# Values of options, and the words after help and completion: those words
# only, never file names.
engines=$($cli engines | awk '{ print $1 }' | tr '\n' ' ' | sed 's/ $//')
same "complete engines" "$(complete_words tessary words 3 --engine '')" "$engines"
same "complete an engine" "$(complete_words tessary draw norm 5 -e pcg)" "pcg64"
same "complete formats" "$(complete_words tessary draw norm 5 --format '')" "text csv binary"
same "complete bench formats" "$(complete_words tessary bench --format '')" "text csv"
same "complete help" "$(complete_words tessary help dr)" "draw"
same "complete help's kinds" "$(complete_words tessary help draw no)" "norm"
same "complete completion" "$(complete_words tessary completion '')" "bash"
for words in "tessary words 3 --engine zz" "tessary draw norm 5 -f x" "tessary help zz" "tessary help draw zz" \
    "tessary completion zz" "tessary draw zz"; do
    same "no file names: $words" "$(files_offered $words)" no
done
for words in "tessary draw norm 5 --output ''" "tessary save ''" "tessary words 3 --load ''"; do
    eval "same \"file names: \$words\" \"\$(files_offered $words)\" yes"
done
expect 2 "completion for another shell" -- $cli completion fish
exit $fail
