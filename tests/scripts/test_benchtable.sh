#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# scripts/benchtable.py: the whole-picture steps table from a run's files.
# Recorded results in Google Benchmark's JSON (medians beside means and
# single runs, a counter named "threads" after the field of that name),
# inputclock's medians, startupclock's lines and the external encoders'
# lines give each row its figure and verdict; the kernels' and the mask
# builder's own memcpy take the place of the pool's where they are there;
# rows whose figures are missing say so and judge nothing.
# Usage: test_benchtable.sh PYTHON SCRIPT
set -uo pipefail
python=$1 script=$2
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# One benchmark result as the JSON reporter writes it.
result() { # RUN_NAME KIND REAL_TIME UNIT [COUNTERS]
    local kind=$2 aggregate=''
    [[ $kind != iteration ]] && aggregate=", \"aggregate_name\": \"$kind\""
    printf '{"name": "%s_%s", "run_name": "%s", "run_type": "%s"%s, "threads": 1, "iterations": 3,
             "real_time": %s, "cpu_time": %s, "time_unit": "%s"%s}' \
        "$1" "$kind" "$1" "$([[ $kind == iteration ]] && echo iteration || echo aggregate)" "$aggregate" \
        "$3" "$3" "$4" "${5:+, $5}"
}
{
    echo '{"context": {"num_cpus": 15}, "benchmarks": ['
    # The mean must not count: the median does.
    result "WholeSteps/8192x8192/iterations:2/real_time" mean 9000 ms '"drop_s": 9, "open_s": 9, "paste_s": 1'
    echo ,
    result "WholeSteps/8192x8192/iterations:2/real_time" median 5000 ms \
        '"drop_s": 0.25, "open_s": 0.8, "paste_s": 1.6'
    echo ,
    result "ClipboardCopy/8192x8192/real_time" median 0.02 ms
    echo ,
    result "ClipboardPng/8192x8192/real_time" median 14000 ms
    echo ,
    result "WholeDropMemory/8192x8192/iterations:1/real_time" median 900 ms \
        '"drop": 3.3, "undo": 3.0, "redo": 3.1, "later": 3.6'
    echo ,
    result "PngEncode/ours/scene/8192x8192/real_time" median 4000 ms
    echo ,
    # A counter named "threads" follows the field and wins, as in the file.
    result "MemcpyPool/4096x4096/real_time" median 2000 us '"px/s": 8e9, "threads": 15'
    echo ,
    result "MemcpyPool/1920x1080/real_time" median 250 us '"px/s": 8e9, "threads": 15'
    echo ,
    result "BitBlt/SRCAND/4096x4096/process_time/real_time" median 2000 us '"px/s": 7.6e9'
    echo ,
    result "BitBlt/SRCCOPY+1px/1920x1080/real_time" median 300 us '"px/s": 4e9'
    echo ,
    result "MakeMask/4096x4096/real_time" median 3 ms
    echo ,
    # A single run, with no repetitions: taken as it is.
    result "MakeMask/8192x8192/real_time" iteration 16 ms
    echo ']}'
} >"$scratch/bench.json"
# The same with the later benchmarks beside: the kernels on one thread and
# on all, the mask builder's own memcpy, the request once the PNG is made.
sed '$ s/]}$//' "$scratch/bench.json" >"$scratch/later.json"
{
    echo ,
    result "Kernel/Memcpy/8192x8192/1t/real_time" median 40 ms '"px/s": 1.6e9, "threads": 1'
    echo ,
    result "Kernel/SRCAND/8192x8192/1t/real_time" median 42 ms '"px/s": 1.52e9'
    echo ,
    result "Kernel/Memcpy/8192x8192/all/real_time" median 8 ms '"px/s": 8e9, "threads": 12'
    echo ,
    result "Kernel/NOTSRCCOPY/8192x8192/all/real_time" median 9 ms '"px/s": 7.2e9, "threads": 12'
    echo ,
    result "MakeMaskMemcpy/4096x4096/real_time" median 1 ms
    echo ,
    result "MakeMaskMemcpy/8192x8192/real_time" median 8 ms
    echo ,
    result "ClipboardPngMade/8192x8192/real_time" median 3000 ms
    echo ,
    result "ClipboardPngWhenMade/8192x8192/real_time" median 3 ms
    echo ']}'
} >>"$scratch/later.json"
cat >"$scratch/outside.json" <<'JSON'
{"baseline_bytes": 35000000, "moves": 20, "sizes": [
 {"side": 4096, "runs": 3, "open_ms": 160, "lift_ms": 6, "move_ms": 5, "move_worst_ms": 9, "drop_ms": 90,
  "after_drop": 2.5, "after_undo": 2.6, "after_redo": 2.7, "peak_history": 3.0, "paste_ms": 150},
 {"side": 8192, "runs": 3, "open_ms": 600, "lift_ms": 12, "move_ms": 11, "move_worst_ms": 15, "drop_ms": 12.5,
  "after_drop": 3.1, "after_undo": 3.2, "after_redo": 3.4, "peak_history": -1, "paste_ms": 540}
]}
JSON
printf 'pillow scene/8192x8192 20.5 1000\nconvert scene/8192x8192 8.5 1000\n' >"$scratch/external.txt"
cat >"$scratch/startup.log" <<'LOG'
startupclock: run 1: mapped 60.1 ms, painted 190.0 ms
startupclock: 4096 x 4096: painted 190.0 ms, bare Qt decode process 200.0 ms (median of 5): 0.95x
startupclock: 8192 x 8192: painted 700.0 ms, bare Qt decode process 800.0 ms (median of 5): 0.88x
LOG

"$python" "$script" --bench "$scratch/bench.json" --outside "$scratch/outside.json" \
    --external "$scratch/external.txt" --startup "$scratch/startup.log" >"$scratch/table" 2>&1 ||
    fail "the full run exits $?: $(cat "$scratch/table")"
expect() { # ROW-LINE
    grep -qxF -- "$1" "$scratch/table" || fail "no row: $1"$'\n'"$(grep '^| ' "$scratch/table")"
}
grep -qx '#### Whole-picture steps' "$scratch/table" || fail "no heading"
expect '| drop | 12.5 ms from outside, 250.0 ms in the program | ≤ 16 ms from outside | yes |'
expect '| resident memory after drop, undo, redo (from outside) | 3.40 pictures (drop 3.10, undo 3.20, redo 3.40); in the program 3.30 | ≤ 3.5 pictures | yes |'
expect '| copy to the clipboard | "Kopieren" 0.02 ms; a request for image/png blocks 14.00 s | the window never blocks more than 16 ms | **no** |'
expect '| export transparent PNG | 4.00 s, 0.47× `convert` (8.50 s) | ≤ 0.5× ImageMagick'"'"'s `convert` of the same pixels | yes |'
expect '| paste a 64 MP PNG | 2.00× in the program (1.60 s against 800.0 ms); 0.90× from outside (540 ms against 600 ms) | ≤ 1.0× an open | **no** |'
# Each figure within 16 ms, but the moves grow 2.2x from 16 to 64 MP.
expect '| lift, worst drag move from outside | lift 12 ms, worst move 15.0 ms; 16 → 64 MP: moves 2.20×, lift 2.00× | ≤ 16 ms worst, and flat in picture size (≤ 1.5× from 16 to 64 MP) | **no** |'
expect '| AND / XOR / NOT / shifted copy vs memcpy, same threads | worst 0.50× (SRCCOPY+1px, 1920×1080) | ≥ 0.9× memcpy on as many threads | **no** |'
expect '| thread pool | 15 threads of 15 | uses the machine'"'"'s threads | yes |'
expect '| mask building | 1.50× memcpy at 16 MP (3.00 ms); 16.0 ms at 64 MP; 16 → 64 MP 5.33× (4× the pixels) | ≤ 2× memcpy, linear from 16 to 64 MP | **no** |'
expect '| open from outside, start to first painted frame vs a bare Qt decode process | 16 MP 0.95× (190 ms against 200 ms); 64 MP 0.88× (700 ms against 800 ms) | ≤ 1.0× at 16 MP, ≤ 0.8× at 64 MP | **no** |'
[[ $(grep -c '^| [a-zA-Z]' "$scratch/table") == 11 ]] || fail "not one header and ten rows: $(cat "$scratch/table")"

"$python" "$script" --bench "$scratch/later.json" >"$scratch/table" 2>&1 || fail "the later run exits $?"
expect '| copy to the clipboard | "Kopieren" 0.02 ms; a request for image/png blocks 3.00 ms once the PNG is made in the background (3.00 s) | the window never blocks more than 16 ms | yes |'
expect '| AND / XOR / NOT / shifted copy vs memcpy, same threads | worst 0.90× (NOTSRCCOPY, 8192×8192, 12 threads) | ≥ 0.9× memcpy on as many threads | yes |'
expect '| thread pool | 12 threads of 15 | uses the machine'"'"'s threads | **no** |'
expect '| mask building | 3.00× memcpy at 16 MP (3.00 ms); 2.00× memcpy at 64 MP (16.0 ms); 16 → 64 MP 5.33× (4× the pixels) | ≤ 2× memcpy, linear from 16 to 64 MP | **no** |'

# Nothing measured: every row says so and judges nothing.
"$python" "$script" >"$scratch/empty" 2>&1 || fail "the run with no files exits $?"
[[ $(grep -c '| not measured in this run | .* | — |$' "$scratch/empty") == 10 ]] ||
    fail "rows without figures: $(cat "$scratch/empty")"

# Only the program's own drop: shown, not judged against the outside goal.
printf '{"benchmarks": [%s]}\n' \
    "$(result "WholeSteps/8192x8192/iterations:2/real_time" iteration 5000 ms '"drop_s": 0.005')" \
    >"$scratch/inside.json"
"$python" "$script" --bench "$scratch/inside.json" >"$scratch/inside" 2>&1 || fail "the inside-only run exits $?"
grep -qxF '| drop | 5.00 ms in the program (not measured from outside) | ≤ 16 ms from outside | — |' \
    "$scratch/inside" || fail "the drop in the program alone: $(grep '^| drop' "$scratch/inside")"

# A file that is not JSON fails loudly, so that the script says so.
echo 'not json' >"$scratch/bad.json"
"$python" "$script" --bench "$scratch/bad.json" >/dev/null 2>&1 && fail "a broken results file is taken"

exit $((failures > 0))
