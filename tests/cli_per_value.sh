#!/usr/bin/env bash
# Command-line tool: parameters per value. A parameter given as a list a,b,...
# or @FILE is recycled over the values as R recycles; lists of equal entries
# draw what one number draws; a refused entry fails the whole command and
# leaves the output file as it was.
set -u
. "$(dirname "$0")/cli_common.bash"
same() {  # same DESCRIPTION GOT WANT
    [ "$2" = "$3" ] || { echo "FAIL ($1): got '$2', want '$3'"; fail=1; }
}
# The arguments with every list written to a file of its own, one entry per
# line (a file takes lines and blanks as separators), passed as @FILE.
as_files() {
    local a i=0
    for a in "$@"; do
        if [[ $a == *,* ]]; then
            i=$((i + 1))
            printf '%s\n' "${a//,/$'\n'}" >"$dir/list$i"
            printf '%s\n' "@$dir/list$i"
        else
            printf '%s\n' "$a"
        fi
    done
}

# kind N | lists | equal entries | the one number each of those stands for
while IFS='|' read -r head lists equal scalar; do
    [ -z "$head" ] && continue
    want=$("$cli" draw $head $lists --seed 5)
    [ -n "$want" ] || { echo "FAIL ($head $lists): no output"; fail=1; }
    mapfile -t from_files < <(as_files $lists)
    same "$head: lists from files" "$("$cli" draw $head "${from_files[@]}" --seed 5)" "$want"
    same "$head: equal entries" "$("$cli" draw $head $equal --seed 5)" "$("$cli" draw $head $scalar --seed 5)"
done <<'ROWS'
norm 7|0,10 1,2,3|4,4 2,2,2|4 2
unif 5|0,10 1,20|-1,-1 3,3|-1 3
exp 5|1,100|2,2,2|2
exp 5|--rate 1,0.5|--rate 2,2|--rate 2
lognormal 5|0,1 1,0.5|0,0 1,1|0 1
gumbel 5|0,1 1,2|1,1 2,2|1 2
pareto 5|1,2 1,3|2,2 3,3|2 3
weibull 5|1,2 1,3|2,2 3,3|2 3
skew-normal 5|0,1 1,2 0,4|0,0 1,1 4,4|0 1 4
gamma 9|0.5,1,5 2|3,3 2,2|3 2
chi2 5|1,3|4,4|4
beta 5|2,0.5 3|2,2 3,3|2 3
t 5|1,5|3,3|3
f 5|1,2 3,4|5,5 6,6|5 6
cauchy 5|0,1 1,2|1,1 2,2|1 2
logis 5|0,1 1,2|1,1 2,2|1 2
laplace 5|0,1 1,2|1,1 2,2|1 2
int 9|1,100,-5 106,200|1,1 6,6,6|1 6
pois 9|0.5,3,200|4,4|4
binom 9|10,1000 0.5,0.1,0.9|10,10 0.3,0.3|10 0.3
geom 9|0.5,0.01|0.2,0.2|0.2
nbinom 9|3,0.5 0.5,0.1|3,3 0.4,0.4|3 0.4
nbinom 9|3,5 --mu 2,50|3,3 --mu 7,7|3 --mu 7
hyper 9|10,100 10,3 5|10,10 20 5,5|10 20 5
ROWS

# Recycling, seen through degenerate entries (a == b gives a), and lists
# longer than N (their first N entries).
same "recycled" "$("$cli" draw unif 5 1,2,3 1,2,3 --seed 1 | tr '\n' ' ')" "1 2 3 1 2 "
same "longer than N" "$("$cli" draw int 2 7,8,9 7,8,9 --seed 1 | tr '\n' ' ')" "7 8 "
# --rate takes a list of R's rates, each the scale 1/rate.
same "rates" "$("$cli" draw gamma 5 1,2 --rate 2,4 --seed 1)" "$("$cli" draw gamma 5 1,2 0.5,0.25 --seed 1)"
# nan entries: the value is nan (NA for counts, also in csv); the others are drawn.
same "nan double" "$("$cli" draw norm 3 0,nan 0.5 --seed 1 | sed -n 2p)" "nan"
same "nan count" "$("$cli" draw pois 3 nan,2 --seed 1 -f csv | tr '\n' ' ' | cut -d' ' -f1,2,4)" "value NA NA"

# Refused entries: status 2, the library's reason, the output file kept as
# it was and no file made where there was none.
while IFS='|' read -r args msg; do
    echo keep >"$dir/kept.txt"
    expect 2 "$args" -- "$cli" draw $args --seed 1 -o "$dir/kept.txt"
    grep -qF -- "$msg" "$err" || { echo "FAIL ($args): message '$(cat "$err")', want '$msg'"; fail=1; }
    same "$args: output file" "$(cat "$dir/kept.txt")" keep
    expect 2 "$args, new file" -- "$cli" draw $args --seed 1 -o "$dir/new.txt"
    [ -e "$dir/new.txt" ] && { echo "FAIL ($args): output file made"; fail=1; }
done <<'ROWS'
norm 5 0 1,-1|draw norm: every sigma must be finite and >= 0
pois 5 1,-3|draw pois: every lambda must be a number in [0, 2^60]
int 5 1,9 5,2|draw int
binom 5 10,2.5 0.5|draw binom
norm 5 0,1 1,x|invalid SIGMA entry: 'x'
norm 5 0,,1|MU has an empty field: '0,,1'
norm 5 @/nonexistent/mu 1|MU: cannot open file '/nonexistent/mu'
int 5 1,3000000000 9|M1 entry out of range: '3000000000'
ROWS
# A file without numbers, and standard input for two parameters.
: >"$dir/empty"
expect 2 "empty file" -- "$cli" draw norm 5 @"$dir/empty" 1 --seed 1
grep -qF "MU '$dir/empty' is empty" "$err" || { echo "FAIL (empty file): $(cat "$err")"; fail=1; }
same "@- reads standard input" "$(printf '1\n2 3' | "$cli" draw unif 3 @- 1,2,3 --seed 1 | tr '\n' ' ')" "1 2 3 "
expect 2 "@- twice" -- sh -c 'echo 1 | "$1" draw unif 3 @- @- --seed 1' _ "$cli"
grep -qF "read for one parameter only" "$err" || { echo "FAIL (@- twice): $(cat "$err")"; fail=1; }
# The checks of one number keep naming the parameter, lists or not.
expect 2 "one number checked" -- "$cli" draw norm 5 0,1 0 --seed 1
grep -qF "SIGMA must be > 0: '0'" "$err" || { echo "FAIL (one number checked): $(cat "$err")"; fail=1; }

# The help says so.
"$cli" draw gamma --help | grep -q "Parameters per value" || { echo "FAIL: draw gamma --help"; fail=1; }
exit $fail
