#!/usr/bin/env bash
# The tool's component installs its manual pages: tessary(1) and one page
# per command, each made from that command's help (its options are in it),
# in MANDIR/man1, compressed; the tool and its completion come with them.
#   man_pages.sh BUILD-DIR MANDIR
set -u
build=$1 mandir=$2
fail=0
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" --component tessary >/dev/null || { echo "FAIL: install"; exit 1; }
tool="$prefix/bin/tessary"
[ -x "$tool" ] || { echo "FAIL: the tool is not installed with its pages"; fail=1; }
[ -s "$prefix/share/bash-completion/completions/tessary" ] || { echo "FAIL: no completion installed"; fail=1; }
man1="$prefix/$mandir/man1"
commands=$("$build/cli/tessary" --help | awk '/^Subcommands:/ { on = 1; next } on && /^  [a-z]/ { print $1 } on && /^$/ { on = 0 }' | grep -v '^help$')
[ -n "$commands" ] || { echo "FAIL: no commands in the help"; fail=1; }
work=$(mktemp -d)
trap 'rm -rf "$prefix" "$work"' EXIT
for page in tessary $(printf 'tessary-%s ' $commands); do
    # Installed compressed; read here as text.
    [ -s "$man1/$page.1.gz" ] || { echo "FAIL: $man1/$page.1.gz missing"; fail=1; continue; }
    f="$work/$page.1"
    gzip -dc "$man1/$page.1.gz" >"$f" || { echo "FAIL: $page.1.gz is not gzip"; fail=1; continue; }
    head -3 "$f" | grep -qi "^\.TH \"*$page\"* \"*1" || { echo "FAIL ($page): no .TH line: $(head -3 "$f")"; fail=1; }
    grep -q '^\.SH "*SEE ALSO' "$f" || { echo "FAIL ($page): no SEE ALSO"; fail=1; }
    # Every long option of the command appears in its page.
    cmd=${page#tessary}; cmd=${cmd#-}
    for opt in $("$build/cli/tessary" $cmd --help | grep -o -- '--[a-z][a-z-]*' | sort -u); do
        grep -qF -- "$(printf '%s' "$opt" | sed 's/-/\\-/g')" "$f" || { echo "FAIL ($page): lacks $opt"; fail=1; }
    done
    if command -v man >/dev/null 2>&1; then
        warnings=$(MANWIDTH=80 man --warnings -l "$f" 2>&1 >/dev/null)
        [ -z "$warnings" ] || { echo "FAIL ($page): man warns: $warnings"; fail=1; }
    fi
done
exit $fail
