#!/usr/bin/env bash
# Statistical batteries for every engine: `tessary stream` feeds dieharder's
# raw-input generator (-g 200, 32-bit words read from standard input).
#
#   tools/dieharder.sh [--cli PATH] [--engines "E1 E2 ..."] [--seed S] [--jobs N]
#                      [--full] [--reference] [--out DIR]
#
#   --cli PATH     the tessary tool (default: build/cli/tessary)
#   --engines      engines to test (default: all fourteen)
#   --seed S       seed of the streams (default 1)
#   --jobs N       engines tested at once (default: number of CPUs)
#   --full         the whole dieharder battery (dieharder -a) instead of the
#                  short one; about an hour per engine
#   --reference    also test the published xorshift128+ (shifts 23, 18, 5),
#                  compiled from the few lines below, to compare with x128+
#   --out DIR      keep the logs in DIR (default: a temporary directory)
#
# Verdicts: a FAILED row (p below 10^-6 or above 1 - 10^-6) fails the engine.
# A WEAK row (p outside [0.005, 0.995], one row in a hundred for a perfect
# generator) makes the test run again with another seed, up to twice; the
# engine fails when the same row comes out weak three times in a row (a
# chance of 10^-6 per row for a perfect generator). The summary lists every
# row that was ever weak or failed. The full battery reports weak rows
# without reruns.
# Exit status: 0 when every engine passes, 1 otherwise, 2 on bad usage.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
cli="$root/build/cli/tessary"
engines=""
seed=1
jobs="$(nproc)"
full=0
reference=0
out=""
while [ $# -gt 0 ]; do
    case "$1" in
    --cli) cli="$2"; shift 2 ;;
    --engines) engines="$2"; shift 2 ;;
    --seed) seed="$2"; shift 2 ;;
    --jobs) jobs="$2"; shift 2 ;;
    --full) full=1; shift ;;
    --reference) reference=1; shift ;;
    --out) out="$2"; shift 2 ;;
    *) echo "usage: $0 [--cli PATH] [--engines LIST] [--seed S] [--jobs N] [--full] [--reference] [--out DIR]" >&2
       exit 2 ;;
    esac
done
command -v dieharder >/dev/null || { echo "dieharder is not installed" >&2; exit 2; }
[ -x "$cli" ] || { echo "no tessary tool at $cli (build it, or pass --cli)" >&2; exit 2; }
[ -n "$engines" ] || engines="$("$cli" engines | awk '{print $1}')"
if [ -z "$out" ]; then
    out="$(mktemp -d)"
    trap 'rm -rf "$out"' EXIT
fi
mkdir -p "$out"

# The short battery: dieharder tests (with their options) that together take
# about a minute and a half per engine. They cover the birthday spacings,
# overlapping permutations, binary ranks (which catch linear generators),
# bit streams, OPSO, OQSO, byte counts, parking lot, spheres, squeeze, runs,
# craps, the STS monobit and runs tests, bit distributions, permutations and
# lagged sums over the low bits, and the byte distribution, DCT, fill-tree
# and monobit tests. sts_serial (-d 102) is left to the full run: its thirty
# correlated rows give p-values above 1 - 10^-6 (dieharder's FAILED) for good
# generators about once in 400 rows, so a gate on it fails by chance about
# every other run (docs/quality.md).
short_battery=(
    "-d 0" "-d 1" "-d 2" "-d 3" "-d 4" "-d 5" "-d 6" "-d 8" "-d 9" "-d 10" "-d 11"
    "-d 12" "-d 13" "-d 15" "-d 16" "-d 100" "-d 101" "-d 200 -n 6" "-d 202 -n 5"
    "-d 203 -n 3" "-d 205" "-d 206" "-d 207" "-d 208" "-d 209")

# The published xorshift128+ (2014, shifts 23, 18, 5), seeded by splitmix64.
if [ "$reference" = 1 ]; then
    cat > "$out/xorshift128plus.c" <<'EOF'
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
static uint64_t s[2];
static uint64_t next(void) {
    uint64_t s1 = s[0];
    const uint64_t s0 = s[1];
    const uint64_t result = s0 + s1;
    s[0] = s0;
    s1 ^= s1 << 23;
    s[1] = s1 ^ s0 ^ (s1 >> 18) ^ (s0 >> 5);
    return result;
}
int main(int argc, char **argv) {
    uint64_t x = argc > 1 ? strtoull(argv[1], 0, 10) : 1;
    for (int i = 0; i < 2; i++) {
        uint64_t z = (x += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        s[i] = z ^ (z >> 31);
    }
    static uint64_t buf[4096];
    for (;;) {
        for (int i = 0; i < 4096; i++) buf[i] = next();
        if (fwrite(buf, sizeof buf, 1, stdout) != 1) return 0;
    }
}
EOF
    cc -O2 -o "$out/xorshift128plus" "$out/xorshift128plus.c"
    engines="$engines published-xorshift128+"
fi

# stream ENGINE SEED: raw 64-bit words without end.
stream() {
    if [ "$1" = "published-xorshift128+" ]; then
        "$out/xorshift128plus" "$2"
    else
        "$cli" stream --engine "$1" --seed "$2"
    fi
}

# Result rows of one dieharder run: "test|ntup|p|assessment".
rows() {
    awk -F'|' 'NF >= 6 && $6 ~ /PASSED|WEAK|FAILED/ {
        gsub(/ /, "", $1); gsub(/ /, "", $2); gsub(/ /, "", $5); gsub(/ /, "", $6);
        print $1 "|" $2 "|" $5 "|" $6 }'
}

# test_engine ENGINE: runs the battery, writes ENGINE.summary, exits 1 on failure.
test_engine() {
    local engine="$1" file status=0 battery t
    file="$out/$(echo "$engine" | tr '+*' 'ps')"
    : > "$file.log"
    : > "$file.summary"
    if [ "$full" = 1 ]; then battery=("-a"); else mapfile -t battery <<< "$battery_text"; fi
    local rows_total=0 weak=0 failed=0
    for t in "${battery[@]}"; do
        local s="$seed" tries=0 result
        local -A streak=()
        while :; do
            tries=$((tries + 1))
            # shellcheck disable=SC2086
            result="$(stream "$engine" "$s" | dieharder -g 200 $t 2>>"$file.log" | tee -a "$file.log" | rows)"
            if [ -z "$result" ]; then
                echo "$engine: dieharder $t gave no result" >> "$file.summary"
                failed=$((failed + 1)); status=1
                break
            fi
            if grep -q '|FAILED$' <<< "$result"; then
                grep '|FAILED$' <<< "$result" | sed "s/^/$engine seed $s FAILED: /" >> "$file.summary"
                failed=$((failed + 1)); status=1
                break
            fi
            [ "$tries" = 1 ] && rows_total=$((rows_total + $(wc -l <<< "$result")))
            grep -q '|WEAK$' <<< "$result" || break
            grep '|WEAK$' <<< "$result" | sed "s/^/$engine seed $s weak (run $tries): /" >> "$file.summary"
            [ "$tries" = 1 ] && weak=$((weak + 1))
            [ "$full" = 1 ] && break
            # Streaks of weak results per row (test and ntuple).
            local -A now=()
            local row key again=0 lost=0
            while IFS= read -r row; do
                key="${row%|*|*}"
                now[$key]=$(( ${streak[$key]:-0} + 1 ))
            done < <(grep '|WEAK$' <<< "$result")
            streak=()
            for key in "${!now[@]}"; do
                streak[$key]=${now[$key]}
                if [ "${now[$key]}" -ge 3 ]; then
                    echo "$engine: $key weak three times in a row" >> "$file.summary"
                    lost=1
                fi
                again=1
            done
            unset now
            if [ "$lost" = 1 ]; then failed=$((failed + 1)); status=1; break; fi
            [ "$again" = 1 ] || break
            s=$((s + 1000))
        done
        unset streak
    done
    echo "$engine: $rows_total result rows; $weak tests weak at first and rerun; $failed failed" >> "$file.summary"
    return $status
}
battery_text="$(printf '%s\n' "${short_battery[@]}")"
export -f test_engine stream rows
export out cli seed full battery_text

status=0
printf '%s\n' $engines | xargs -P "$jobs" -I{} bash -c 'test_engine "$1"' _ {} || status=1

for e in $engines; do cat "$out/$(echo "$e" | tr '+*' 'ps').summary"; done
if [ "$status" = 0 ]; then echo "dieharder: every engine passed"; else echo "dieharder: FAILURES above"; fi
exit $status
