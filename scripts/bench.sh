#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what is missing, builds Release, runs every benchmark and prints
# the figures as Markdown tables, each result beside its reference from the
# same run: raster operations, the mask builder, drags, lifts, opening, peak
# memory, and, under a virtual X server of its own, start-up and the
# whole-picture drag, lift and open timed from outside.
#
#   VELUMBRA_BENCH_MIN_TIME     seconds each benchmark runs for (default 0.2)
#   VELUMBRA_BENCH_REPETITIONS  runs of each; the median counts (default 3)
#   VELUMBRA_BENCH_FILTER       regular expression of benchmarks to run
#   VELUMBRA_BENCH_BUILD        build directory (default build/)
#   VELUMBRA_BENCH_OUTSIDE_RUNS runs of the outside clock at each size
#                               (default 3; 0 leaves it out)
# shellcheck source=common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

ensure_packages "${VELUMBRA_BUILD_PACKAGES[@]}" "${VELUMBRA_TEST_PACKAGES[@]}"

build=${VELUMBRA_BENCH_BUILD:-$VELUMBRA_BUILD}
# The same options as test.sh, so that the two share one build.
cmake -S "$VELUMBRA_ROOT" -B "$build" -DCMAKE_BUILD_TYPE=Release \
    -DVELUMBRA_BUILD_TESTS=ON -DVELUMBRA_BUILD_BENCH=ON >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target velumbra velumbra_bench peakmemory startupclock inputclock >&2

scratch=$(mktemp -d)
xvfb_pid=
cleanup() {
    [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    rm -rf "$scratch"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP
export XDG_RUNTIME_DIR=$scratch/runtime
mkdir -p "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

# The figures: a header, the targets table, then a section for each part.
header=$scratch/header.md
targets=$scratch/targets.md
summary=$scratch/summary.md
: >"$targets"
: >"$summary"
reps=${VELUMBRA_BENCH_REPETITIONS:-3}
load=$(cut -d' ' -f1-3 /proc/loadavg)
cpu=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n1)
{
    echo "### Figures from one run"
    echo
    echo "One run of \`bash scripts/bench.sh\` on $(date -u '+%Y-%m-%d %H:%M UTC'): ${cpu:-unknown CPU}," \
        "$(nproc) cores, load average $load before the run (other processes share the machine, so" \
        "expect some noise). Each benchmark: the median of $reps runs of at least" \
        "${VELUMBRA_BENCH_MIN_TIME:-0.2} s."
} >"$header"

say "benchmarks (a few minutes)"
bench_args=(
    --benchmark_min_time="${VELUMBRA_BENCH_MIN_TIME:-0.2}"
    --benchmark_repetitions="$reps"
    --benchmark_report_aggregates_only=true
)
[[ -n ${VELUMBRA_BENCH_FILTER:-} ]] && bench_args+=(--benchmark_filter="$VELUMBRA_BENCH_FILTER")
VELUMBRA_BENCH_SUMMARY=$summary VELUMBRA_BENCH_TARGETS=$targets QT_QPA_PLATFORM=offscreen \
    "$build/bench/velumbra_bench" "${bench_args[@]}" >&2

# Lines for the console start with the program's name, rows of the targets
# table with "target: "; the rest is Markdown.
split_output() { # PROGRAM-NAME FILE
    grep "^$1:" "$2" >&2 || true
    sed -n 's/^target: //p' "$2" >>"$targets"
    grep -v "^\($1\|target\):" "$2" >>"$summary" || true
}

say "peak memory"
if QT_QPA_PLATFORM=offscreen "$build/bench/peakmemory" --markdown >"$scratch/peak.log"; then
    split_output peakmemory "$scratch/peak.log"
else
    cat "$scratch/peak.log" >&2
    printf '\n#### Peak memory\n\nThe measurement failed; see the output above.\n' >>"$summary"
fi

say "start-up"
startup_failed() {
    printf '\n#### Start-up\n\nNot measured: %s.\n' "$1" >>"$summary"
    say "start-up not measured: $1"
}
if [[ ! -x $build/bench/startupclock ]]; then
    startup_failed "startupclock was not built (xcb development files missing)"
else
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset \
        3>"$scratch/display" >"$scratch/xvfb.log" 2>&1 &
    xvfb_pid=$!
    for ((i = 0; i < 200; i++)); do
        [[ -s $scratch/display ]] && break
        kill -0 "$xvfb_pid" 2>/dev/null || break
        sleep 0.05
    done
    if [[ ! -s $scratch/display ]]; then
        startup_failed "Xvfb did not start"
    elif DISPLAY=:$(head -n1 "$scratch/display") QT_QPA_PLATFORM=xcb \
        "$build/bench/startupclock" --runs 7 --markdown "$build/app/velumbra" \
        "$VELUMBRA_ROOT/samples/scene.png" >"$scratch/startup.log"; then
        split_output startupclock "$scratch/startup.log"
    else
        cat "$scratch/startup.log" >&2
        startup_failed "the window did not show the picture"
    fi
fi

outside_runs=${VELUMBRA_BENCH_OUTSIDE_RUNS:-3}
outside_failed() {
    printf '\n#### From outside: whole-picture drag, lift and open\n\nNot measured: %s.\n' "$1" >>"$summary"
    say "outside clock not measured: $1"
}
if ((outside_runs > 0)); then
    say "whole-picture drag, lift and open from outside (16 and 64 MP)"
    if [[ ! -x $build/bench/inputclock ]]; then
        outside_failed "inputclock was not built (xcb XTest development files missing)"
    elif [[ ! -s $scratch/display ]]; then
        outside_failed "Xvfb did not start"
    elif DISPLAY=:$(head -n1 "$scratch/display") QT_QPA_PLATFORM=xcb \
        "$build/bench/inputclock" --runs "$outside_runs" --markdown "$build/app/velumbra" 4096 8192 \
        >"$scratch/outside.log"; then
        split_output inputclock "$scratch/outside.log"
    else
        cat "$scratch/outside.log" >&2
        outside_failed "the clock failed; see the output above"
    fi
fi

echo
cat "$header"
printf '\n#### Targets\n\n| Target | Figure | Met |\n|---|---|---|\n'
cat "$targets" "$summary"
