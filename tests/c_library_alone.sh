#!/bin/sh
# Whether the program needs no shared library but the C library and its
# dynamic loader (which some architectures' programs name, arm64's for
# the stack protector's guard), whatever flags it was built with: that is
# what the packages' recipes say it depends on, and the C++ runtime would
# load libstdc++, libm and libgcc_s at every run.
#
# usage: c_library_alone.sh READELF PROGRAM
set -eu
readelf=$1 program=$2
dynamic=$("$readelf" -d "$program")
needed=$(echo "$dynamic" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p')
others=$(echo "$needed" | grep -v -e '^libc\.so' -e '^ld-' || :)
if [ -n "$others" ]; then
	echo "c_library_alone: $program needs" $others "besides the C library" >&2
	exit 1
fi
