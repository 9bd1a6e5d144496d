#!/bin/sh
# Every language of po/LINGUAS has all its texts: its catalogue has no
# untranslated or fuzzy entry, and the built menu entry has its name,
# comment and keywords, and the built metainfo (where it is translated
# here: give - where it is not) its name, summary and both paragraphs.
#
# usage: translations_complete.sh PO_DIR DESKTOP_ENTRY METAINFO|-
set -u
po=$1 desktop=$2 metainfo=$3 status=0

lacks() {
	echo "translations_complete: $1" >&2
	status=1
}

for language in $(sed '/^#/d' "$po/LINGUAS"); do
	if msgfmt --statistics -o /dev/null "$po/$language.po" 2>&1 |
		grep -qE 'fuzzy|untranslated'; then
		lacks "po/$language.po is not wholly translated"
	fi
	for key in Name Comment Keywords; do
		grep -q "^$key\[$language\]=" "$desktop" ||
			lacks "the menu entry has no $key[$language]"
	done
	[ "$metainfo" = - ] && continue
	found=$(grep -o "<[a-z]* xml:lang=\"$language\">" "$metainfo" |
		tr '\n' ' ')
	[ "$found" = "<name xml:lang=\"$language\"> <summary xml:lang=\"$language\"> <p xml:lang=\"$language\"> <p xml:lang=\"$language\"> " ] ||
		lacks "the metainfo lacks texts in $language"
done
exit $status
