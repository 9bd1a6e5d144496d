#!/bin/sh
# The project's one version, project(VERSION) in CMakeLists.txt, wherever
# else it is written, by new-version.sh and make po: the changelog's newest
# entry, the metainfo's newest release and NEWS's newest entry (both dated
# as that entry), the header of the template and of every catalogue, and
# the RPM and Arch recipes; and none in README.md and HACKING.md.
#
# usage: version_agrees.sh SOURCE_DIR VERSION
set -u
src=$1 version=$2 status=0

disagrees() {
	echo "version_agrees: $1 does not say version $version" >&2
	status=1
}

head -n 1 "$src/debian/changelog" | grep -q "^solver ($version) " ||
	disagrees debian/changelog
# The newest entry's date, "Tue, 22 Dec 2026 05:00:00 +0000", as 2026-12-22.
released=$(sed -n 's/^ -- .*>  //p' "$src/debian/changelog" | head -n 1 |
	awk '{
		m = index("JanFebMarAprMayJunJulAugSepOctNovDec", $3)
		printf "%04d-%02d-%02d", $4, (m + 2) / 3, $2
	}')
grep -q "<release version=\"$version\" date=\"$released\"/>" \
	"$src/solver/org.example.solver.metainfo.xml" ||
	disagrees "the metainfo's release of $released"
grep -m 1 '^\* Noteworthy changes in release' "$src/NEWS" |
	grep -qF "release $version ($released)" ||
	disagrees "NEWS's newest entry, of $released"
grep -qx "Version: *$version" "$src/packaging/rpm/solver.spec" &&
	sed -n '/^%changelog/{n;p;q}' "$src/packaging/rpm/solver.spec" |
	grep -q " - $version-[0-9]*\$" ||
	disagrees "packaging/rpm/solver.spec"
grep -qx "pkgver=$version" "$src/packaging/arch/PKGBUILD" ||
	disagrees packaging/arch/PKGBUILD
for catalogue in "$src"/po/*.po "$src/po/solver.pot"; do
	grep -qF "\"Project-Id-Version: solver $version\\n\"" "$catalogue" ||
		disagrees "po/${catalogue##*/}"
done
# The documents name no version, so that a new one leaves them as they are.
for doc in README.md HACKING.md; do
	if grep -q 'solver[-_][0-9]' "$src/$doc"; then
		echo "version_agrees: $doc names a version; say VERSION" >&2
		status=1
	fi
done
exit $status
