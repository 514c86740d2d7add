#!/usr/bin/env bash
# Builds the fuzz targets with clang's libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer,
# and runs each one from its seeds in fuzz/corpus/ for the given time:
#
#   scripts/fuzz.sh [--seconds N | --runs N] [--build DIR] [TARGET...]
#
# Defaults: 10 seconds each, build-fuzz/, every target. What a target finds is left as a crash
# file in DIR/findings/TARGET/ and ends the script with an error. Each target's line of figures
# ("fuzz TARGET runs N coverage C features F seconds S") goes to standard output.
#
# A timed run (--seconds) goes on from what the runs before it found: its corpus grows in
# DIR/corpus/TARGET/. A counted run (--runs, the tests' brief one) is a fixed set of inputs: the
# seeds in fuzz/corpus/TARGET/ and what a fixed seed makes of them, never what a run before it
# found. inforeply and transferreplies repeat it byte for byte; flasharguments and readback
# stray by a few inputs from run to run, for a cause not yet found. Neither kind of run ever
# writes into fuzz/corpus/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=10
runs_limit=""
build=build-fuzz
targets=()
while (($#)); do
    case "$1" in
        --seconds) seconds="$2"; shift 2 ;;
        --runs) runs_limit="$2"; shift 2 ;;
        --build) build="$2"; shift 2 ;;
        *) targets+=("$1"); shift ;;
    esac
done
# Absolute: a target may change its current folder (the arguments' target works in a scratch
# folder of its own).
build="$(realpath -m "$build")"
if ((${#targets[@]} == 0)); then
    targets=(inforeply_fuzzer transferreplies_fuzzer flasharguments_fuzzer readback_fuzzer)
fi

CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DZELMARK_FUZZ=ON -DZELMARK_SANITIZE=ON -DZELMARK_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target "${targets[@]}"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
for target in "${targets[@]}"; do
    name="${target%_fuzzer}"
    # libFuzzer reads every folder it is given and writes each new input into the first.
    fixed=()
    if [ -n "$runs_limit" ]; then
        # A fixed number of inputs from a fixed seed. The new inputs go into a folder emptied
        # first, so that no run reads what another one wrote; without reloading it, the run reads
        # the tree's seeds alone. What the mutations draw on must not change from run to run
        # either: the values the target compares (addresses among them: the address layout is
        # fixed; the paths of its files: its scratch folder is always the same one) and the way
        # it goes (Qt's hashes are seeded at random unless told).
        corpus="$build/brief-corpus/$name"
        scratch="$build/brief-scratch/$name"
        rm -rf "$corpus" "$scratch"
        limit=(-runs="$runs_limit" -seed=1 -reload=0)
        fixed=(env QT_HASH_SEED=0 ZELMARK_FUZZ_SCRATCH="$scratch")
        if setarch "$(uname -m)" --addr-no-randomize true 2>/dev/null; then
            fixed+=(setarch "$(uname -m)" --addr-no-randomize)
        else
            echo "fuzz: the address layout cannot be fixed here; the inputs may vary" >&2
        fi
    else
        # The timed runs' own corpus, which grows from run to run.
        corpus="$build/corpus/$name"
        limit=(-max_total_time="$seconds")
    fi
    findings="$build/findings/$name"
    mkdir -p "$corpus" "$findings"
    log="$build/$name.log"
    status=0
    started=$SECONDS
    "${fixed[@]}" "$build/fuzz/$target" "$corpus" "$PWD/fuzz/corpus/$name" "${limit[@]}" \
        -artifact_prefix="$findings/" -print_final_stats=1 >"$log" 2>&1 || status=$?
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | cut -d' ' -f2 || true)
    ft=$(grep -o 'ft: [0-9]*' "$log" | tail -1 | cut -d' ' -f2 || true)
    echo "fuzz $name runs ${runs:-0} coverage ${cov:-0} features ${ft:-0} seconds $((SECONDS - started))"
    if ((status != 0)); then
        echo "fuzz $name FOUND a fault (exit $status): $findings/, log $log" >&2
        tail -40 "$log" >&2
        exit 1
    fi
done
