#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# rebuildcost.sh [--build-dir DIR] [--jobs N] [--list] HEADER...: what a
# change to each HEADER costs in a configured Ninja build: brings the build
# up to date, touches the header, rebuilds and reports the objects compiled,
# the executables linked and the seconds the build took. HEADER is a path
# in the source tree the build was configured from (toolkit/picturebox.h).
# rebuildcost.sh --count LOG: the same counts from a recorded Ninja output.
# shellcheck source=common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

usage() {
    cat <<'EOF'
usage: scripts/rebuildcost.sh [--build-dir DIR] [--jobs N] [--list] HEADER...
       scripts/rebuildcost.sh --count LOG
Touches each HEADER (a path in the source tree, e.g. toolkit/picturebox.h)
in the configured Ninja build DIR (default build/), rebuilds with N jobs
(default $VELUMBRA_JOBS, else the number of cores) and reports the objects
rebuilt, the executables relinked and the seconds the rebuild took. The
build is brought up to date first, so only the header's own cost counts.
  --list     also name the objects and executables, one a line
  --count    count the steps in LOG, the output of a ninja run, and stop
EOF
}

# The steps of one ninja output, as CMake's Ninja generator describes them:
# "[5/54] Building CXX object DIR/OBJECT.o", "[54/54] Linking CXX executable
# PATH". Prints "objects N", "executables N" and "steps N" (every step,
# archives and code generation included), then with --list the objects and
# executables by name.
count_steps() {
    local log=$1 list=${2:-}
    awk -v list="$list" '
        /^\[[0-9]+\/[0-9]+\] / { steps++ }
        /^\[[0-9]+\/[0-9]+\] Building (C|CXX) object / { objects++; named[++n] = "object " $NF }
        /^\[[0-9]+\/[0-9]+\] Linking (C|CXX) executable / { executables++; named[++n] = "executable " $NF }
        END {
            printf "objects %d\nexecutables %d\nsteps %d\n", objects, executables, steps
            if (list != "")
                for (i = 1; i <= n; i++)
                    print named[i]
        }' "$log"
}

build_dir=$VELUMBRA_BUILD
jobs=$VELUMBRA_JOBS
list=
headers=()
while (($# > 0)); do
    case $1 in
    -h | --help) usage; exit 0 ;;
    --count)
        (($# == 2)) || { usage >&2; exit 2; }
        [[ -f $2 && -r $2 ]] || { say "cannot read $2"; exit 2; }
        count_steps "$2"
        exit 0
        ;;
    --build-dir) (($# >= 2)) || { usage >&2; exit 2; }; build_dir=$2; shift ;;
    --jobs | -j) (($# >= 2)) || { usage >&2; exit 2; }; jobs=$2; shift ;;
    --list) list=1 ;;
    -*) say "unknown option $1"; usage >&2; exit 2 ;;
    *) headers+=("$1") ;;
    esac
    shift
done
((${#headers[@]} > 0)) || { usage >&2; exit 2; }
[[ $jobs =~ ^[1-9][0-9]*$ ]] || { say "--jobs wants a positive number, not $jobs"; exit 2; }

cache=$build_dir/CMakeCache.txt
[[ -f $cache ]] || { say "$build_dir is not a configured build (no CMakeCache.txt)"; exit 2; }
generator=$(sed -n 's/^CMAKE_GENERATOR:INTERNAL=//p' "$cache")
[[ $generator == Ninja ]] || { say "$build_dir is built by '$generator', not Ninja"; exit 2; }
source_dir=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$cache")
for header in "${headers[@]}"; do
    [[ -f $source_dir/$header ]] || { say "no $header in $source_dir"; exit 2; }
done

log=$(mktemp)
trap 'rm -f "$log"' EXIT
# The status line is what the counts read; a developer's own setting of it
# must not change them.
export NINJA_STATUS='[%f/%t] '
run_ninja() { ninja -C "$build_dir" -j "$jobs" >"$log" 2>&1 || { cat "$log" >&2; say "the build failed"; exit 1; }; }

say "bringing $build_dir up to date"
run_ninja
for header in "${headers[@]}"; do
    touch "$source_dir/$header"
    start=$(date +%s.%N)
    run_ninja
    end=$(date +%s.%N)
    counts=$(count_steps "$log" "$list")
    objects=$(sed -n 's/^objects //p' <<<"$counts")
    executables=$(sed -n 's/^executables //p' <<<"$counts")
    seconds=$(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.1f", e - s }')
    printf '%s: %d objects rebuilt, %d executables relinked, %s s (-j%d)\n' \
        "$header" "$objects" "$executables" "$seconds" "$jobs"
    [[ -z $list ]] || grep -E '^(object|executable) ' <<<"$counts" | sed 's/^/  /'
done
