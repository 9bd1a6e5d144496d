#!/bin/sh
# A new version, VERSION, begun in the tree (make new-version VERSION=X.Y):
# the version is set once, in CMakeLists.txt's project(), which the build
# gives to everything it makes; here it is written where a convention asks
# for an entry by hand, each dated today and to be filled in before the
# release: NEWS, debian/changelog, the metainfo's releases, the RPM
# recipe's Version and changelog and the PKGBUILD's pkgver. Then make po
# gives the catalogues' headers the new version. The test version_agrees
# checks that they all say it.
#
# usage: new-version.sh VERSION
set -eu
cd "$(dirname "$0")/.."

version=${1-}
if ! echo "$version" | grep -qxE '[0-9]+(\.[0-9]+)+'; then
	echo "new-version: usage: make new-version VERSION=X.Y (numbers and dots)" >&2
	exit 1
fi
old=$(sed -n 's/^project(solver VERSION \([^ ]*\) .*/\1/p' CMakeLists.txt)
if [ "$version" = "$old" ]; then
	echo "new-version: the version is $old already" >&2
	exit 1
fi
if [ -n "$(git status --porcelain --untracked-files=no 2>/dev/null)" ]; then
	echo "new-version: the tree has changes: commit them first, so that this one is a change of its own" >&2
	exit 1
fi
sh scripts/update-po.sh --check

# Who makes the release, as the last entry says.
maintainer=$(sed -n 's/^ -- \(.*>\)  .*/\1/p' debian/changelog | head -n 1)
day=$(date -u +%Y-%m-%d)
todo="To be written: what $version brings."

sed -i "s/^project(solver VERSION $old /project(solver VERSION $version /" \
	CMakeLists.txt

# NEWS: the newest entry first, after the two lines that say what it is.
{
	sed -n '1,3p' NEWS
	printf '* Noteworthy changes in release %s (%s) [stable]\n\n  %s\n\n' \
		"$version" "$day" "$todo"
	sed '1,3d' NEWS
} >NEWS.new
mv NEWS.new NEWS

{
	printf 'solver (%s) unstable; urgency=medium\n\n  * %s\n\n -- %s  %s\n\n' \
		"$version" "$todo" "$maintainer" "$(date -u -R)"
	cat debian/changelog
} >debian/changelog.new
mv debian/changelog.new debian/changelog

metainfo=solver/org.example.solver.metainfo.xml
sed -i "s|^\( *\)<releases>|&\n\1  <release version=\"$version\" date=\"$day\"/>|" \
	"$metainfo"

recipe=packaging/rpm/solver.spec
sed -i -e "s/^Version:\( *\).*/Version:\1$version/" \
	-e "s/^Release:\( *\)[0-9]*/Release:\11/" \
	-e "s/^%changelog\$/&\n* $(date -u '+%a %b %d %Y') $maintainer - $version-1\n- $todo\n/" \
	"$recipe"

sed -i -e "s/^pkgver=.*/pkgver=$version/" -e 's/^pkgrel=.*/pkgrel=1/' \
	packaging/arch/PKGBUILD

sh scripts/update-po.sh
echo "new-version: $old to $version; before the release, write what it brings in NEWS, debian/changelog and packaging/rpm/solver.spec (\"$todo\")"
