// The prompt, from gettext's catalogue for the locale that the environment
// names. The translation is asked for in UTF-8 and converted here, so that
// a charset that cannot show it gives English rather than question marks.

#include "prompt.h"

#include <climits>
#include <clocale>
#include <cstring>
#include <string_view>

#include <iconv.h>
#include <langinfo.h>
#include <libintl.h>
#include <unistd.h>

// Marks a text for xgettext without translating it where it stands.
#define N_(text) text

namespace {

constexpr char domain[] = "solver";
// TRANSLATORS: the prompt shown after the answer, until a key is pressed,
// worded as Windows' own pause words it in your language. Keep the spaced
// dots and the space after them, where the cursor waits.
constexpr char english[] = N_("Press any key to continue . . . ");

// The catalogues beside the program's own tree (bin/solver to
// share/locale), so that an install moved elsewhere, an unpacked tarball
// and the build tree are translated too; else where the build was to be
// installed.
const char *catalogue_folder(char (&folder)[PATH_MAX])
{
	constexpr std::string_view beside = "/share/locale";
	ssize_t len = readlink("/proc/self/exe", folder, sizeof folder);
	if (len <= 0 || static_cast<size_t>(len) >= sizeof folder)
		return SOLVER_LOCALEDIR;
	std::string_view tree(folder, static_cast<size_t>(len));
	for (int up = 0; up < 2; up++) {
		size_t slash = tree.rfind('/');
		if (slash == std::string_view::npos)
			return SOLVER_LOCALEDIR;
		tree = std::string_view(folder, slash);
	}
	if (tree.size() + beside.size() >= sizeof folder)
		return SOLVER_LOCALEDIR;
	// Not memcpy, which fortified builds make a checked call of.
	std::char_traits<char>::copy(folder + tree.size(), beside.data(),
	                             beside.size());
	folder[tree.size() + beside.size()] = '\0';
	return access(folder, F_OK) == 0 ? folder : SOLVER_LOCALEDIR;
}

// `text` in the locale's charset, whole, or null.
const char *in_locale_charset(const char *text)
{
	static char converted[1024];
	iconv_t to_locale = iconv_open(nl_langinfo(CODESET), "UTF-8");
	// (iconv_t)-1 is how iconv_open says it failed.
	// NOLINTNEXTLINE(performance-no-int-to-ptr)
	if (to_locale == reinterpret_cast<iconv_t>(-1))
		return nullptr;
	char *in = const_cast<char *>(text);
	size_t in_left = std::strlen(text);
	char *out = converted;
	size_t out_left = sizeof converted - 1;
	// Anything but an exact conversion of every byte (none left, none
	// replaced) is no use.
	size_t replaced = iconv(to_locale, &in, &in_left, &out, &out_left);
	iconv_close(to_locale);
	if (replaced != 0 || in_left != 0)
		return nullptr;
	*out = '\0';
	return converted;
}

} // namespace

const char *prompt_text()
{
	// Not std::setlocale: GNU libintl's header on macOS, Windows and Cygwin
	// makes setlocale a macro of its own, which std:: cannot qualify.
	(void)::setlocale(LC_ALL, "");
	char folder[PATH_MAX];
	(void)bindtextdomain(domain, catalogue_folder(folder));
	(void)bind_textdomain_codeset(domain, "UTF-8");
	const char *translated = dgettext(domain, english);
	if (translated == english)
		return english;
	if (std::string_view(nl_langinfo(CODESET)) == "UTF-8")
		return translated;
	const char *converted = in_locale_charset(translated);
	return converted != nullptr ? converted : english;
}
