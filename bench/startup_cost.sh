#!/bin/sh
# What a run of the solver costs against the floor (one write(2) of the same
# answer): instructions executed, counted by callgrind, which is exact and
# repeatable, and wall time, which is not. Instructions are counted for
# this build, held to a budget of 1.13 times the floor's, and, where it is
# given, for the build as Debian's package makes it, which binds every
# import at start-up, held to 1.36 times a floor built the same way. Where
# the Windows build and Wine are given too, the .exe's wall time against a
# floor .exe, both not at a console, under one running wineserver. Fails
# only when a budget is exceeded.
#
# The dynamic loader scans the environment at start-up, in both programs,
# so instructions are counted in one fixed environment, whatever the
# caller's, and the ratios do not move with it.
#
# usage: startup_cost.sh SOLVER FLOOR ALTERNATE_RUNS PACKAGED_SOLVER
#            PACKAGED_FLOOR [SOLVER_EXE FLOOR_EXE WINE WINESERVER WINEPREFIX]
# with - for both packaged programs where there are none.
set -eu
solver=$1 floor=$2 alternate_runs=$3 packaged_solver=$4 packaged_floor=$5
over=""

instructions() {
	env -i LC_ALL=C "$(command -v valgrind)" --tool=callgrind \
	    --callgrind-out-file=/dev/null "$1" </dev/null 2>&1 >/dev/null |
	    sed -n 's/.*Collected : *\([0-9][0-9]*\).*/\1/p'
}

# Prints the ratio of NAME's instructions to its floor's, and notes it when
# it is over BUDGET.
weigh() {
	name=$1 s=$(instructions "$2") f=$(instructions "$3") budget=$4
	[ -n "$s" ] && [ -n "$f" ] || { echo "startup_cost: callgrind gave no count" >&2; exit 1; }
	ratio=$(awk -v s="$s" -v f="$f" 'BEGIN { printf "%.3f", s / f }')
	echo "instructions, $name: solver $s, floor $f, ratio $ratio (budget $budget)"
	awk -v r="$ratio" -v b="$budget" 'BEGIN { exit !(r <= b) }' ||
	    over="$over
startup_cost: $name, $ratio times the floor's instructions is over the budget of $budget"
}

weigh "this build" "$solver" "$floor" 1.13
if [ "$packaged_solver" != - ]; then
	weigh "as packaged" "$packaged_solver" "$packaged_floor" 1.36
fi
"$alternate_runs" 300 "$solver" "$floor"

if [ $# -ge 10 ]; then
	solver_exe=$6 floor_exe=$7 wine=$8 wineserver=$9
	WINEPREFIX=${10} WINEDEBUG=-all
	export WINEPREFIX WINEDEBUG
	# Every run meets the same running wineserver, as on a machine where
	# Wine is already in use; the first runs only warm it up.
	"$wineserver" -p
	trap '"$wineserver" -k' EXIT
	"$alternate_runs" -w "$wine" 3 "$solver_exe" "$floor_exe" >/dev/null
	printf 'Windows .exe under Wine, not at a console: '
	"$alternate_runs" -w "$wine" 40 "$solver_exe" "$floor_exe"
fi

if [ -n "$over" ]; then
	echo "$over" | sed 1d >&2
	exit 1
fi
