#!/bin/sh
# What a run of the solver costs against the floor (one write(2) of the same
# answer): instructions executed, counted by callgrind, which is exact and
# repeatable, and wall time, which is not. Where the Windows build and Wine
# are given too, the .exe's wall time against a floor .exe, both not at a
# console, under one running wineserver. Fails only when the solver's
# instructions exceed the budget of 1.10 times the floor's.
#
# usage: startup_cost.sh SOLVER FLOOR ALTERNATE_RUNS
#            [SOLVER_EXE FLOOR_EXE WINE WINESERVER WINEPREFIX]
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

if [ $# -ge 8 ]; then
	solver_exe=$4 floor_exe=$5 wine=$6 wineserver=$7
	WINEPREFIX=$8 WINEDEBUG=-all
	export WINEPREFIX WINEDEBUG
	# Every run meets the same running wineserver, as on a machine where
	# Wine is already in use; the first runs only warm it up.
	"$wineserver" -p
	trap '"$wineserver" -k' EXIT
	"$alternate_runs" -w "$wine" 3 "$solver_exe" "$floor_exe" >/dev/null
	printf 'Windows .exe under Wine, not at a console: '
	"$alternate_runs" -w "$wine" 40 "$solver_exe" "$floor_exe"
fi

awk -v r="$ratio" -v b="$budget" 'BEGIN { exit !(r <= b) }' || {
	echo "startup_cost: $ratio times the floor's instructions is over the budget of $budget" >&2
	exit 1
}
