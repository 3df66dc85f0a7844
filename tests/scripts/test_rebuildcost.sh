#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# scripts/rebuildcost.sh: its usage runs nothing; its counts on a recorded
# Ninja output (touching toolkit/picturebox.h in this project's build); a
# real run on a small CMake project of its own, where one header reaches
# two objects and two of three programs; and its refusals.
# Usage: test_rebuildcost.sh SCRIPT FIXTURE-DIR
set -uo pipefail
script=$1 fixtures=$2
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# --help prints the usage and builds nothing, whatever else it is given.
bash "$script" --build-dir "$scratch/none" --help some/header.h >"$scratch/help" 2>&1 ||
    fail "--help exits $?"
grep -q '^usage: scripts/rebuildcost.sh' "$scratch/help" || fail "--help prints no usage: $(cat "$scratch/help")"

# The recorded run: the archives, the moc step and the globbing check are
# steps but neither objects nor executables; the lines Qt's programs print
# while tests are listed are no steps.
bash "$script" --count "$fixtures/ninja-picturebox.log" >"$scratch/counts" || fail "--count exits $?"
printf 'objects 11\nexecutables 6\nsteps 21\n' | diff - "$scratch/counts" >&2 || fail "the recorded run's counts"

# A project of its own: shared.h is included by a.cpp and b.cpp; one.cpp
# and two.cpp are not. Programs: first (a, one), second (b), third (two).
project=$scratch/project
mkdir -p "$project/src"
cat >"$project/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(Tiny LANGUAGES CXX)
add_executable(first src/a.cpp src/one.cpp)
add_executable(second src/b.cpp)
add_executable(third src/two.cpp)
CMAKE
echo 'inline int Shared() { return 1; }' >"$project/src/shared.h"
echo '#include "shared.h"
int One(); int main() { return Shared() + One() - 2; }' >"$project/src/a.cpp"
echo '#include "shared.h"
int main() { return Shared() - 1; }' >"$project/src/b.cpp"
echo 'int One() { return 1; }' >"$project/src/one.cpp"
echo 'int main() { return 0; }' >"$project/src/two.cpp"
if cmake -S "$project" -B "$project/build" -G Ninja >"$scratch/configure" 2>&1; then
    bash "$script" --build-dir "$project/build" --jobs 2 --list src/shared.h >"$scratch/run" 2>&1 ||
        fail "the run exits $?: $(cat "$scratch/run")"
    grep -Eq '^src/shared.h: 2 objects rebuilt, 2 executables relinked, [0-9]+\.[0-9] s \(-j2\)$' "$scratch/run" ||
        fail "shared.h's cost: $(cat "$scratch/run")"
    grep -q '^  executable first$' "$scratch/run" && grep -q '^  executable second$' "$scratch/run" ||
        fail "the programs are not named: $(cat "$scratch/run")"
    grep -q 'executable third' "$scratch/run" && fail "third does not include shared.h"
    # Two files in one call, each counted on its own.
    bash "$script" --build-dir "$project/build" --jobs 2 src/two.cpp src/shared.h >"$scratch/run" 2>&1 ||
        fail "the run of two exits $?: $(cat "$scratch/run")"
    grep -Eq '^src/two.cpp: 1 objects rebuilt, 1 executables relinked' "$scratch/run" &&
        grep -Eq '^src/shared.h: 2 objects rebuilt, 2 executables relinked' "$scratch/run" ||
        fail "two files in one call: $(cat "$scratch/run")"
    bash "$script" --build-dir "$project/build" src/missing.h >"$scratch/missing" 2>&1
    (($? == 2)) || fail "a header that is not there is not refused"
    grep -q 'no src/missing.h in' "$scratch/missing" || fail "the missing header is not named: $(cat "$scratch/missing")"
else
    fail "the small project does not configure: $(cat "$scratch/configure")"
fi

# Refusals: no build there, a build by another generator, a bad job count.
bash "$script" --build-dir "$scratch/none" toolkit/picturebox.h >"$scratch/out" 2>&1
(($? == 2)) && grep -q 'not a configured build' "$scratch/out" || fail "a folder without a build: $(cat "$scratch/out")"
mkdir -p "$scratch/make"
printf 'CMAKE_GENERATOR:INTERNAL=Unix Makefiles\nCMAKE_HOME_DIRECTORY:INTERNAL=%s\n' "$project" \
    >"$scratch/make/CMakeCache.txt"
bash "$script" --build-dir "$scratch/make" src/shared.h >"$scratch/out" 2>&1
(($? == 2)) && grep -q "not Ninja" "$scratch/out" || fail "a Makefile build: $(cat "$scratch/out")"
bash "$script" --jobs 0 src/shared.h >"$scratch/out" 2>&1
(($? == 2)) || fail "--jobs 0 is taken"

((failures == 0)) && echo "rebuildcost: all cases hold"
exit $((failures > 0))
