#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# lsan-tracer-crash.sh LOGFILE: exits 0 when LOGFILE, the output of one
# failed test, shows that the test failed only because LeakSanitizer's own
# tracer crashed at exit; 1 when it shows anything else; 2 when LOGFILE
# cannot be read.
#
# At exit the leak checker stops every thread from a tracer thread of its
# own. Now and then that tracer dies of a signal; LeakSanitizer then prints
# "Tracer caught signal N: addr=... pc=... sp=..." and "LeakSanitizer has
# encountered a fatal error." and fails the program, although the test
# itself passed and no leak was looked for. Both lines must be there, and
# nothing that is a failure of the test's own: no leak report, no other
# sanitizer report, no failed or unfinished gtest case, no FAIL line of a
# test script.
set -uo pipefail

if (($# != 1)) || [[ $1 == -h || $1 == --help ]]; then
    echo "usage: lsan-tracer-crash.sh LOGFILE" >&2
    exit 2
fi
log=$1
[[ -f $log && -r $log ]] || { echo "lsan-tracer-crash.sh: cannot read $log" >&2; exit 2; }

has() { grep -Eq -e "$1" -- "$log"; }

has 'Tracer caught signal [0-9]+: addr=0x[0-9a-f]+ pc=0x[0-9a-f]+ sp=0x[0-9a-f]+' || exit 1
has '==[0-9]+==LeakSanitizer has encountered a fatal error\.' || exit 1

# A leak report, or any other report of AddressSanitizer, LeakSanitizer or
# UndefinedBehaviorSanitizer (they print "==PID==ERROR: ..." and a SUMMARY
# line; UBSan prints "file:line:col: runtime error: ...").
has 'ERROR: [A-Za-z]*Sanitizer|SUMMARY: [A-Za-z]*Sanitizer|Sanitizer:DEADLYSIGNAL|: runtime error: ' && exit 1
# A failed gtest case, or a run that started cases and never got to its
# summary.
has '^\[  FAILED  \]' && exit 1
if has '^\[==========\] Running '; then
    has '^\[  PASSED  \] ' || exit 1
fi
# The test scripts' own failures: "FAIL: ...", in the realwindow tests
# with the test's name before it.
has '(^|[^A-Za-z])FAIL: ' && exit 1
exit 0
