#!/usr/bin/env bash
# Command-line tool: all files of a command are put in place together, only
# when the whole command succeeded; two outputs naming one file are refused;
# a signal during a write removes the temporary files and ends the tool by
# that signal.
set -u
. "$(dirname "$0")/cli_common.bash"
kept() {  # kept DESCRIPTION FILE: FILE still holds "keep"
    [ "$(cat "$2" 2>/dev/null)" = keep ] || { echo "FAIL ($1): $2 was changed"; fail=1; }
}
no_temporaries() {
    [ "$(ls -A "$dir" | grep -c '\.tessary-')" = 0 ] || { echo "FAIL ($1): temporary files left: $(ls -A "$dir")"; fail=1; }
}

# --- One output that cannot be written: the other keeps what it had ---------
echo keep >"$dir/out.txt"
echo keep >"$dir/st.img"
expect 2 "bad --save-state" -- "$cli" draw norm 5 --seed 1 --output "$dir/out.txt" --save-state "$dir/no/such/st.img"
kept "bad --save-state" "$dir/out.txt"
grep -q -- "--save-state: cannot write image" "$err" || { echo "FAIL: bad --save-state message: $(cat "$err")"; fail=1; }
expect 2 "bad --output" -- "$cli" draw norm 5 --seed 1 --output "$dir/no/such/out.txt" --save-state "$dir/st.img"
kept "bad --output" "$dir/st.img"
# The draw fails after both are open (an out-of-range sampler parameter is
# found by the library): neither is touched.
expect 2 "refused draw" -- "$cli" draw int 5 6 1 --seed 1 --output "$dir/out.txt" --save-state "$dir/st.img"
kept "refused draw, --output" "$dir/out.txt"
kept "refused draw, --save-state" "$dir/st.img"
# Standard output lost: the state is not saved either.
expect 2 "lost standard output" -- sh -c '"$1" words 3 --seed 1 --save-state "$2" >/dev/full' _ "$cli" "$dir/st.img"
kept "lost standard output" "$dir/st.img"
no_temporaries "failed commands"
# Success: both in place.
expect 0 "both written" -- "$cli" draw norm 5 --seed 1 --output "$dir/out.txt" --save-state "$dir/st.img"
[ "$(wc -l <"$dir/out.txt")" = 5 ] && [ "$(wc -c <"$dir/st.img")" = 1432 ] || { echo "FAIL: outputs not written"; fail=1; }

# --- Two outputs, one file: refused, the file untouched ---------------------
echo keep >"$dir/same"
ln -s same "$dir/link"
ln "$dir/same" "$dir/hard"
mkdir "$dir/sub"
for pair in "same same" "same ./same" "same link" "same hard" "sub/../same same" "new ./new" "new sub/../new"; do
    set -- $pair
    expect 2 "same file: $pair" -- "$cli" draw norm 5 --seed 1 --output "$dir/$1" --save-state "$dir/$2"
    grep -q "names the same file" "$err" || { echo "FAIL (same file $pair): message: $(cat "$err")"; fail=1; }
    kept "same file $pair" "$dir/same"
    [ -e "$dir/new" ] && { echo "FAIL (same file $pair): a new file was made"; fail=1; }
done
no_temporaries "same file"

# --- A signal during a write ------------------------------------------------
# The tool is killed while it writes a long draw; the file keeps what it had,
# no temporary file is left, and the status is the signal's. Job control
# gives the background tool the default SIGINT, as from a terminal.
set -m
exec 4>&2 2>/dev/null  # not the shell's notices of ended jobs
for sig in INT TERM HUP; do
    echo keep >"$dir/big.txt"
    "$cli" draw norm 20000000 --seed 1 --output "$dir/big.txt" 2>&4 &
    pid=$!
    for _ in $(seq 1 200); do
        ls -A "$dir" | grep -q '^\.big\.txt\.tessary-' && break
        sleep 0.05
    done
    sleep 0.2
    kill -s "$sig" "$pid"
    wait "$pid"
    st=$?
    [ "$st" = $((128 + $(kill -l "$sig"))) ] || { echo "FAIL (SIG$sig): status $st"; fail=1; }
    kept "SIG$sig" "$dir/big.txt"
    no_temporaries "SIG$sig"
done
set +m
exec 2>&4 4>&-
exit $fail
