// The prompt in the user's language, in the terminal's charset, with the
// translations found wherever the program is.

#include "hold_test.h"
#include "musl.h"
#include "temp_file.h"
#include <filesystem>

namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;

// The environment that asks for `language` in UTF-8 without its locale
// installed: glibc's gettext reads LANGUAGE in any locale but C, where
// musl's takes the language from the locale's name, any name.
std::vector<std::string> asking_for(const std::string &language)
{
	if (built_against_musl())
		return {"LANG=" + language + ".UTF-8"};
	return {"LANG=C.UTF-8", "LANGUAGE=" + language};
}

// Why there are no catalogues in the build tree, or nothing when there are.
std::string build_catalogues_missing()
{
	if (!std::filesystem::exists(std::string(LOCALE_BUILD_DIR) +
	                             "/de/LC_MESSAGES/solver.mo"))
		return "no translations were built (msgfmt missing)";
	return "";
}

// The program finds the build tree's catalogues beside itself only where
// /proc/self/exe tells it where it is.
bool finds_itself()
{
	return std::filesystem::exists("/proc/self/exe");
}

constexpr const char *finds_only_the_installed =
    "no /proc/self/exe, so the program finds its translations only where "
    "it is installed";

struct Language {
	const char *name;
	std::vector<std::string> env;
	std::string prompt;  // as the terminal receives it
	bool latin1 = false; // needs the Latin-1 locale made for the test
};

class PromptLanguage : public AtATerminalWith<Language> {};

// The prompt speaks the language the environment asks for, in the
// terminal's charset; English where there is no translation, where the
// charset cannot show it, and in the C locale. The answer is the same
// bytes in every language.
TEST_P(PromptLanguage, IsTheUsersWhereItCanBe)
{
	SKIP_IF_MISSING(build_catalogues_missing());
	if (!finds_itself())
		GTEST_SKIP() << finds_only_the_installed;
	TempFolder locales;
	std::vector<std::string> env = {"PATH=/usr/bin:/bin", "TERM=xterm"};
	if (GetParam().latin1) {
		if (built_against_musl())
			GTEST_SKIP() << "musl has no Latin-1 locales";
		// Few machines have one installed, so it is made here.
		std::filesystem::path made =
		    locales.path() / "de_DE.ISO-8859-1";
		Outcome outcome =
		    run({.program = "/usr/bin/localedef",
		         .argv = {"localedef", "-i", "de_DE", "-f",
		                  "ISO-8859-1", made.string()}});
		SKIP_IF_MISSING(exited_with(outcome.status, 0) &&
		                        std::filesystem::exists(made)
		                    ? ""
		                    : "localedef cannot make de_DE.ISO-8859-1 "
		                      "(Debian: the locales package)");
		env.push_back("LOCPATH=" + locales.path().string());
	}
	env.insert(env.end(), GetParam().env.begin(), GetParam().env.end());
	PtySession::Options options;
	options.env = env;
	PtySession session({SOLVER_PATH}, options);

	ASSERT_TRUE(session.wait_for(GetParam().prompt)) << session.screen();
	session.type("x");
	EXPECT_TRUE(exited_with(session.wait_for_end(), 0));
	EXPECT_EQ(session.screen(), answer_on_screen + brackets_on +
	                                GetParam().prompt + prompt_ended);
}

INSTANTIATE_TEST_SUITE_P(
    Hold, PromptLanguage,
    testing::Values(
	Language{"german", asking_for("de"),
                 "Dr\xc3\xbc"
                 "cken Sie eine beliebige Taste . . . "},
	Language{"french", asking_for("fr"),
                 "Appuyez sur une touche pour continuer . . . "},
	Language{"spanish", asking_for("es"),
                 "Presione una tecla para continuar . . . "},
	Language{"russian", asking_for("ru"),
                 "\xd0\x94\xd0\xbb\xd1\x8f \xd0\xbf\xd1\x80\xd0\xbe\xd0\xb4"
                 "\xd0\xbe\xd0\xbb\xd0\xb6\xd0\xb5\xd0\xbd\xd0\xb8\xd1\x8f "
                 "\xd0\xbd\xd0\xb0\xd0\xb6\xd0\xbc\xd0\xb8\xd1\x82\xd0\xb5 "
                 "\xd0\xbb\xd1\x8e\xd0\xb1\xd1\x83\xd1\x8e \xd0\xba\xd0\xbb"
                 "\xd0\xb0\xd0\xb2\xd0\xb8\xd1\x88\xd1\x83 . . . "},
	Language{"japanese", asking_for("ja"),
                 "\xe7\xb6\x9a\xe8\xa1\x8c\xe3\x81\x99\xe3\x82\x8b\xe3\x81\xab"
                 "\xe3\x81\xaf\xe4\xbd\x95\xe3\x81\x8b\xe3\x82\xad\xe3\x83\xbc"
                 "\xe3\x82\x92\xe6\x8a\xbc\xe3\x81\x97\xe3\x81\xa6\xe3\x81\x8f"
                 "\xe3\x81\xa0\xe3\x81\x95\xe3\x81\x84 . . . "},
	Language{"portugal_portuguese", asking_for("pt_PT"),
                 "Prima qualquer tecla para continuar . . . "},
	Language{"traditional_chinese", asking_for("zh_TW"),
                 "\xe8\xab\x8b\xe6\x8c\x89\xe4\xbb\xbb\xe6\x84\x8f\xe9\x8d\xb5"
                 "\xe7\xb9\xbc\xe7\xba\x8c . . . "},
	Language{"hong_kong_chinese", asking_for("zh_HK"),
                 "\xe8\xab\x8b\xe6\x8c\x89\xe4\xbb\xbb\xe6\x84\x8f\xe9\x8d\xb5"
                 "\xe7\xb9\xbc\xe7\xba\x8c . . . "},
	Language{"singapore_chinese", asking_for("zh_SG"),
                 "\xe8\xaf\xb7\xe6\x8c\x89\xe4\xbb\xbb\xe6\x84\x8f\xe9\x94\xae"
                 "\xe7\xbb\xa7\xe7\xbb\xad . . . "},
	Language{"untranslated", asking_for("eo"), english_prompt},
	Language{"c_locale", {"LC_ALL=C", "LANGUAGE=de"}, english_prompt},
	Language{"german_in_latin1",
                 {"LANG=de_DE.ISO-8859-1"},
                 "Dr\xfc"
                 "cken Sie eine beliebige Taste . . . ",
                 true},
	Language{"russian_in_latin1",
                 {"LANG=de_DE.ISO-8859-1", "LANGUAGE=ru"},
                 english_prompt,
                 true},
	// The first language with a translation is taken, not the next
        // one the charset can show.
	Language{"list_whose_first_latin1_cannot_show",
                 {"LANG=de_DE.ISO-8859-1", "LANGUAGE=ja:de"},
                 english_prompt,
                 true}),
    RowName());

// Installed, then moved elsewhere (or unpacked from a tarball): the
// catalogues are found beside the program, bin/solver to share/locale.
TEST_F(Hold, FindsItsTranslationsWhereverItIsMoved)
{
	SKIP_IF_MISSING(build_catalogues_missing());
	if (!finds_itself())
		GTEST_SKIP() << finds_only_the_installed;
	TempFolder moved;
	std::filesystem::path program = moved.path() / "bin" / "solver";
	std::filesystem::path messages =
	    moved.path() / "share" / "locale" / "de" / "LC_MESSAGES";
	std::filesystem::create_directories(program.parent_path());
	std::filesystem::create_directories(messages);
	std::filesystem::copy_file(SOLVER_PATH, program);
	std::filesystem::copy_file(std::string(LOCALE_BUILD_DIR) +
	                               "/de/LC_MESSAGES/solver.mo",
	                           messages / "solver.mo");
	PtySession::Options options;
	options.env = asking_for("de");
	PtySession session({program.string()}, options);

	EXPECT_TRUE(session.wait_for("Dr\xc3\xbc"
	                             "cken Sie eine beliebige Taste . . . "))
	    << session.screen();
	session.type("x");
	EXPECT_TRUE(exited_with(session.wait_for_end(), 0));
}

// A copy of the program alone, as in ~/bin, with nothing beside it: the
// catalogues are those where it was installed. The prompt's own code,
// built to have been installed into the build tree, stands in for it.
TEST(Prompt, FindsTheInstalledTranslationsWhenAlone)
{
	SKIP_IF_MISSING(build_catalogues_missing());
	TempFolder home;
	std::filesystem::path program = home.path() / "bin" / "print_prompt";
	std::filesystem::create_directories(program.parent_path());
	std::filesystem::copy_file(PRINT_PROMPT_PATH, program);

	Outcome outcome = run(
	    {.program = program.string(),
	     .argv = {program.string()},
	     .env = std::vector<std::string>{"LANG=C.UTF-8", "LANGUAGE=de"}});

	EXPECT_TRUE(exited_with(outcome.status, 0));
	EXPECT_EQ(outcome.out, "Dr\xc3\xbc"
	                       "cken Sie eine beliebige Taste . . . ");
}

} // namespace
