#!/bin/sh
# What a run of the solver costs against the floor (one write(2) of the same
# answer): instructions executed, counted by callgrind, which is exact and
# repeatable, and wall time, which is not. Fails only when the solver's
# instructions exceed the budget of 1.10 times the floor's.
set -eu
solver=$1 floor=$2 alternate_runs=$3
budget=1.10

instructions() {
	valgrind --tool=callgrind --callgrind-out-file=/dev/null "$1" \
	    </dev/null 2>&1 >/dev/null |
	    sed -n 's/.*Collected : *\([0-9][0-9]*\).*/\1/p'
}

s=$(instructions "$solver")
f=$(instructions "$floor")
[ -n "$s" ] && [ -n "$f" ] || { echo "startup_cost: callgrind gave no count" >&2; exit 1; }
ratio=$(awk -v s="$s" -v f="$f" 'BEGIN { printf "%.3f", s / f }')
echo "instructions: solver $s, floor $f, ratio $ratio (budget $budget)"
"$alternate_runs" 300 "$solver" "$floor"
awk -v r="$ratio" -v b="$budget" 'BEGIN { exit !(r <= b) }' || {
	echo "startup_cost: $ratio times the floor's instructions is over the budget of $budget" >&2
	exit 1
}
