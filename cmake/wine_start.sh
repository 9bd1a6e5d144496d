#!/bin/sh
# Starts Wine in the tests' prefix before the first test that runs the
# Windows build, and keeps it running for the rest: a cold start takes
# seconds to a minute on a loaded machine, which no single test should pay
# against its own limit. Stopped after the last test by `-k`, or by itself
# five minutes after its last client, should nothing stop it.
#
# usage: wine_start.sh PREFIX WINE WINESERVER [-k]
set -eu
WINEPREFIX=$1 WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=
export WINEPREFIX WINEDEBUG WINEDLLOVERRIDES
if [ "${4-}" = -k ]; then
	"$3" -k 2>/dev/null || : # it may have stopped already
	exit 0
fi
# Nothing that stays behind may hold on to ctest's output. A server
# already running, as an earlier test run's persists, refuses to start a
# second; that one serves as well.
"$3" -p300 </dev/null >/dev/null 2>&1 || :
"$2" cmd /c exit </dev/null >/dev/null 2>&1
