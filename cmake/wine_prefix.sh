#!/bin/sh
# Makes the Wine prefix that the tests and the benchmark run the Windows
# build in. Without Mono and Gecko, which console programs do not need,
# wineboot never stops to offer to download them. With the null graphics
# driver, a console of its own that a program is started into has a window,
# as on Windows, with no display needed.
#
# usage: wine_prefix.sh PREFIX WINEBOOT WINE WINESERVER
set -eu
WINEPREFIX=$1 WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=
export WINEPREFIX WINEDEBUG WINEDLLOVERRIDES
"$2" -i </dev/null
"$3" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f \
	</dev/null >/dev/null
"$4" -w
