#!/usr/bin/env bash
# The Windows build's emulator (CMAKE_CROSSCOMPILING_EMULATOR): runs one of its test programs
# under 64-bit wine, as ctest and the listing of the tests do:  wine-run.sh PROGRAM.exe ARGS...
# Every test program is a GoogleTest program, whose main says so first thing on standard output.
# When that line never came, wine did not start the program (or it ended before GoogleTest said
# anything), and the program has nothing to say for itself: this says so, with wine's exit code
# and what wine printed, instead of a bare failure.
set -u
wine=/usr/lib/wine/wine64
output="$(mktemp /tmp/zelmark-wine-run.XXXXXX)"
trap 'rm -f "$output"' EXIT

# The program's output is passed on as it comes, and kept to look at afterwards.
"$wine" "$@" > >(tee "$output") 2> >(tee -a "$output" >&2)
code=$?
wait  # for the copies of the output
if [ "$code" -ne 0 ] && ! grep -q '^Running main() from' "$output"; then
    {
        echo "wine-run: the Windows test program did not start (or ended before GoogleTest said" \
            "anything): $wine $*"
        echo "wine-run: wine exited with code $code and printed:"
        if [ -s "$output" ]; then
            sed 's/^/    /' "$output"
        else
            echo "    (nothing)"
        fi
    } >&2
fi
exit "$code"
