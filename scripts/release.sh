#!/bin/sh
# The release, into the folder given (dist by default): the Debian package
# with its debug symbols, .buildinfo and .changes; the Windows zip; the
# source tarball that other distributions build from; and SHA256SUMS.
#
# Everything is built from what is committed (HEAD), whatever the working
# tree holds besides, and every time in it is
# the changelog's (or SOURCE_DATE_EPOCH's), with no build path, so two
# builds of one version are the same bytes from any checkout. The work
# folder under /tmp has no space in its path: dpkg-buildflags leaves its
# path-prefix map out for a path with one, and the build path would get
# into the package.
set -eu

dist=${1:-dist}
mkdir -p "$dist"
dist=$(cd "$dist" && pwd)
cd "$(dirname "$0")/.."
if ! git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
	echo "release: needs a git checkout, for the files it tracks" >&2
	exit 1
fi
if [ -n "$(git status --porcelain --untracked-files=no)" ]; then
	echo "release: uncommitted changes are left out: it is made from HEAD" >&2
fi

version=$(dpkg-parsechangelog -SVersion)
SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(dpkg-parsechangelog -STimestamp)}
export SOURCE_DATE_EPOCH

work=$(mktemp -d /tmp/solver-release.XXXXXX)
trap 'rm -rf "$work"' EXIT
set -x

git ls-tree -r -z --name-only HEAD >"$work/files"
mkdir "$work/solver"
git archive --format=tar HEAD | tar -xf - -C "$work/solver"

# The source: its files in name order under solver-VERSION/, owned by
# root, at the changelog's time, with modes that no umask changed.
source=solver-$version
tar -C "$work/solver" --null -T "$work/files" --format=gnu \
	--mtime="@$SOURCE_DATE_EPOCH" --owner=0 --group=0 --numeric-owner \
	--mode=u+rw,go=u,go-w --transform="s,^,$source/," -cf - |
	gzip -9n >"$dist/$source.tar.gz"

(cd "$work/solver" && dpkg-buildpackage -us -uc -b)
(cd "$work" && cp solver_"$version"_*.deb solver-dbgsym_"$version"_*.deb \
	solver_"$version"_*.buildinfo solver_"$version"_*.changes "$dist/")

# The zip: fixed times and modes, a fixed order, and no extra fields (-X),
# which would carry the times of the build.
cmake -S "$work/solver" -B "$work/build" -DBUILD_TESTING=OFF
cmake --build "$work/build" --target solver_windows
cmake --install "$work/build/windows" --strip --prefix "$work/windows"
zip_name=solver-$version-win32
zipped="$work/zip/$zip_name"
mkdir -p "$zipped"
for file in bin/solver.exe README.txt LICENSE.txt; do
	cp "$work/windows/$file" "$zipped/"
done
chmod 644 "$zipped"/*
touch -d "@$SOURCE_DATE_EPOCH" "$zipped"/*
rm -f "$dist/$zip_name.zip"
(cd "$work/zip" && TZ=UTC0 zip -q -X -D "$dist/$zip_name.zip" \
	"$zip_name/solver.exe" "$zip_name/README.txt" "$zip_name/LICENSE.txt")

cd "$dist"
sha256sum solver_"$version"_*.deb solver-dbgsym_"$version"_*.deb \
	"$zip_name.zip" "$source.tar.gz" >SHA256SUMS
ls -l
