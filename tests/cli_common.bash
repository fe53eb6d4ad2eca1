# Shared frame of the command-line test scripts (sourced, never run alone):
# the tool's path, a scratch directory with the last command's output and
# errors, and the failure flag the script exits with.
cli="$1"
fail=0
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
out="$dir/out"
err="$dir/err"

expect() {  # expect STATUS DESCRIPTION -- command...
    local want=$1 what=$2; shift 3
    "$@" >"$out" 2>"$err"; local got=$?
    if [ "$got" != "$want" ]; then echo "FAIL ($what): status $got, want $want"; cat "$err"; fail=1; fi
}
