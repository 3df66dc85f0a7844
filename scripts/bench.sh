#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what is missing, builds Release, runs every benchmark and prints
# the figures as Markdown tables, each result beside its reference from the
# same run: raster operations, the mask builder, drags, lifts, opening, peak
# memory, and, under a virtual X server of its own, start-up and the
# whole-picture drag, lift and open timed from outside.
#
#   bench.sh               prints the tables
#   bench.sh --write-docs  also writes them into docs/performance.md, after
#                          a fixed introduction on how to read them; the
#                          figures in that file come only from here
#
#   VELUMBRA_BENCH_MIN_TIME     seconds each benchmark runs for (default 0.2)
#   VELUMBRA_BENCH_REPETITIONS  runs of each; the median counts (default 3)
#   VELUMBRA_BENCH_FILTER       regular expression of benchmarks to run
#   VELUMBRA_BENCH_BUILD        build directory (default build/)
#   VELUMBRA_BENCH_OUTSIDE_RUNS runs of the outside clock at each size
#                               (default 3; 0 leaves it out)
# shellcheck source=common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

write_docs=
case ${1:-} in
'') ;;
--write-docs) write_docs=$VELUMBRA_ROOT/docs/performance.md ;;
*)
    say "usage: scripts/bench.sh [--write-docs]"
    exit 2
    ;;
esac

# The fixed part of docs/performance.md: what the tables measure and how to
# read them. It holds no figure; every figure comes from the run below it.
docs_intro() {
    cat <<'INTRO'
# Performance

This page is written by `bash scripts/bench.sh --write-docs` from one real
run; do not edit it by hand. The figures are in
[Figures from one run](#figures-from-one-run), after a word on how to
read them.

## How to read the figures

Every result stands beside its reference from the same run, on the same
machine and at the same load: `memcpy` of the same bytes, Qt's `QPainter`
doing the same raster operation, Qt's reader decoding the same file. The
ratios say more than the times, which move between runs wherever other
processes share the machine (the header of the run gives the load average
before it).

The first table, **Targets**, lists each goal, the figure that decides it
and whether it is met (**no** in bold when not). The second,
**Whole-picture steps**, takes each step of a whole-picture edit at 64 MP
in turn, with its goal and the figure of this run that decides it (a
step this run did not measure says so). The tables after them give
the figures behind each goal at every size: 256×256 (fits in the L2
cache), 1920×1080 and 4096×4096, and for the whole-picture cases 16 and
64 MP (4096×4096 and 8192×8192). *Big allocs* counts allocations of 1 MiB
or more; a drag move should make none. Rates are in pixels a second
(Gpx/s, Mpx/s).

"In the program" figures are taken inside one process, with the window
shown on Qt's offscreen platform and the event loop run until it has
painted. "From outside" figures time the real program under an Xvfb of
its own, with input sent through the X server, until the screen shows the
effect.

## What is measured

- **Raster operations**: `BitBlt` over a whole panel with SRCCOPY,
  SRCAND, SRCINVERT and NOTSRCCOPY between two panels holding different
  pictures, against `memcpy` of the same bytes and against `QPainter`
  drawing the same images with the matching composition mode. A
  whole-panel transfer of a million pixels or more runs on the toolkit's
  threads, so its `memcpy` runs on as many (the same bytes in tile-sized
  pieces through the same pool). A whole-panel SRCCOPY shares the
  source's tiles instead of copying them, so a copy one pixel to the
  right, which must move every pixel, is measured as well. Transfers
  between colour and monochrome are measured too.
- **MakeMask** on a whole picture, against one `memcpy` of it on as many
  threads.
- **Dragging a 256×256 piece**, two ways. The *painted move* is what the
  user waits for: the move is posted to the shown window and the event
  loop runs until the window has painted it; the piece sweeps across the
  whole picture, a new place every move and new tiles every few. The
  *handler only* figure is the mouse-move handler alone (restoring
  Picture1, drawing the piece, the view and the thumbnail) between two
  places 16 pixels apart, against one `memcpy` of the picture on one
  thread, as the handler runs, and against the same steps done on plain
  whole buffers that share nothing (the *plain* realisation: every raster
  copied whole on every move).
- **Dragging the whole picture** after "Alles Markieren": painted moves
  back and forth over about the shown part of Picture1, and the lift (the
  press: the cut, the first drawing of the piece and its paint).
- **Opening** a PNG (everything after the dialog, until the shown window
  has painted the picture), paired with Qt's reader decoding the same
  file just before; and the program's loader alone (`tk::LoadPicture`)
  beside Qt's reader alone.
- **Saving and pasting**: "Speichern unter…" as PNG beside `QImage::save`
  of the same picture; "Einfügen" of a PNG beside opening the same file.
- **A whole-picture session** at 1, 16 and 64 MP, through the shown
  window's own code, each step until the window has painted it: the
  open, "Alles Markieren", the lift, 12 moves (the median and the worst),
  the press that drops the picture moved, "Rückgängig", "Wiederholen",
  "Kopieren" of the whole marked picture (the command alone) and
  "Einfügen" of the same PNG, beside the open.
- **PNG encoding** of a transparent export (RGBA) at 16 and 64 MP, in
  memory, of the scene picture and of the same with a photograph's grain: the program's encoder, which deflates bands of rows on the
  toolkit's threads, and the same in one band on one thread, beside Qt's
  writer (libpng), and, when they are installed, Pillow and ImageMagick's
  `convert` on the same pixels (each on one thread; `convert` timed as a
  whole process from raw RGBA to the file). Sizes are given with times.
- **Undo and redo**: eight 256×256 moves made with the mouse; the bytes
  the history keeps per step, in tiles and against one picture-sized
  panel; one undo or redo against one drag step of the same piece; and
  the press that drops a piece (which also closes the history's step)
  beside the press that lifts one.
- **The loupe**: the near-white counts of an open (one pass over the
  picture on the toolkit's threads) against the open itself, and one
  repaint of the whole magnified view at 2×, 8× and 32×.
- **Peak memory**, in a process of its own (`build/bench/peakmemory`): a
  4096×4096 picture opened, a piece lifted, dragged over 50 steps and
  dropped; the peak resident memory above that before the open, in
  rasters of 64 MiB.
- **Start-up** (`build/bench/startupclock`): `velumbra samples/scene.png`
  under an Xvfb of its own, from the exec to the main window mapped and
  to Picture1 showing the picture; and at 16 and 64 MP (the scene
  picture) the same against `build/bench/qtdecode`, a bare process that
  only decodes the file with Qt's reader.
- **From outside** (`build/bench/inputclock`), at 16 and 64 MP: the open
  from the window mapped to Picture1 showing the picture, against Qt's
  reader decoding the same file; then, after "Alles Markieren" by
  keyboard, the press that lifts the whole picture and 20 moves with the
  button held, sent through XTest and each timed until a block of
  Picture1 read back from the X server shows it; then the release, the
  press that drops the picture moved (until its frame is gone),
  "Rückgängig" and "Wiederholen" by their keys, and "Einfügen" by its key
  of the picture mirrored, served as `image/png` by xclip, each until the
  screen shows it. Memory is the program's resident set after the open,
  its peak during the drag, and its resident set after the drop, the undo
  and the redo, in pictures of 4 bytes a pixel above the program started
  without a picture. Each start of the program gets a state folder of its
  own.

The raster-operation and MakeMask figures include reading what each
transfer made; the 256×256 drag *handler* figure is the handler's own
cost.

## Why the program is fast where it is

- Panels keep their pixels in 128×128 copy-on-write tiles (see
  [architecture](architecture.md)). A copy of a picture shares its tiles;
  a write copies only the tiles it lands in.
- A transfer of a million pixels or more onto a tiled panel takes each
  tile's buffer at once, so running out of memory fails where it would
  have, changing nothing, but records how the pixels are made: the tile
  it starts from and the steps with their source tiles. The pixels are
  worked out, by the same loops, when the screen, a sample, a copy or a
  save reads them. A whole-picture drag then works out only the tiles on
  the screen, and the thumbnail samples its pixels without working out
  their tiles. That is also why a whole-panel SRCCOPY beats `memcpy` by
  far: it shares, it does not copy.
- Whole tiles whose result is one colour become shared solid tiles, so
  the lift's hole and the rebuilt composite cost no pixels.
- Whole-picture work runs on up to eight threads (memory, not
  arithmetic, limits these loops); the span loops are also built for
  AVX2. Small blocks, such as a drag's, stay on the calling thread.
- The common PNGs (8 bits a sample, not interlaced) are decoded by the
  program's own reader on three threads at once: one only inflates (with
  its own, widened checksum), one unfilters each row (a pixel's bytes at
  once in a vector), and the window's thread widens each row into the
  picture and builds the mask and the near-white counts from it as it
  comes; other PNGs go through libspng. A picture's pages are faulted in
  ahead of the decode by helper threads, the mask's at once over the
  toolkit's threads. A PNG named on the command line starts decoding
  before the program connects to the display.
- Freed tile blocks are kept for reuse instead of going back to the
  system, which would make every later tile fault its pages in afresh.
- Where a raster operation stays below `memcpy` on as many threads, it is
  because a transfer records its steps and then works them out, while
  several threads copy a picture that fits in the L3 cache. `QPainter`
  spreads large images over threads too, so its CPU time is given beside
  its wall time.
- The first open after the machine has been idle a while can be slower
  on a virtual machine whose host takes back memory the guest freed.

## Regenerating this page

    VELUMBRA_JOBS=6 bash scripts/bench.sh --write-docs

installs what is missing, builds Release in `build/`, runs every
benchmark (several minutes: the whole-picture cases open 64 MP pictures)
and rewrites this page; without `--write-docs` it only prints the tables.
These shorten or lengthen a run, and a run that changes them says so in
its header:

| Variable | Meaning | Default |
|---|---|---|
| `VELUMBRA_BENCH_MIN_TIME` | seconds each benchmark runs for | 0.2 |
| `VELUMBRA_BENCH_REPETITIONS` | runs of each; the median counts | 3 |
| `VELUMBRA_BENCH_FILTER` | regular expression of benchmark names | every benchmark |
| `VELUMBRA_BENCH_OUTSIDE_RUNS` | runs of the outside clock at each size; 0 leaves it out | 3 |
| `VELUMBRA_BENCH_BUILD` | build directory | `build/` |

INTRO
}

ensure_packages "${VELUMBRA_BUILD_PACKAGES[@]}" "${VELUMBRA_TEST_PACKAGES[@]}"

build=${VELUMBRA_BENCH_BUILD:-$VELUMBRA_BUILD}
# The same options as test.sh, so that the two share one build.
cmake -S "$VELUMBRA_ROOT" -B "$build" -DCMAKE_BUILD_TYPE=Release \
    -DVELUMBRA_BUILD_TESTS=ON -DVELUMBRA_BUILD_BENCH=ON >/dev/null
cmake --build "$build" --parallel "$VELUMBRA_JOBS" --target velumbra velumbra_bench peakmemory startupclock qtdecode inputclock \
    scenepixels >&2

scratch=$(mktemp -d)
xvfb_pid=
cleanup() {
    [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    rm -rf "$scratch"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP
export XDG_RUNTIME_DIR=$scratch/runtime
# The program started here keeps its settings and crash copies in the
# scratch folder: none of the user's, and no question about an earlier
# session's copy in the middle of a measurement.
export XDG_CONFIG_HOME=$scratch/config XDG_STATE_HOME=$scratch/state
mkdir -p "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

# The figures: a header, the targets table, then a section for each part.
header=$scratch/header.md
targets=$scratch/targets.md
summary=$scratch/summary.md
: >"$targets"
: >"$summary"
reps=${VELUMBRA_BENCH_REPETITIONS:-3}
min_time=${VELUMBRA_BENCH_MIN_TIME:-0.2}
outside_runs=${VELUMBRA_BENCH_OUTSIDE_RUNS:-3}
load=$(cut -d' ' -f1-3 /proc/loadavg)
cpu=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n1)
memory=$(awk '/^MemTotal:/ { printf "%.0f GiB", $2 / 1048576 }' /proc/meminfo)
system=$(sed -n 's/^PRETTY_NAME="\{0,1\}\([^"]*\)"\{0,1\}$/\1/p' /etc/os-release 2>/dev/null || true)
{
    echo "### Figures from one run"
    echo
    echo "One run of \`bash scripts/bench.sh${write_docs:+ --write-docs}\` on $(date -u '+%Y-%m-%d %H:%M UTC'): ${cpu:-unknown CPU}," \
        "$(nproc) cores, ${memory:-unknown} of memory, ${system:-unknown system}, Linux $(uname -r);" \
        "load average $load before the run (other processes share the machine, so expect some noise)." \
        "Each benchmark: the median of $reps runs of at least $min_time s."
    # A shortened run says so, so that nobody takes it for the full one.
    if [[ $reps != 3 || $min_time != 0.2 || $outside_runs != 3 || -n ${VELUMBRA_BENCH_FILTER:-} ]]; then
        echo
        settings="VELUMBRA_BENCH_MIN_TIME=$min_time, VELUMBRA_BENCH_REPETITIONS=$reps"
        settings+=", VELUMBRA_BENCH_OUTSIDE_RUNS=$outside_runs"
        [[ -n ${VELUMBRA_BENCH_FILTER:-} ]] && settings+=", VELUMBRA_BENCH_FILTER=$VELUMBRA_BENCH_FILTER"
        echo "A shortened run: $settings (the defaults are 0.2, 3 and 3, and every benchmark)."
    fi
} >"$header"

# Pillow and ImageMagick's convert encode the PNG benchmark's pixels, when
# they are installed; velumbra_bench puts their figures beside its own.
external=$scratch/external.txt
: >"$external"
png_wanted() {
    [[ -z ${VELUMBRA_BENCH_FILTER:-} ]] || grep -Eq -- "$VELUMBRA_BENCH_FILTER" <<<"PngEncode/ours/scene/4096x4096"
}
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
have_pillow=''
have_convert=''
/usr/bin/python3 -c 'import PIL' 2>/dev/null && have_pillow=1
convert -version 2>/dev/null | grep -q ImageMagick && have_convert=1
# time_encoders PICTURE SIDE: one line for each tool installed.
time_encoders() {
    local picture=$1 side=$2 raw=$scratch/scene.rgba r start
    local variant=()
    [[ $picture == grainy ]] && variant=(grainy)
    "$build/bench/scenepixels" "$side" "$side" "$raw" "${variant[@]}"
    if [[ -n $have_pillow ]]; then
        for ((r = 0; r < reps; r++)); do
            /usr/bin/python3 - "$raw" "$side" "$scratch/pillow.png" <<'PY'
import sys, time
from PIL import Image
path, side, out = sys.argv[1], int(sys.argv[2]), sys.argv[3]
with open(path, "rb") as f:
    image = Image.frombytes("RGBA", (side, side), f.read())
start = time.perf_counter()
image.save(out)
print(time.perf_counter() - start)
PY
        done >"$scratch/times"
        echo "pillow $picture/${side}x$side $(median <"$scratch/times") $(stat -c %s "$scratch/pillow.png")"
    fi
    if [[ -n $have_convert ]]; then
        for ((r = 0; r < reps; r++)); do
            start=$(date +%s.%N)
            convert -size "${side}x$side" -depth 8 "rgba:$raw" "$scratch/convert.png"
            awk -v end="$(date +%s.%N)" -v start="$start" 'BEGIN { print end - start }'
        done >"$scratch/times"
        echo "convert $picture/${side}x$side $(median <"$scratch/times") $(stat -c %s "$scratch/convert.png")"
    fi
    rm -f "$raw" "$scratch/pillow.png" "$scratch/convert.png"
}
if png_wanted && [[ -n $have_pillow$have_convert ]]; then
    say "Pillow${have_convert:+ and ImageMagick} on the PNG benchmark's pixels"
    for picture in scene grainy; do
        for side in 4096 8192; do
            time_encoders "$picture" "$side" >>"$external"
        done
    done
fi

say "benchmarks (a few minutes)"
bench_args=(
    --benchmark_min_time="$min_time"
    --benchmark_repetitions="$reps"
    --benchmark_report_aggregates_only=true
)
[[ -n ${VELUMBRA_BENCH_FILTER:-} ]] && bench_args+=(--benchmark_filter="$VELUMBRA_BENCH_FILTER")
# The results as JSON too, for the table of whole-picture steps.
bench_args+=(--benchmark_out="$scratch/bench.json" --benchmark_out_format=json)
VELUMBRA_BENCH_SUMMARY=$summary VELUMBRA_BENCH_TARGETS=$targets VELUMBRA_BENCH_EXTERNAL=$external \
    QT_QPA_PLATFORM=offscreen \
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
        # Opening from outside: the program against a bare Qt decode of the
        # same file, each in a process of its own.
        for side in 4096 8192; do
            if DISPLAY=:$(head -n1 "$scratch/display") QT_QPA_PLATFORM=xcb \
                "$build/bench/startupclock" --runs 5 --markdown --versus-decode "$build/bench/qtdecode" \
                --scene "$side" "$build/app/velumbra" >"$scratch/outsideopen.log"; then
                split_output startupclock "$scratch/outsideopen.log"
                # Its lines also give the whole-picture steps table its row.
                cat "$scratch/outsideopen.log" >>"$scratch/startup-decode.log"
            else
                cat "$scratch/outsideopen.log" >&2
                startup_failed "the window did not show the $side x $side picture"
            fi
        done
    else
        cat "$scratch/startup.log" >&2
        startup_failed "the window did not show the picture"
    fi
fi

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
        "$build/bench/inputclock" --runs "$outside_runs" --markdown --json "$scratch/outside.json" \
        "$build/app/velumbra" 4096 8192 \
        >"$scratch/outside.log"; then
        split_output inputclock "$scratch/outside.log"
    else
        cat "$scratch/outside.log" >&2
        outside_failed "the clock failed; see the output above"
    fi
fi

# Each step of a whole-picture edit beside its goal, from the files of
# this run; a file a part did not write is left out, and its rows say so.
whole=$scratch/whole.md
table_args=()
for part in bench outside; do
    [[ -s $scratch/$part.json ]] && table_args+=("--$part" "$scratch/$part.json")
done
[[ -s $scratch/startup-decode.log ]] && table_args+=(--startup "$scratch/startup-decode.log")
[[ -s $external ]] && table_args+=(--external "$external")
if ! /usr/bin/python3 "$VELUMBRA_ROOT/scripts/benchtable.py" "${table_args[@]}" >"$whole"; then
    printf '\n#### Whole-picture steps\n\nThe table could not be made; see the output above.\n' >"$whole"
fi

report() {
    cat "$header"
    printf '\n#### Targets\n\n| Target | Figure | Met |\n|---|---|---|\n'
    cat "$targets" "$whole" "$summary"
}
echo
report

if [[ -n $write_docs ]]; then
    # One heading level up: in the page of its own the run is a section,
    # not a part of the README's.
    { docs_intro; report | sed 's/^###/##/'; } >"$scratch/performance.md"
    mkdir -p "$(dirname "$write_docs")"
    mv "$scratch/performance.md" "$write_docs"
    say "wrote $write_docs"
fi
