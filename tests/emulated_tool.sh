#!/bin/sh
# The command-line tool of a cross build, run under the emulator: the CLI
# test scripts take this script as the tool (tests/CMakeLists.txt sets both
# variables; TESSARY_EMULATOR is split into words).
exec $TESSARY_EMULATOR "$TESSARY_EMULATED_TOOL" "$@"
