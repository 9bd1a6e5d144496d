#!/bin/sh
# What a run of the solver costs against the floor (one write(2) of the same
# answer): instructions executed, which are exact and repeatable, and wall
# time, which is not. Instructions are counted for this build, held to a
# budget of 1.15 times the floor's, and for each build that -b gives, as a
# distribution's package makes it, held to its BUDGET times a floor built
# the same way; beside each ratio, what the solver adds to its floor.
# Where -w gives the Windows build and Wine, the .exe's wall time against a
# floor .exe, both not at a console, under one running wineserver. Fails
# only when a budget is exceeded.
#
# Instructions are counted by single-stepping each program under ptrace
# (COUNT_INSTRUCTIONS), with no tool inside the process; where ptrace
# cannot be used, as in a container that forbids it, or there is no
# counter (-, on systems other than Linux), by callgrind, whose
# own start-up in every process makes the ratios smaller. The dynamic
# loader scans the environment at start-up, in both programs, so they run
# in one fixed environment, whatever the caller's, and the ratios do not
# move with it.
#
# usage: startup_cost.sh COUNT_INSTRUCTIONS SOLVER FLOOR ALTERNATE_RUNS
#            [-b NAME BUDGET SOLVER FLOOR]...
#            [-w SOLVER_EXE FLOOR_EXE WINE WINESERVER WINEPREFIX]
set -eu
count_instructions=$1 solver=$2 floor=$3 alternate_runs=$4
shift 4
over=""

if [ "$count_instructions" != - ] &&
	"$count_instructions" "$floor" LC_ALL=C >/dev/null 2>&1; then
	counter="single-stepping under ptrace, no tool in the process"
else
	counter="callgrind, its own start-up included (no single-stepping here)"
fi
echo "instructions counted by $counter"

instructions() {
	case $counter in
	single-stepping*) "$count_instructions" "$1" LC_ALL=C ;;
	*)
		env -i LC_ALL=C "$(command -v valgrind)" --tool=callgrind \
		    --callgrind-out-file=/dev/null "$1" </dev/null 2>&1 >/dev/null |
		    sed -n 's/.*Collected : *\([0-9][0-9]*\).*/\1/p' ;;
	esac
}

# Prints the ratio of NAME's instructions to its floor's, and what it adds,
# and notes it when it is over BUDGET.
weigh() {
	name=$1 s=$(instructions "$2") f=$(instructions "$3") budget=$4
	[ -n "$s" ] && [ -n "$f" ] || { echo "startup_cost: no count of instructions" >&2; exit 1; }
	ratio=$(awk -v s="$s" -v f="$f" 'BEGIN { printf "%.3f", s / f }')
	echo "instructions, $name: solver $s, floor $f, ratio $ratio (budget $budget), $((s - f)) more than the floor"
	awk -v r="$ratio" -v b="$budget" 'BEGIN { exit !(r <= b) }' ||
	    over="$over
startup_cost: $name, $ratio times the floor's instructions is over the budget of $budget"
}

weigh "this build" "$solver" "$floor" 1.15
while [ "${1-}" = -b ]; do
	weigh "as $2 builds it" "$4" "$5" "$3"
	shift 5
done
"$alternate_runs" 300 "$solver" "$floor"

if [ "${1-}" = -w ]; then
	solver_exe=$2 floor_exe=$3 wine=$4 wineserver=$5
	WINEPREFIX=$6 WINEDEBUG=-all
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
