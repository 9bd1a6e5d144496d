#!/bin/sh
# The catalogue template, from the texts to translate in the files of
# po/POTFILES.in, and every catalogue of po/LINGUAS brought up to date with
# it and with the project's version: run after changing one of those texts,
# and by new-version.sh. The template is rewritten only when more than its
# date would change, and names files but not lines, so that nothing
# changes when no text did.
#
# usage: update-po.sh [--check], which only checks that the tools are here
set -eu
cd "$(dirname "$0")/.."

# Nothing is changed unless every tool is here. xgettext takes what is
# translatable in the metainfo from AppStream's ITS rules, which it looks
# for where XDG_DATA_DIRS says; without them it falls back on gettext's
# own older copy, which takes an untranslatable element for a text and so
# would rewrite every catalogue.
for tool in xgettext msgmerge; do
	command -v "$tool" >/dev/null || {
		echo "update-po: needs $tool (Debian: gettext); nothing was changed" >&2
		exit 1
	}
done
its=""
IFS=:
for dir in ${XDG_DATA_DIRS:-/usr/local/share:/usr/share}; do
	[ -f "$dir/gettext/its/metainfo.loc" ] && its=$dir/gettext/its
done
unset IFS
if [ -z "$its" ]; then
	echo "update-po: needs AppStream's ITS rules for the metainfo (Debian: appstream); nothing was changed" >&2
	exit 1
fi
[ "${1-}" != --check ] || exit 0

version=$(sed -n 's/^project(solver VERSION \([^ ]*\) .*/\1/p' CMakeLists.txt)
copyright=$(sed -n 's/^Copyright (c) //p' LICENSE)

xgettext --from-code=UTF-8 --keyword=N_ --add-comments=TRANSLATORS: \
	--add-location=file --package-name=solver --package-version="$version" \
	--msgid-bugs-address=solver@example.org \
	--files-from=po/POTFILES.in -o po/solver.pot.new
sed -i -e '1s/.*/# The texts of solver to translate: its prompt, menu entry and metainfo./' \
	-e "s/^# Copyright (C) YEAR .*/# Copyright (C) $copyright/" \
	-e '/^# FIRST AUTHOR/d' po/solver.pot.new
if [ -f po/solver.pot ] &&
	diff -I '^"POT-Creation-Date:' po/solver.pot po/solver.pot.new >/dev/null; then
	rm po/solver.pot.new
else
	mv po/solver.pot.new po/solver.pot
fi

# LINGUAS as msgfmt reads it: comment lines, and codes apart by spaces.
# msgmerge keeps each catalogue's own Project-Id-Version: it is set here.
for language in $(sed '/^#/d' po/LINGUAS); do
	msgmerge --quiet --update --backup=none --add-location=file \
		"po/$language.po" po/solver.pot
	sed -i "s/^\"Project-Id-Version: .*/\"Project-Id-Version: solver $version\\\\n\"/" \
		"po/$language.po"
done
