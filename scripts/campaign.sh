#!/usr/bin/env bash
# Runs the seeded fault campaign over ranges of seeds, on every core, and sums it up:
#
#   scripts/campaign.sh [--jobs N] [--build DIR] RANGE...
#   scripts/campaign.sh [--jobs N] [--build DIR] --fresh N
#
# A RANGE is FIRST-LAST (258900000-258999999) or FIRST+COUNT (258900000+100000). --fresh N draws
# N ranges of 100,000 seeds that do not overlap, at random, and names them first: a seed that
# passed before proves little, so a new run is best made on seeds no run has seen.
#
# While it runs, one line says how far it is. At the end: the counts of every outcome and of
# every broken promise over all the runs, then each seed that broke a promise with the command
# that replays it. Exits 1 when any promise was broken. Builds zelmark-campaign in DIR (build/)
# when it is not there.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
build=build
fresh=0
ranges=()
while (($#)); do
    case "$1" in
        --jobs) jobs="$2"; shift 2 ;;
        --build) build="$2"; shift 2 ;;
        --fresh) fresh="$2"; shift 2 ;;
        -h|--help) sed -n '2,15p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
        *) ranges+=("$1"); shift ;;
    esac
done
if ((fresh > 0)); then
    # Distinct multiples of 100,000 below 2^32: ranges that cannot overlap.
    mapfile -t starts < <(shuf -i 100-42948 -n "$fresh" | sort -n)
    for start in "${starts[@]}"; do
        ranges+=("$((start * 100000))+100000")
    done
fi
if ((${#ranges[@]} == 0)); then
    echo "campaign.sh: no seeds: name ranges (FIRST-LAST or FIRST+COUNT) or --fresh N" >&2
    exit 2
fi

campaign="$build/tools/campaign/zelmark-campaign"
if [ ! -x "$campaign" ]; then
    [ -f "$build/CMakeCache.txt" ] || cmake -S . -B "$build" -G Ninja >/dev/null
    cmake --build "$build" --target zelmark-campaign >/dev/null
fi

# Each range is cut into pieces of at most 10,000 seeds, so that the progress line moves and
# the cores share the work evenly.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
piece=10000
total=0
: >"$work/pieces"
for range in "${ranges[@]}"; do
    if [[ "$range" =~ ^([0-9]+)-([0-9]+)$ ]]; then
        first=${BASH_REMATCH[1]}
        count=$((BASH_REMATCH[2] - first + 1))
    elif [[ "$range" =~ ^([0-9]+)\+([0-9]+)$ ]]; then
        first=${BASH_REMATCH[1]}
        count=${BASH_REMATCH[2]}
    else
        echo "campaign.sh: not a range of seeds: $range" >&2
        exit 2
    fi
    if ((count < 1 || first + count > 4294967296)); then
        echo "campaign.sh: seeds run from 0 to 4294967295: $range" >&2
        exit 2
    fi
    echo "campaign: seeds $first to $((first + count - 1))"
    for ((at = first; at < first + count; at += piece)); do
        echo "$at $((first + count - at < piece ? first + count - at : piece))" >>"$work/pieces"
    done
    total=$((total + count))
done

pieces=$(wc -l <"$work/pieces")
started=$SECONDS
export campaign work
# One piece: its tally into a file of its own, then a line for the progress.
run_piece() {
    "$campaign" --seed "$1" --runs "$2" >"$work/tally.$1" || true
    echo "$2 $(grep -c '^broken ' "$work/tally.$1" || true)"
}
export -f run_piece
done_runs=0
broken=0
finished=0
while read -r runs broke; do
    done_runs=$((done_runs + runs))
    broken=$((broken + broke))
    finished=$((finished + 1))
    printf '\rcampaign: %d of %d runs (%d of %d pieces), %d broken, %d s' \
        "$done_runs" "$total" "$finished" "$pieces" "$broken" "$((SECONDS - started))" >&2
done < <(xargs -P "$jobs" -n 2 bash -c 'run_piece "$@"' _ <"$work/pieces")
echo >&2

# The sums of every count, in the order zelmark-campaign prints them; the longest hold is the
# longest of all.
cat "$work"/tally.* | awk '
    /^campaign_longest_hold_s / { if ($2 > hold) hold = $2; next }
    /^campaign_(first_seed|seconds) / { next }
    /^campaign_/ { if (!($1 in sum)) order[n++] = $1; sum[$1] += $2 }
    END {
        for (i = 0; i < n; i++) print order[i], sum[order[i]]
        print "campaign_longest_hold_s", hold + 0
    }'
echo "campaign_seconds $((SECONDS - started))"
# Each broken run: its line, the schedule its seed draws, and how to replay it.
if ((broken > 0)); then
    echo
    cat "$work"/tally.* | awk -v campaign="$campaign" '
        /^broken seed / { seed = $3; sub(/:$/, "", seed); sub(/^broken /, ""); print; held = 1; next }
        held && /^  / { print; print "  replay: " campaign " --replay " seed " --trace seed-" seed ".txt"; held = 0 }'
    exit 1
fi
