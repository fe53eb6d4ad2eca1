#!/bin/sh
# Writes the manual page of the tool, or of one of its commands, from its
# --help text with help2man:
#   make_man.sh HELP2MAN TOOL VERSION OUT [COMMAND]
# The page of a command is named tessary-COMMAND; example lines are kept as
# written (not filled into a paragraph), and SEE ALSO links the pages.
set -eu
help2man=$1 tool=$2 version=$3 out=$4 command=${5:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [ -n "$command" ]; then
    prog="$work/tessary-$command"
    printf '#!/bin/sh\nexec "%s" %s "$@"\n' "$tool" "$command" >"$prog"
    chmod +x "$prog"
    see_also='.BR tessary (1)'
else
    prog="$work/tessary"
    printf '#!/bin/sh\nexec "%s" "$@"\n' "$tool" >"$prog"
    chmod +x "$prog"
    see_also=$("$tool" --help | awk '/^Subcommands:/ { on = 1; next } on && /^  [a-z]/ { print $1 } on && /^$/ { on = 0 }' |
        grep -v '^help$' | sed 's/.*/.BR tessary-& (1)/' | sed '$!s/$/,/')
fi
# The first line of the help is the description ("tessary: ..." for the tool).
name=$("$prog" --help | head -1 | sed 's/^tessary: //')
printf '[SEE ALSO]\n%s\n' "$see_also" >"$work/include"
"$help2man" --no-info --no-discard-stderr --version-string="$version" --name="$name" \
    --include="$work/include" "$prog" |
    awk '{
        # An example with a comment after it can come as a tagged paragraph:
        # put it back on one line.
        if (tp == 1) {
            tp = 0
            if ($0 ~ /^tessary /) { tag = $0; tp = 2; next }
            print ".TP"
        } else if (tp == 2) {
            tp = 0
            if ($0 !~ /^\./) {
                if (verbatim) print ".fi"
                print ".IP"; print ".nf"; print tag "    " $0; verbatim = 1; next
            }
            print ".TP"; print tag
        }
        if (pending) {
            pending = 0
            print ".IP"
            if ($0 ~ /^tessary /) { print ".nf"; verbatim = 1; print; next }
        }
        if (verbatim && $0 ~ /^\./) { print ".fi"; verbatim = 0 }
        if ($0 == ".IP") { pending = 1; next }
        if ($0 == ".TP") { tp = 1; next }
        print
    }
    END { if (pending) print ".IP"; if (verbatim) print ".fi" }' >"$out.tmp"
mv "$out.tmp" "$out"
