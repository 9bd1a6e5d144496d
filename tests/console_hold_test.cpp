// The hold as a person at a terminal meets it, and as a job-control shell
// treats it.

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include "child_process.h"
#include "exit_status.h"
#include "musl.h"
#include "pty_session.h"
#include "row_name.h"
#include "temp_file.h"

namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;

// The terminal turns each newline into CR LF on the way out.
const std::string answer_on_screen = "5\r\n707,2525,303,3535\r\n";
const std::string answer = "5\n707,2525,303,3535\n";
const std::string prompt = "Press any key to continue . . . ";

// The environment that asks for `language` in UTF-8 without its locale
// installed: glibc's gettext reads LANGUAGE in any locale but C, where
// musl's takes the language from the locale's name, any name.
std::vector<std::string> asking_for(const std::string &language)
{
	if (built_against_musl())
		return {"LANG=" + language + ".UTF-8"};
	return {"LANG=C.UTF-8", "LANGUAGE=" + language};
}

testing::AssertionResult settings_are(const PtySession &session,
                                      const struct termios &expected)
{
	if (same_settings(session.settings(), expected))
		return testing::AssertionSuccess();
	return testing::AssertionFailure() << "not the settings expected";
}

// A shell's line editor reads keys one at a time and echoes them itself.
void line_editor_mode(struct termios &mode)
{
	mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG);
}

testing::AssertionResult stopped_by(std::optional<int> status, int sig)
{
	if (!status)
		return testing::AssertionFailure() << "no change of state";
	if (!WIFSTOPPED(*status) || WSTOPSIG(*status) != sig)
		return testing::AssertionFailure() << "wait status " << *status;
	return testing::AssertionSuccess();
}

testing::AssertionResult continued(std::optional<int> status)
{
	if (status && WIFCONTINUED(*status))
		return testing::AssertionSuccess();
	return testing::AssertionFailure() << "not continued";
}

// After the key that ends the hold: the run ends with status 0, the
// prompt's line is ended, nothing is left for the shell to read, and the
// terminal is as it was found.
void expect_released(PtySession &session)
{
	EXPECT_TRUE(exited_with(session.wait_for_end(), 0));
	EXPECT_EQ(session.screen(), answer_on_screen + prompt + "\r\n");
	EXPECT_EQ(session.unread_input(), "");
	EXPECT_TRUE(settings_are(session, session.initial_settings()));
}

TEST(Hold, ShowsTheWholeAnswerThenHoldsAtThePrompt)
{
	PtySession session({SOLVER_PATH});

	ASSERT_TRUE(session.wait_for(prompt)) << session.screen();
	EXPECT_EQ(session.screen(), answer_on_screen + prompt);
	EXPECT_FALSE(session.next_event(300ms)) << "did not hold";
}

// How long the hold waits for more after a single key, for the rest of a
// sequence, and for more of a paste once more than one key has come.
constexpr auto key_wait = 50ms;
constexpr auto rest_of_sequence_wait = 150ms;
constexpr auto paste_wait = 300ms;

// What is typed at the prompt, in parts `gap` apart, as a slow line or a
// person delivers them; the row tells something only when they came less
// than `within` apart.
struct Typed {
	const char *name;
	std::vector<std::string> parts;
	std::chrono::milliseconds gap = 60ms;
	std::chrono::milliseconds within = rest_of_sequence_wait;
};

// Types `parts` `gap` apart; returns the longest time there was between
// two parts, which a loaded machine can stretch past `gap`.
std::chrono::milliseconds type_apart(PtySession &session,
                                     const std::vector<std::string> &parts,
                                     std::chrono::milliseconds gap)
{
	std::chrono::milliseconds longest(0);
	auto last = Clock::now();
	for (const std::string &part : parts) {
		if (&part != &parts.front()) {
			std::this_thread::sleep_for(gap);
			auto now = Clock::now();
			longest = std::max(
			    longest,
			    std::chrono::duration_cast<
				std::chrono::milliseconds>(now - last));
		}
		last = Clock::now();
		session.type(part);
	}
	return longest;
}

// Why a row whose parts had to come within one of the hold's waits tells
// nothing: this test was held up past it, not the hold.
std::string held_up(std::chrono::milliseconds longest)
{
	return "the parts came " + std::to_string(longest.count()) +
	       " ms apart on this loaded machine";
}

class AnyKey : public testing::TestWithParam<Typed> {};

// One key, however many bytes it sends and however they arrive, releases
// the hold without Enter; it is not echoed and nothing of it is left for
// the shell to read.
TEST_P(AnyKey, ReleasesTheHoldOnceAndLeavesNoTrace)
{
	PtySession session({SOLVER_PATH});
	ASSERT_TRUE(session.wait_for(prompt)) << session.screen();

	auto longest = type_apart(session, GetParam().parts, GetParam().gap);
	if (longest >= GetParam().within)
		GTEST_SKIP() << held_up(longest);

	expect_released(session);
}

INSTANTIATE_TEST_SUITE_P(
    Hold, AnyKey,
    testing::Values(
	Typed{"letter", {"x"}}, Typed{"space", {" "}}, Typed{"enter", {"\r"}},
	Typed{"escape", {"\x1b"}}, Typed{"up_arrow", {"\x1b[A"}},
	Typed{"f1", {"\x1bOP"}}, Typed{"f5", {"\x1b[15~"}},
	Typed{"ctrl_d", {"\x04"}}, Typed{"ctrl_v", {"\x16"}},
	Typed{"two_byte_letter", {"\xc3\xa9"}}, Typed{"ctrl_s", {"\x13"}},
	Typed{"ctrl_q", {"\x11"}},
	Typed{"hundred_bytes", {std::string(100, 'a')}},
	Typed{"up_arrow_split", {"\x1b", "[A"}},
	Typed{"f1_split", {"\x1bO", "P"}}, Typed{"f5_split", {"\x1b[1", "5~"}},
	Typed{"e_acute_split", {"\xc3", "\xa9"}},
	Typed{"han_split", {"\xe4\xb8", "\xad"}},
	Typed{"emoji_split", {"\xf0\x9f", "\x98\x80"}},
	Typed{"emoji_split_before_last", {"\xf0\x9f\x98", "\x80"}},
	Typed{"thai_split", {"\xe0\xb8", "\x81"}},
	Typed{"alt_up_arrow_split", {"\x1b\x1b", "[A"}},
	Typed{"shift_f3", {"\x1b[1;2R"}},
	// Alt and a key, where Alt sends ESC first, and what a Latin-1
        // terminal sends for e acute: the start of a sequence, alone.
	Typed{"alt_left_bracket", {"\x1b["}}, Typed{"alt_shift_o", {"\x1bO"}},
	Typed{"alt_shift_p", {"\x1bP"}}, Typed{"alt_right_bracket", {"\x1b]"}},
	Typed{"alt_underscore", {"\x1b_"}}, Typed{"alt_shift_x", {"\x1bX"}},
	Typed{"alt_caret", {"\x1b^"}}, Typed{"latin1_e_acute", {"\xe9"}},
	Typed{"alt_left_bracket_then_1", {"\x1b[", "1"}},
	// What the terminal sends of its own accord, with a key after it.
	Typed{"click_then_key", {"\x1b[<0;10;5Mx"}},
	Typed{"utf8_click_then_key", {"\x1b[M \xc2\x84!x"}},
	Typed{"x10_click_at_column_162_then_key", {"\x1b[M \xc2!x"}},
	Typed{"x10_click_at_row_162_then_key", {"\x1b[M !\xc2x"}},
	// C0 and E0 lead no two-byte character: they are coordinates alone.
	Typed{"x10_click_at_column_160_row_96_then_key", {"\x1b[M \xc0\x80x"}},
	Typed{"x10_click_at_column_192_row_96_then_key", {"\x1b[M \xe0\x80x"}},
	Typed{"focus_then_key", {"\x1b[Ix"}},
	Typed{"osc_reply_then_key", {"\x1b]11;rgb:0000/0000/0000\ax"}},
	Typed{"dcs_reply_then_key", {"\x1bP1$r0m\x1b\\x"}},
	Typed{"utf8_click_at_row_100_then_key", {"\x1b[M !\xc2\x84x"}},
	Typed{"decimal_click_then_key", {"\x1b[32;10;5Mx"}},
	Typed{"urxvt_click_at_column_225_then_key", {"\x1b[M \x01!x"}},
	Typed{"click_cut_at_a_lead_then_click_then_key",
              {"\x1b[M !\xc2\x1b[M\x80!!x"}},
	// A byte that cannot continue a character ends it; ESC ends a
        // string that it does not terminate; the Linux console's F1 is
        // ESC [ [ A.
	Typed{"latin1_e_acute_then_up_arrow_split", {"\xe9\x1b[", "A"}, 80ms},
	Typed{"unterminated_osc_then_up_arrow", {"\x1b]11;x\x1b[A"}},
	Typed{"linux_f1_split", {"\x1b[[", "A"}, 80ms},
	// Keys faster than one in 50 ms are one burst.
	Typed{"two_keys_30ms_apart", {"x", "y"}, 30ms, key_wait},
	// After a click, the Escape key alone, in a burst of its own.
	Typed{"click_then_escape_300ms_later",
              {"\x1b[M \x01!", "\x1b"},
              300ms,
              10s}),
    RowName());

class KeyThenTheShells : public testing::TestWithParam<Typed> {};

// One key's burst ends after a short quiet, so that what is typed soon
// after it (the last part), meant for the shell, is left for the shell.
TEST_P(KeyThenTheShells, LeavesWhatComesAfterTheKeyForTheShell)
{
	PtySession session({SOLVER_PATH});
	ASSERT_TRUE(session.wait_for(prompt)) << session.screen();

	type_apart(session, GetParam().parts, GetParam().gap);

	EXPECT_TRUE(exited_with(session.wait_for_end(), 0));
	EXPECT_EQ(session.unread_input(), GetParam().parts.back());
	EXPECT_TRUE(settings_are(session, session.initial_settings()));
}

INSTANTIATE_TEST_SUITE_P(
    Hold, KeyThenTheShells,
    testing::Values(Typed{"letter", {"x", "ls"}, 250ms},
                    // Each ends where nothing more is awaited: ~ and @
                    // end a sequence, a character's last byte ends it,
                    // and a Latin-1 letter is one byte.
                    Typed{"f5", {"\x1b[15~", "ls"}, 120ms},
                    Typed{"ctrl_shift_insert", {"\x1b[2@", "ls"}, 120ms},
                    Typed{"e_acute", {"\xc3\xa9", "ls"}, 120ms},
                    Typed{"latin1_pound", {"\xa3", "ls"}, 120ms},
                    // Each wait's length, with a margin: a key's, the
                    // rest of a sequence's, and a paste's.
                    Typed{"letter_then_80ms", {"x", "ls"}, 80ms},
                    Typed{"escape_then_250ms", {"\x1b", "ls"}, 250ms},
                    Typed{"two_keys_then_450ms", {"ab", "ls"}, 450ms}),
    RowName());

class NotAKey : public testing::TestWithParam<Typed> {};

// Mouse and focus reports and replies to queries come from the terminal,
// not from a person pressing a key: they are read and dropped, however
// they arrive, the hold goes on, and the next key ends it.
TEST_P(NotAKey, IsReadAndTheHoldGoesOn)
{
	PtySession session({SOLVER_PATH});
	ASSERT_TRUE(session.wait_for(prompt)) << session.screen();

	auto longest = type_apart(session, GetParam().parts, GetParam().gap);
	if (longest >= GetParam().within)
		GTEST_SKIP() << held_up(longest);
	EXPECT_FALSE(session.next_event(500ms)) << "ended the hold";

	session.type("x");
	expect_released(session);
}

INSTANTIATE_TEST_SUITE_P(
    Hold, NotAKey,
    testing::Values(
	// A click as a person makes it: the release 100 ms after the press.
	Typed{"x10_click", {"\x1b[M !!", "\x1b[M#!!"}, 100ms},
	Typed{"x10_split_before_last", {"\x1b[M !", "!"}},
	Typed{"sgr_click", {"\x1b[<0;10;5M", "\x1b[<0;10;5m"}, 100ms},
	Typed{"sgr_wheel", {"\x1b[<64;10;5M"}},
	Typed{"sgr_motion", {"\x1b[<35;10;5M\x1b[<35;11;5M\x1b[<35;12;5M"}},
	Typed{"decimal_click", {"\x1b[32;10;5M", "\x1b[35;10;5M"}, 100ms},
	Typed{"focus_in", {"\x1b[I"}}, Typed{"focus_out", {"\x1b[O"}},
	// Past column or row 95, xterm's UTF-8 mouse mode (1005) sends a
        // coordinate in two bytes; the plain form sends it in one byte that
        // may look like the first of two.
	Typed{"utf8_click_at_column_100",
              {"\x1b[M \xc2\x84%", "\x1b[M#\xc2\x84%"},
              100ms},
	Typed{"utf8_click_at_row_200",
              {"\x1b[M !\xc3\xa8", "\x1b[M#!\xc3\xa8"},
              100ms},
	Typed{"utf8_wheel", {"\x1b[M`\xc2\x84\xc2\x84"}},
	Typed{"utf8_motion",
              {"\x1b[MC\xc2\x84!\x1b[MC\xc2\x85!\x1b[MC\xc2\x86!"}},
	Typed{"utf8_click_split", {"\x1b[M \xc2", "\x84%"}},
	Typed{"utf8_click_at_column_96",
              {"\x1b[M \xc2\x80!", "\x1b[M#\xc2\x80!"},
              100ms},
	Typed{"utf8_click_at_column_159",
              {"\x1b[M \xc2\xbf!", "\x1b[M#\xc2\xbf!"},
              100ms},
	// 95 is sent as 7F in either form, and past 222 xterm's plain form
        // sends 00.
	Typed{"click_at_column_95", {"\x1b[M \x7f!", "\x1b[M#\x7f!"}, 100ms},
	Typed{"click_at_row_95", {"\x1b[M !\x7f", "\x1b[M#!\x7f"}, 100ms},
	Typed{"drag_across_column_95",
              {"\x1b[M \x7e!", "\x1b[M@\x7f!\x1b[M@\x80!", "\x1b[M#\x80!"}},
	Typed{"x10_click_past_column_222",
              {"\x1b[M \x00!"s, "\x1b[M#\x00!"s},
              100ms},
	Typed{"x10_wheel_past_column_222", {"\x1b[M`\x00\x93"s}},
	Typed{"x10_motion_past_column_222",
              {"\x1b[MC\xff!\x1b[MC\x00!\x1b[MC\x00\""s}},
	Typed{
	    "x10_click_at_column_100", {"\x1b[M \x84%", "\x1b[M#\x84%"}, 100ms},
	Typed{"x10_click_at_column_170_row_100",
              {"\x1b[M \xca\x84", "\x1b[M#\xca\x84"},
              100ms},
	Typed{"x10_cut_short_by_sgr", {"\x1b[M\x1b[<0;10;5M"}},
	Typed{"primary_attributes", {"\x1b[?64;1;2;6;22c"}},
	Typed{"secondary_attributes", {"\x1b[>41;371;0c"}},
	Typed{"tertiary_attributes", {"\x1b[=1;2c"}},
	Typed{"status_ok", {"\x1b[0n"}}, Typed{"status_bad", {"\x1b[3n"}},
	Typed{"window_size", {"\x1b[8;24;80t"}},
	Typed{"window_state", {"\x1b[1t"}},
	Typed{"mode_report", {"\x1b[4;2$y"}},
	Typed{"osc_split", {"\x1b]11;rgb:0000/0000/0000", "\a"}},
	Typed{"osc_ended_by_st", {"\x1b]11;rgb:0000/0000/0000\x1b\\"}},
	Typed{"osc_cut_short", {"\x1b]11;rgb:0000"}},
	Typed{"dcs_split", {"\x1bP1$r0m", "\x1b\\"}},
	Typed{"apc_reply", {"\x1b_Gi=1;OK\x1b\\"}},
	Typed{"sos_string", {"\x1bXtext\x1b\\"}},
	Typed{"pm_string", {"\x1b^text\x1b\\"}},
	Typed{"attributes_cut_short", {"\x1b[?64;1"}},
	// urxvt's plain form past column or row 223 wraps to 01-1F.
	Typed{"urxvt_click_at_column_225",
              {"\x1b[M \x01!", "\x1b[M#\x01!"},
              100ms},
	Typed{"urxvt_click_at_column_240",
              {"\x1b[M \x10!", "\x1b[M#\x10!"},
              100ms},
	Typed{"urxvt_click_at_column_255",
              {"\x1b[M \x1f!", "\x1b[M#\x1f!"},
              100ms},
	Typed{
	    "urxvt_click_at_row_230", {"\x1b[M !\x06", "\x1b[M#!\x06"}, 100ms},
	Typed{"urxvt_wheel_at_column_240", {"\x1b[M`\x10\x06"}}),
    RowName());

struct Ending {
	const char *name;
	int sig;
	std::string keys = ""; // typed at the terminal; empty: sent by kill
};

class EndingSignal : public testing::TestWithParam<Ending> {};

// The run ends by the same signal, so the shell sees what happened, and
// the terminal is given back as it was found.
TEST_P(EndingSignal, EndsTheRunWithTheTerminalAsFound)
{
	PtySession session({SOLVER_PATH});
	ASSERT_TRUE(session.wait_for(prompt)) << session.screen();

	if (GetParam().sig == SIGRTMIN && SIGRTMIN < 35 && built_against_musl())
		GTEST_SKIP() << "musl keeps signal " << SIGRTMIN
			     << " for itself: its SIGRTMIN is 35";
	if (GetParam().keys.empty())
		session.signal_job(GetParam().sig);
	else
		session.type(GetParam().keys);

	EXPECT_TRUE(killed_by(session.wait_for_end(), GetParam().sig));
	EXPECT_TRUE(settings_are(session, session.initial_settings()));
}

INSTANTIATE_TEST_SUITE_P(
    Hold, EndingSignal,
    testing::Values(
	Ending{"ctrl_c", SIGINT, "\x03"},
	Ending{"ctrl_backslash", SIGQUIT, "\x1c"}, Ending{"hup", SIGHUP},
	Ending{"int", SIGINT}, Ending{"quit", SIGQUIT}, Ending{"abrt", SIGABRT},
	Ending{"alrm", SIGALRM}, Ending{"term", SIGTERM},
	Ending{"usr1", SIGUSR1}, Ending{"usr2", SIGUSR2},
	Ending{"pipe", SIGPIPE}, Ending{"xcpu", SIGXCPU},
	Ending{"xfsz", SIGXFSZ}, Ending{"vtalrm", SIGVTALRM},
	Ending{"prof", SIGPROF}, Ending{"io", SIGIO}, Ending{"pwr", SIGPWR},
	Ending{"stkflt", SIGSTKFLT}, Ending{"rtmin", SIGRTMIN},
	Ending{"rtmin_plus_1", SIGRTMIN + 1}, Ending{"rtmax", SIGRTMAX}),
    RowName());

struct Harmless {
	const char *name;
	int sig;
	bool ignored = false; // by the caller, as nohup ignores SIGHUP
};

class HarmlessSignal : public testing::TestWithParam<Harmless> {};

// Signals that end nothing by default, such as a resized window, and those
// the caller ignores, leave the hold as it was: no new prompt, and the
// next key still releases it.
TEST_P(HarmlessSignal, LeavesTheHoldAsItWas)
{
	PtySession::Options options;
	if (GetParam().ignored)
		options.ignored = {GetParam().sig};
	PtySession session({SOLVER_PATH}, options);
	ASSERT_TRUE(session.wait_for(prompt)) << session.screen();

	session.signal_job(GetParam().sig);
	EXPECT_FALSE(session.next_event(300ms)) << "did not go on holding";

	session.type("x");
	EXPECT_TRUE(exited_with(session.wait_for_end(), 0));
	EXPECT_EQ(session.screen(), answer_on_screen + prompt + "\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Hold, HarmlessSignal,
    testing::Values(Harmless{"winch", SIGWINCH}, Harmless{"chld", SIGCHLD},
                    Harmless{"urg", SIGURG},
                    Harmless{"hup_ignored", SIGHUP, true},
                    Harmless{"int_ignored", SIGINT, true},
                    Harmless{"term_ignored", SIGTERM, true}),
    RowName());

class StopSignal : public testing::TestWithParam<Ending> {};

// A stop suspends the run with the terminal as found, and after fg the
// hold begins again, with its prompt shown again.
TEST_P(StopSignal, StopsWithTheTerminalAsFoundAndHoldsAgainAfterFg)
{
	PtySession session({SOLVER_PATH});
	ASSERT_TRUE(session.wait_for(prompt)) << session.screen();

	if (GetParam().keys.empty())
		session.signal_job(GetParam().sig);
	else
		session.type(GetParam().keys);
	ASSERT_TRUE(stopped_by(session.next_event(), GetParam().sig));
	EXPECT_TRUE(settings_are(session, session.initial_settings()));

	session.fg();
	ASSERT_TRUE(continued(session.next_event()));
	ASSERT_TRUE(session.wait_for(prompt)) << session.screen();
	EXPECT_FALSE(session.next_event(300ms)) << "did not hold again";

	session.type("x");
	EXPECT_TRUE(exited_with(session.wait_for_end(), 0));
	EXPECT_EQ(session.screen(),
	          answer_on_screen + prompt + "\r\n" + prompt + "\r\n");
	EXPECT_TRUE(settings_are(session, session.initial_settings()));
}

INSTANTIATE_TEST_SUITE_P(Hold, StopSignal,
                         testing::Values(Ending{"ctrl_z", SIGTSTP, "\x1a"},
                                         Ending{"tstp", SIGTSTP},
                                         Ending{"ttin", SIGTTIN},
                                         Ending{"ttou", SIGTTOU}),
                         RowName());

// What the user sets while the run is stopped is what it gives back.
TEST(Hold, GivesBackWhatTheShellSetWhileItWasStopped)
{
	PtySession session({SOLVER_PATH});
	ASSERT_TRUE(session.wait_for(prompt)) << session.screen();
	session.type("\x1a");
	ASSERT_TRUE(stopped_by(session.next_event(), SIGTSTP));

	struct termios changed = session.initial_settings();
	changed.c_iflag &= ~static_cast<tcflag_t>(IXON);
	changed.c_cc[VERASE] = '\b';
	session.set_settings(changed);
	session.fg();
	ASSERT_TRUE(continued(session.next_event()));
	ASSERT_TRUE(session.wait_for(prompt)) << session.screen();
	session.type("x");

	EXPECT_TRUE(exited_with(session.wait_for_end(), 0));
	EXPECT_TRUE(settings_are(session, changed));
}

class StoppedFromOutside : public testing::TestWithParam<bool> {};

// SIGSTOP cannot be caught, so the hold cannot give the terminal back
// first; once continued it takes the terminal again in its own mode,
// whether or not the shell put its own settings back meanwhile.
TEST_P(StoppedFromOutside, TakesTheTerminalAgainWhenContinued)
{
	bool shell_restores_its_settings = GetParam();
	PtySession session({SOLVER_PATH});
	ASSERT_TRUE(session.wait_for(prompt)) << session.screen();

	session.signal_job(SIGSTOP);
	ASSERT_TRUE(stopped_by(session.next_event(), SIGSTOP));
	session.take_terminal();
	if (shell_restores_its_settings)
		session.restore_settings();
	session.fg();
	ASSERT_TRUE(continued(session.next_event()));
	ASSERT_TRUE(session.wait_for(prompt)) << session.screen();

	// One key, no Enter, and no echo of it.
	session.type("x");
	EXPECT_TRUE(exited_with(session.wait_for_end(), 0));
	EXPECT_EQ(session.screen(),
	          answer_on_screen + prompt + "\r\n" + prompt + "\r\n");
	EXPECT_TRUE(settings_are(session, session.initial_settings()));
}

INSTANTIATE_TEST_SUITE_P(Hold, StoppedFromOutside, testing::Bool(),
                         [](const testing::TestParamInfo<bool> &info) {
				 return info.param ? "shell_restores"
	                                           : "shell_leaves_it";
			 });

struct Change {
	const char *name;
	void (*make)(struct termios &);
};

class ChangedWhileStoppedFromOutside : public testing::TestWithParam<Change> {};

// A shell that keeps no settings for a stopped job (dash, busybox) leaves
// the hold's own mode on the terminal after SIGSTOP; a change made there
// with stty, even to one flag or one control character, was made by
// someone else, and stays.
TEST_P(ChangedWhileStoppedFromOutside, Stays)
{
	PtySession session({SOLVER_PATH});
	ASSERT_TRUE(session.wait_for(prompt)) << session.screen();
	session.signal_job(SIGSTOP);
	ASSERT_TRUE(stopped_by(session.next_event(), SIGSTOP));

	session.take_terminal();
	struct termios changed = session.settings();
	GetParam().make(changed);
	session.set_settings(changed);
	session.fg();
	ASSERT_TRUE(continued(session.next_event()));
	ASSERT_TRUE(session.wait_for(prompt)) << session.screen();
	session.type("x");

	EXPECT_TRUE(exited_with(session.wait_for_end(), 0));
	EXPECT_TRUE(settings_are(session, changed));
}

INSTANTIATE_TEST_SUITE_P(
    Hold, ChangedWhileStoppedFromOutside,
    testing::Values(
	Change{"control_character",
               [](struct termios &t) { t.c_cc[VERASE] = '\b'; }},
	Change{"word_erase", [](struct termios &t) { t.c_cc[VWERASE] = '\b'; }},
	Change{"output_flag", [](struct termios &t) { t.c_oflag ^= ONLCR; }},
	Change{"input_flag", [](struct termios &t) { t.c_iflag ^= IXANY; }},
	Change{"local_flag", [](struct termios &t) { t.c_lflag ^= ECHOK; }},
	Change{"control_flag", [](struct termios &t) { t.c_cflag ^= HUPCL; }}),
    RowName());

// Continued in the background after SIGSTOP, while the shell has its own
// mode on and input of its own waiting: the terminal is the shell's, so
// nothing of it is changed, written or dropped, and the run stops again.
// Then the shell puts back the settings the job had when it stopped (the
// hold's own), as zsh does, and brings it to the foreground: what the hold
// gives back after the key is still what it found at the start.
TEST(Hold, LeavesTheShellsTerminalAloneWhenContinuedInTheBackground)
{
	PtySession session({SOLVER_PATH});
	ASSERT_TRUE(session.wait_for(prompt)) << session.screen();
	session.signal_job(SIGSTOP);
	ASSERT_TRUE(stopped_by(session.next_event(), SIGSTOP));
	struct termios jobs_own = session.settings();

	session.take_terminal();
	struct termios shell_mode = session.initial_settings();
	line_editor_mode(shell_mode);
	session.set_settings(shell_mode);
	session.type("ls");
	session.bg();
	// The shell may see it continued, or only stopped again.
	std::optional<int> event = session.next_event();
	if (continued(event))
		event = session.next_event();
	ASSERT_TRUE(stopped_by(event, SIGTTIN));

	EXPECT_TRUE(settings_are(session, shell_mode));
	EXPECT_EQ(session.unread_input(), "ls");
	EXPECT_FALSE(session.wait_for("\n", 100ms));
	EXPECT_EQ(session.screen(), answer_on_screen + prompt);

	session.set_settings(jobs_own);
	session.fg();
	ASSERT_TRUE(continued(session.next_event()));
	ASSERT_TRUE(session.wait_for(prompt)) << session.screen();
	session.type("x");
	EXPECT_TRUE(exited_with(session.wait_for_end(), 0));
	EXPECT_TRUE(settings_are(session, session.initial_settings()));
}

TEST(Hold, EndsByASignalAfterLosingTheForegroundWithTheTerminalAsFound)
{
	PtySession session({SOLVER_PATH});
	ASSERT_TRUE(session.wait_for(prompt)) << session.screen();

	session.take_terminal();
	session.signal_job(SIGTERM);

	EXPECT_TRUE(killed_by(session.wait_for_end(), SIGTERM));
	EXPECT_TRUE(settings_are(session, session.initial_settings()));
	EXPECT_EQ(session.screen(), answer_on_screen + prompt)
	    << "wrote to a terminal it no longer had";
}

// A key read from the background stops the run once, as it would stop any
// reader of the terminal; the terminal is given back meanwhile, with the
// key left for the job that has it, and the hold begins again after fg.
TEST(Hold, StopsOnceOnAKeyAfterLosingTheForegroundAndHoldsAgainAfterFg)
{
	PtySession session({SOLVER_PATH});
	ASSERT_TRUE(session.wait_for(prompt)) << session.screen();

	session.take_terminal();
	session.type("x");
	// At once, not after retrying the failed read.
	ASSERT_TRUE(stopped_by(session.next_event(1s), SIGTTIN));
	EXPECT_FALSE(session.next_event(300ms)) << "a second change of state";
	EXPECT_TRUE(settings_are(session, session.initial_settings()));
	EXPECT_EQ(session.unread_input(), "x") << "took the shell's key";

	session.fg();
	ASSERT_TRUE(continued(session.next_event()));
	ASSERT_TRUE(session.wait_for(prompt)) << session.screen();
	EXPECT_FALSE(session.next_event(300ms)) << "did not hold again";
	session.type("y");
	EXPECT_TRUE(exited_with(session.wait_for_end(), 0));
	EXPECT_TRUE(settings_are(session, session.initial_settings()));
}

struct BackgroundStart {
	const char *name;
	std::vector<int> ignored;
	bool can_stop;
};

class StartedInTheBackground : public testing::TestWithParam<BackgroundStart> {
};

// Started with `&`, the run leaves the terminal alone: it stops before the
// hold, as a reader of the terminal does, and holds after fg; when it
// cannot stop, it ends without holding.
TEST_P(StartedInTheBackground, LeavesTheTerminalAloneUntilFg)
{
	PtySession::Options options;
	options.background = true;
	options.ignored = GetParam().ignored;
	PtySession session({SOLVER_PATH}, options);

	if (!GetParam().can_stop) {
		EXPECT_TRUE(exited_with(session.wait_for_end(), 0));
		EXPECT_EQ(session.screen(), answer_on_screen);
		EXPECT_TRUE(settings_are(session, session.initial_settings()));
		return;
	}
	ASSERT_TRUE(stopped_by(session.next_event(), SIGTTIN));
	EXPECT_TRUE(settings_are(session, session.initial_settings()));
	EXPECT_FALSE(session.wait_for(prompt, 100ms)) << session.screen();
	// A command line typed before the prompt, so not the key the hold
	// waits for: it is dropped, and never runs. The terminal echoes it,
	// as it does anything typed to a shell.
	session.type("ls\r");
	ASSERT_TRUE(session.wait_for("ls\r\n")) << session.screen();

	session.fg();
	ASSERT_TRUE(continued(session.next_event()));
	ASSERT_TRUE(session.wait_for(prompt)) << session.screen();
	EXPECT_FALSE(session.next_event(300ms)) << "released by an early key";
	session.type("y");
	EXPECT_TRUE(exited_with(session.wait_for_end(), 0));
	EXPECT_EQ(session.screen(),
	          answer_on_screen + "ls\r\n" + prompt + "\r\n");
	EXPECT_EQ(session.unread_input(), "");
	EXPECT_TRUE(settings_are(session, session.initial_settings()));
}

INSTANTIATE_TEST_SUITE_P(
    Hold, StartedInTheBackground,
    testing::Values(BackgroundStart{"plain", {}, true},
                    BackgroundStart{"sigttou_ignored", {SIGTTOU}, true},
                    BackgroundStart{"sigttin_ignored", {SIGTTIN}, false},
                    BackgroundStart{"both_ignored", {SIGTTIN, SIGTTOU}, false}),
    RowName());

// Started in the background while the shell's line editor had its own mode
// on, then brought to the foreground by a shell that put its cooked mode
// back: that cooked mode is what the run gives back.
TEST(Hold, GivesBackTheSettingsFoundWhenItTookTheTerminal)
{
	PtySession::Options options;
	options.background = true;
	options.start_mode = line_editor_mode;
	PtySession session({SOLVER_PATH}, options);
	ASSERT_TRUE(stopped_by(session.next_event(), SIGTTIN));

	session.restore_settings();
	session.fg();
	ASSERT_TRUE(continued(session.next_event()));
	ASSERT_TRUE(session.wait_for(prompt)) << session.screen();
	session.type("x");

	EXPECT_TRUE(exited_with(session.wait_for_end(), 0));
	EXPECT_TRUE(settings_are(session, session.initial_settings()));
}

class OutputStoppedBeforeThePrompt : public testing::TestWithParam<bool> {};

// Output stopped while the run waits in the background, by Ctrl-S or by
// another program's tcflow(TCOOFF): the hold starts it again, or its
// prompt would never be shown.
TEST_P(OutputStoppedBeforeThePrompt, GoesOn)
{
	bool by_another_program = GetParam();
	PtySession::Options options;
	options.background = true;
	PtySession session({SOLVER_PATH}, options);
	ASSERT_TRUE(stopped_by(session.next_event(), SIGTTIN));
	if (by_another_program)
		session.stop_output();
	else
		session.type("\x13");

	session.fg();
	ASSERT_TRUE(continued(session.next_event()));
	EXPECT_TRUE(session.wait_for(prompt)) << session.screen();
	session.type("x");
	EXPECT_TRUE(exited_with(session.wait_for_end(), 0));
	EXPECT_TRUE(settings_are(session, session.initial_settings()));
}

INSTANTIATE_TEST_SUITE_P(Hold, OutputStoppedBeforeThePrompt, testing::Bool(),
                         [](const testing::TestParamInfo<bool> &info) {
				 return info.param ? "tcflow" : "ctrl_s";
			 });

// Output stopped by another program after the prompt holds up only the
// line the hold ends with: the terminal's settings are back before it,
// and the run ends once output goes on, or by a signal sooner.
TEST(Hold, GivesTheTerminalBackBeforeWritingToStoppedOutput)
{
	PtySession session({SOLVER_PATH});
	ASSERT_TRUE(session.wait_for(prompt)) << session.screen();
	session.stop_output();
	session.type("x");

	EXPECT_TRUE(session.wait_for_settings(session.initial_settings()));
	EXPECT_FALSE(session.next_event(100ms)) << "wrote to stopped output";
	session.start_output();
	EXPECT_TRUE(exited_with(session.wait_for_end(), 0));
	EXPECT_EQ(session.screen(), answer_on_screen + prompt + "\r\n");
}

TEST(Hold, StoppedOutputDoesNotKeepAnEndingSignalOut)
{
	PtySession session({SOLVER_PATH});
	ASSERT_TRUE(session.wait_for(prompt)) << session.screen();
	session.stop_output();
	session.type("x");
	ASSERT_TRUE(session.wait_for_settings(session.initial_settings()));

	session.signal_job(SIGTERM);
	EXPECT_TRUE(killed_by(session.wait_for_end(), SIGTERM));
	EXPECT_TRUE(settings_are(session, session.initial_settings()));
}

// Lines a shell would run, were any of them left for it: `size` bytes or a
// line more, with `inside` put in after the 50th line.
std::string paste_of_commands(const std::string &inside = "",
                              std::size_t size = 12 * 1024)
{
	std::string paste;
	for (int n = 0; paste.size() < size; n++) {
		if (n == 50)
			paste += inside;
		paste += "echo PASTED_" + std::to_string(n) + " >> log\r";
	}
	return paste;
}

// `text` in parts of `size` bytes.
std::vector<std::string> chunks_of(const std::string &text, std::size_t size)
{
	std::vector<std::string> chunks;
	for (std::size_t at = 0; at < text.size(); at += size)
		chunks.push_back(text.substr(at, size));
	return chunks;
}

// Lines a shell would run, in scripts whose characters take two and three
// bytes, with arrow keys in them, and as a bracketed paste whose 13-byte
// chunks cut its end marker after ESC [ 2 0.
const std::string chinese_lines =
    "echo 中文粘贴测试 >> log\recho 第二行 >> log\r";
const std::string russian_lines =
    "echo Привет мир >> log\recho ещё строка >> log\r";
const std::string lines_with_arrows =
    "echo ab\x1b[D\x1b[Dc >> log\x1b[C\recho d\x1b[A\x1b[B >> log\r";
const std::string bracketed_line = "\x1b[200~echo one >> log\r\x1b[201~";

struct Paste {
	const char *name;
	std::size_t chunk; // bytes written at a time
	std::chrono::milliseconds gap;
	std::string text = paste_of_commands();
};

class Pasted : public testing::TestWithParam<Paste> {};

// A paste at the prompt is one key, even when it comes in chunks over a
// slow link: none of it reaches the shell, where its lines would run as
// commands.
TEST_P(Pasted, EndsTheHoldAndNoneOfItIsLeftForTheShell)
{
	PtySession session({SOLVER_PATH});
	ASSERT_TRUE(session.wait_for(prompt)) << session.screen();

	auto longest =
	    type_apart(session, chunks_of(GetParam().text, GetParam().chunk),
	               GetParam().gap);
	if (longest >= paste_wait)
		GTEST_SKIP() << held_up(longest);

	expect_released(session);
}

INSTANTIATE_TEST_SUITE_P(
    Hold, Pasted,
    testing::Values(
	Paste{"one_write", 64 * 1024, 0ms}, Paste{"in_chunks", 512, 5ms},
	// 512 bytes each 80 ms, for two seconds
	Paste{"slow_link", 512, 80ms},
	// the longer quiet from the second key on
	Paste{"two_keys_then_more", 2, 150ms, "abcd"},
	Paste{"chunks_200ms_apart", 512, 200ms,
              paste_of_commands().substr(0, 2048)},
	Paste{"chunks_250ms_apart", 512, 250ms,
              paste_of_commands().substr(0, 4096)},
	// longer than a signal waits behind a burst, slowly,
        // and with the markers of a bracketed paste
	Paste{"for_4s_in_8_byte_chunks", 8, 80ms,
              paste_of_commands().substr(0, 400)},
	Paste{"bracketed_for_4s_in_8_byte_chunks", 8, 80ms,
              "\x1b[200~" + paste_of_commands().substr(0, 384) + "\x1b[201~"},
	Paste{"for_4s_in_512_byte_chunks", 512, 80ms,
              paste_of_commands("", 25 * 1024)},
	// a key at a time, 20 ms apart, for a second
	Paste{"typed_steadily", 1, 20ms, std::string(50, 'a')},
	// cut inside characters, sequences and the end marker,
        // slowly
	Paste{"chinese_in_8_byte_chunks_200ms_apart", 8, 200ms, chinese_lines},
	Paste{"russian_in_7_byte_chunks_200ms_apart", 7, 200ms, russian_lines},
	Paste{"arrows_in_5_byte_chunks_200ms_apart", 5, 200ms,
              lines_with_arrows},
	Paste{"bracketed_cut_in_its_end_marker_200ms_apart", 13, 200ms,
              bracketed_line},
	Paste{"chinese_in_8_byte_chunks_280ms_apart", 8, 280ms, chinese_lines},
	Paste{"russian_in_7_byte_chunks_280ms_apart", 7, 280ms, russian_lines},
	Paste{"arrows_in_5_byte_chunks_280ms_apart", 5, 280ms,
              lines_with_arrows},
	Paste{"bracketed_cut_in_its_end_marker_280ms_apart", 13, 280ms,
              bracketed_line}),
    RowName());

// A signal key typed with a paste, and the parts of the paste `gap` apart;
// the row tells something only when they came less than `within` apart.
struct SignalInAPaste {
	const char *name;
	int sig;
	std::vector<std::string> parts;
	std::chrono::milliseconds gap;
	std::chrono::milliseconds within = paste_wait;
};

// A paste's first `count` parts of 512 bytes, with the signal key `key`, if
// any, typed at the start of part `at`.
std::vector<std::string>
paste_parts(std::size_t count, const std::string &key = "", std::size_t at = 1)
{
	std::vector<std::string> parts =
	    chunks_of(paste_of_commands("", count * 512), 512);
	parts.resize(count);
	if (!key.empty())
		parts[at].insert(0, key);
	return parts;
}

class SignalKeyInAPaste : public testing::TestWithParam<SignalInAPaste> {};

// A signal key in a paste ends the run only once the whole paste has been
// read, however the key and the paste's chunks come, so that none of the
// lines after it run in the shell. The driver drops what was typed before
// the key, and the signal may come while the hold waits for a first byte.
TEST_P(SignalKeyInAPaste, EndsTheRunWithNoneOfThePasteLeft)
{
	PtySession session({SOLVER_PATH});
	ASSERT_TRUE(session.wait_for(prompt)) << session.screen();

	auto longest = type_apart(session, GetParam().parts, GetParam().gap);
	if (longest >= GetParam().within)
		GTEST_SKIP() << held_up(longest);

	EXPECT_TRUE(killed_by(session.wait_for_end(), GetParam().sig));
	EXPECT_EQ(session.unread_input(), "");
	EXPECT_TRUE(settings_are(session, session.initial_settings()));
}

const std::vector<std::string> then_two_commands = {"echo two\r",
                                                    "echo three\r"};
const std::vector<std::string> three_parts = paste_parts(3);

std::vector<std::string> after(const std::string &first,
                               std::vector<std::string> rest)
{
	rest.insert(rest.begin(), first);
	return rest;
}

INSTANTIATE_TEST_SUITE_P(
    Hold, SignalKeyInAPaste,
    testing::Values(
	SignalInAPaste{"ctrl_c", SIGINT,
                       chunks_of(paste_of_commands("\x03"), 512), 5ms},
	SignalInAPaste{"ctrl_backslash", SIGQUIT,
                       chunks_of(paste_of_commands("\x1c"), 512), 5ms},
	// The key alone, while the hold waits between chunks.
	SignalInAPaste{"ctrl_c_alone_between_chunks",
                       SIGINT,
                       {three_parts[0], "\x03", three_parts[1], three_parts[2]},
                       80ms},
	// A second one is only noted, as the first was.
	SignalInAPaste{
	    "two_ctrl_c_in_a_slow_paste",
	    SIGINT,
	    {three_parts[0], "\x03", three_parts[1], "\x03", three_parts[2]},
	    80ms},
	// The key ends a chunk, or comes alone, before the rest of the burst.
	SignalInAPaste{"ctrl_c_ending_a_chunk", SIGINT,
                       after("echo one\r\x03", then_two_commands), 30ms,
                       key_wait},
	SignalInAPaste{"ctrl_backslash_ending_a_chunk", SIGQUIT,
                       after("echo one\r\x1c", then_two_commands), 30ms,
                       key_wait},
	SignalInAPaste{"ctrl_c_alone_then_more", SIGINT,
                       after("\x03", then_two_commands), 30ms, key_wait},
	SignalInAPaste{"ctrl_backslash_alone_then_more", SIGQUIT,
                       after("\x1c", then_two_commands), 30ms, key_wait},
	// The signal waits for a paste that goes on for half its bound.
	SignalInAPaste{"ctrl_c_then_1500ms_of_paste", SIGINT,
                       paste_parts(20, "\x03"), 80ms}),
    RowName());

TEST(Hold, CtrlZInAPasteStopsOnlyOnceThePasteIsRead)
{
	PtySession session({SOLVER_PATH});
	ASSERT_TRUE(session.wait_for(prompt)) << session.screen();

	type_apart(session, chunks_of(paste_of_commands("\x1a"), 512), 5ms);

	ASSERT_TRUE(stopped_by(session.next_event(), SIGTSTP));
	EXPECT_EQ(session.unread_input(), "");
	EXPECT_TRUE(settings_are(session, session.initial_settings()));
	session.fg();
	ASSERT_TRUE(continued(session.next_event()));
	ASSERT_TRUE(session.wait_for(prompt)) << session.screen();
	session.type("x");
	EXPECT_TRUE(exited_with(session.wait_for_end(), 0));
}

// Types a key every 20 ms, as a key held down repeats, for `length` or
// until the run changes state; returns that change, if any.
std::optional<int> hold_down_a_key(PtySession &session,
                                   std::chrono::milliseconds length,
                                   void (*meanwhile)(PtySession &) = nullptr)
{
	std::optional<int> status;
	auto start = Clock::now();
	for (auto end = start + length; !status && Clock::now() < end;) {
		if (meanwhile != nullptr && Clock::now() - start > 500ms) {
			meanwhile(session);
			meanwhile = nullptr;
		}
		session.type("a");
		status = session.next_event(20ms);
	}
	return status;
}

// Keys that come faster than one in 50 ms, as a held key's repeats do once
// its delay has passed, are one burst however long they go on: the hold
// ends once they stop, and none of them is left for the shell.
TEST(Hold, KeysFasterThanTheKeyGapAreOneBurstHoweverLong)
{
	PtySession session({SOLVER_PATH});
	ASSERT_TRUE(session.wait_for(prompt)) << session.screen();

	std::optional<int> status = hold_down_a_key(session, 4s);
	EXPECT_FALSE(status) << "ended while the key was held";

	expect_released(session);
}

// A signal behind input that never stops still ends the run, 3 s after it
// came, with the terminal as found: here while the key is still held,
// 1.5 s before it is let go.
TEST(Hold, ASignalBehindEndlessInputEndsTheRun)
{
	PtySession session({SOLVER_PATH});
	ASSERT_TRUE(session.wait_for(prompt)) << session.screen();

	std::optional<int> status = hold_down_a_key(
	    session, 5s, [](PtySession &s) { s.signal_job(SIGTERM); });

	EXPECT_TRUE(killed_by(status, SIGTERM));
	EXPECT_TRUE(settings_are(session, session.initial_settings()));
}

// Why strace cannot fail a chosen call here, or nothing when it can.
std::string strace_missing()
{
	Outcome traced = run({.program = "/usr/bin/strace",
	                      .argv = {"strace", "-o", "/dev/null", "true"}});
	if (!exited_with(traced.status, 0))
		return "needs strace, able to trace (Debian: strace)";
	return "";
}

// The program at the terminal under strace with `options`, `$1` standing
// for `log`; -P names the terminal, so that only calls on it count.
// LeakSanitizer cannot work under ptrace, so a sanitizers' build goes
// without it.
std::vector<std::string> under_strace(const std::string &options,
                                      const std::string &log = "/dev/null")
{
	return {"/bin/sh", "-c",
	        "exec /usr/bin/strace -o \"$1\" -E ASAN_OPTIONS=detect_leaks=0 "
	        "-P \"$(tty)\" " +
	            options + " \"$0\"",
	        SOLVER_PATH, log};
}

// A read of the terminal that a signal interrupts, with the terminal still
// the run's own, loses nothing: strace fails the second with EINTR, as a
// Control-C or a stop in the middle of a paste would.
TEST(Hold, ReadsAPasteToItsEndThroughAnInterruptedRead)
{
	if (std::string missing = strace_missing(); !missing.empty())
		GTEST_SKIP() << missing;
	PtySession session(
	    under_strace("-e trace=read -e inject=read:error=EINTR:when=2"));
	ASSERT_TRUE(session.wait_for(prompt)) << session.screen();

	auto longest = type_apart(session, paste_parts(3), 80ms);
	if (longest >= paste_wait)
		GTEST_SKIP() << held_up(longest);

	expect_released(session);
}

// A key typed after the burst has ended but before the terminal is given
// back, as when a loaded machine holds the run up there, is still the
// hold's: it is dropped, not left for the shell. strace holds up the end
// of the wait that ends the key's burst, the third on the terminal.
TEST(Hold, DropsWhatCameBeforeTheTerminalWasGivenBack)
{
	if (std::string missing = strace_missing(); !missing.empty())
		GTEST_SKIP() << missing;
	TempFile log;
	PtySession session(under_strace(
	    "-e trace=pselect6 -e inject=pselect6:delay_exit=300000:when=3",
	    log.path()));
	ASSERT_TRUE(session.wait_for(prompt)) << session.screen();

	session.type("x");
	std::this_thread::sleep_for(150ms);
	session.type("y");

	expect_released(session);
	std::string traced = log.contents();
	EXPECT_NE(traced.find("= 0 (Timeout) (DELAYED)"), std::string::npos)
	    << "the wait held up was not the one that ended the burst:\n"
	    << traced;
}

// Stopped from outside with the hold's mode on, a key typed meanwhile,
// then a signal that ends the run: the key is not left for the shell.
TEST(Hold, LeavesNoKeyTypedWhileStoppedWhenASignalEndsTheRun)
{
	PtySession session({SOLVER_PATH});
	ASSERT_TRUE(session.wait_for(prompt)) << session.screen();
	session.signal_job(SIGSTOP);
	ASSERT_TRUE(stopped_by(session.next_event(), SIGSTOP));

	session.type("x");
	session.signal_job(SIGTERM);
	session.signal_job(SIGCONT);

	EXPECT_TRUE(killed_by(session.wait_for_end(), SIGTERM));
	EXPECT_EQ(session.unread_input(), "");
	EXPECT_TRUE(settings_are(session, session.initial_settings()));
}

// Many descriptors inherited, so that any the run opened would be numbered
// past what select(2) can watch.
TEST(Hold, HoldsWithManyDescriptorsInherited)
{
	PtySession::Options options;
	options.inherited_up_to = 1030;
	struct rlimit files = {};
	getrlimit(RLIMIT_NOFILE, &files);
	auto needed = static_cast<rlim_t>(options.inherited_up_to + 1 +
	                                  PtySession::descriptor_headroom);
	if (files.rlim_max != RLIM_INFINITY && files.rlim_max < needed)
		GTEST_SKIP()
		    << "the hard limit of open files, " << files.rlim_max
		    << ", is below the " << needed << " this test needs";
	PtySession session({SOLVER_PATH}, options);

	ASSERT_TRUE(session.wait_for(prompt)) << session.screen();
	EXPECT_FALSE(session.next_event(300ms)) << "did not hold";
	session.type("x");
	EXPECT_TRUE(exited_with(session.wait_for_end(), 0));
}

TEST(Hold, EndsWhenTheTerminalHangsUp)
{
	PtySession session({SOLVER_PATH});
	ASSERT_TRUE(session.wait_for(prompt)) << session.screen();

	session.hang_up();

	std::optional<int> status = session.wait_for_end();
	EXPECT_TRUE(exited_with(status, 0) || killed_by(status, SIGHUP))
	    << "wait status " << status.value_or(-1);
}

// Standard output the terminal, opened for reading only: the answer is
// lost, and that is said; no prompt can be shown, so nobody would know to
// press a key, and the run ends without a hold.
TEST(Hold, EndsAtOnceWhenThePromptCannotBeShown)
{
	PtySession session(
	    {"/bin/sh", "-c", "exec \"$0\" 1</dev/tty", SOLVER_PATH});

	EXPECT_TRUE(exited_with(session.wait_for_end(), 1));
	EXPECT_EQ(session.screen(),
	          "solver: write error: Bad file descriptor\r\n");
	EXPECT_TRUE(settings_are(session, session.initial_settings()));
}

// Why there are no catalogues in the build tree, or nothing when there are.
std::string build_catalogues_missing()
{
	if (!std::filesystem::exists(std::string(LOCALE_BUILD_DIR) +
	                             "/de/LC_MESSAGES/solver.mo"))
		return "no translations were built (msgfmt missing)";
	return "";
}

// Why the program cannot find the build tree's catalogues beside itself,
// or nothing when it can: there are none, or the system has no
// /proc/self/exe to tell the program where it is.
std::string catalogues_beside_missing()
{
	if (std::string missing = build_catalogues_missing(); !missing.empty())
		return missing;
	if (!std::filesystem::exists("/proc/self/exe"))
		return "no /proc/self/exe, so the program finds its "
		       "translations only where it is installed";
	return "";
}

// A German locale in Latin-1, made for the test in `folder` (its LOCPATH),
// as few machines have one installed; false when it cannot be made.
bool make_latin1_locale(const std::filesystem::path &folder)
{
	Outcome made =
	    run({.program = "/usr/bin/localedef",
	         .argv = {"localedef", "-i", "de_DE", "-f", "ISO-8859-1",
	                  (folder / "de_DE.ISO-8859-1").string()}});
	return exited_with(made.status, 0) &&
	       std::filesystem::exists(folder / "de_DE.ISO-8859-1");
}

struct Language {
	const char *name;
	std::vector<std::string> env;
	std::string prompt;  // as the terminal receives it
	bool latin1 = false; // needs the Latin-1 locale made for the test
};

class PromptLanguage : public testing::TestWithParam<Language> {};

// The prompt speaks the language the environment asks for, in the
// terminal's charset; English where there is no translation, where the
// charset cannot show it, and in the C locale. The answer is the same
// bytes in every language.
TEST_P(PromptLanguage, IsTheUsersWhereItCanBe)
{
	if (std::string missing = catalogues_beside_missing(); !missing.empty())
		GTEST_SKIP() << missing;
	TempFolder locales;
	std::vector<std::string> env = {"PATH=/usr/bin:/bin"};
	if (GetParam().latin1) {
		if (built_against_musl())
			GTEST_SKIP() << "musl has no Latin-1 locales";
		if (!make_latin1_locale(locales.path()))
			GTEST_SKIP()
			    << "localedef cannot make de_DE.ISO-8859-1 "
			       "(Debian: the locales package)";
		env.push_back("LOCPATH=" + locales.path().string());
	}
	env.insert(env.end(), GetParam().env.begin(), GetParam().env.end());
	PtySession::Options options;
	options.env = env;
	PtySession session({SOLVER_PATH}, options);

	ASSERT_TRUE(session.wait_for(GetParam().prompt)) << session.screen();
	session.type("x");
	EXPECT_TRUE(exited_with(session.wait_for_end(), 0));
	EXPECT_EQ(session.screen(),
	          answer_on_screen + GetParam().prompt + "\r\n");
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
	Language{"untranslated", asking_for("eo"), prompt},
	Language{"c_locale", {"LC_ALL=C", "LANGUAGE=de"}, prompt},
	Language{"german_in_latin1",
                 {"LANG=de_DE.ISO-8859-1"},
                 "Dr\xfc"
                 "cken Sie eine beliebige Taste . . . ",
                 true},
	Language{"russian_in_latin1",
                 {"LANG=de_DE.ISO-8859-1", "LANGUAGE=ru"},
                 prompt,
                 true}),
    RowName());

// Installed, then moved elsewhere (or unpacked from a tarball): the
// catalogues are found beside the program, bin/solver to share/locale.
TEST(Hold, FindsItsTranslationsWhereverItIsMoved)
{
	if (std::string missing = catalogues_beside_missing(); !missing.empty())
		GTEST_SKIP() << missing;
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
TEST(Hold, FindsTheInstalledTranslationsWhenAlone)
{
	if (std::string missing = build_catalogues_missing(); !missing.empty())
		GTEST_SKIP() << missing;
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

// Standard output elsewhere than the terminal means nobody reads the answer
// there: into a file, or into a pager that needs the terminal for itself.
TEST(Hold, DoesNotHoldWhenStdoutIsAFile)
{
	TempFile out;
	PtySession::Options options;
	options.stdout_path = out.path();
	PtySession session({SOLVER_PATH}, options);

	EXPECT_TRUE(exited_with(session.wait_for_end(), 0));
	EXPECT_EQ(session.screen(), "");
	EXPECT_EQ(out.contents(), answer);
	EXPECT_TRUE(settings_are(session, session.initial_settings()));
}

TEST(Hold, DoesNotHoldWhenStdoutIsAPipe)
{
	TempFile out;
	PtySession session({"/bin/bash", "-c",
	                    "set -o pipefail; \"$0\" | cat >\"$1\"",
	                    SOLVER_PATH, out.path()});

	EXPECT_TRUE(exited_with(session.wait_for_end(), 0));
	EXPECT_EQ(session.screen(), "");
	EXPECT_EQ(out.contents(), answer);
	EXPECT_TRUE(settings_are(session, session.initial_settings()));
}

// Standard input from elsewhere means nobody will press a key, even with
// the output on a terminal.
TEST(Hold, DoesNotHoldWhenStdinIsNotTheTerminal)
{
	PtySession::Options options;
	options.stdin_path = "/dev/null";
	PtySession session({SOLVER_PATH}, options);

	EXPECT_TRUE(exited_with(session.wait_for_end(), 0));
	EXPECT_EQ(session.screen(), answer_on_screen);
}

// A terminal other than the job's own, as `solver > /dev/pts/N` names it.
class OtherTerminal {
public:
	OtherTerminal()
	{
		open_pseudo_terminal(master_, slave_);
		path_ = ttyname(slave_);
	}
	~OtherTerminal()
	{
		close(master_);
		close(slave_);
	}
	OtherTerminal(const OtherTerminal &) = delete;
	OtherTerminal &operator=(const OtherTerminal &) = delete;

	const std::string &path() const { return path_; }
	// What has been shown on it, waiting up to `limit` for `text`.
	std::string shown(const std::string &text,
	                  std::chrono::milliseconds limit)
	{
		auto deadline = Clock::now() + limit;
		while (screen_.find(text) == std::string::npos &&
		       readable(master_, time_left(deadline))) {
			char buf[1024];
			ssize_t got = read(master_, buf, sizeof buf);
			if (got <= 0)
				break;
			screen_.append(buf, static_cast<std::size_t>(got));
		}
		return screen_;
	}

private:
	int master_ = -1;
	int slave_ = -1;
	std::string path_;
	std::string screen_;
};

class OnAnotherTerminal : public testing::TestWithParam<bool> {};

// A terminal, but not the run's own: the person there is not the one at
// the run's terminal, so there is no hold, and the answer goes where it
// was sent.
TEST_P(OnAnotherTerminal, DoesNotHold)
{
	bool stdout_elsewhere = GetParam();
	OtherTerminal other;
	PtySession::Options options;
	(stdout_elsewhere ? options.stdout_path : options.stdin_path) =
	    other.path();
	PtySession session({SOLVER_PATH}, options);

	EXPECT_TRUE(exited_with(session.wait_for_end(), 0));
	std::string on_other = other.shown(answer_on_screen, 500ms);
	EXPECT_EQ(stdout_elsewhere ? on_other : session.screen(),
	          answer_on_screen);
	EXPECT_EQ(stdout_elsewhere ? session.screen() : on_other, "");
	EXPECT_TRUE(settings_are(session, session.initial_settings()));
}

INSTANTIATE_TEST_SUITE_P(Hold, OnAnotherTerminal, testing::Bool(),
                         [](const testing::TestParamInfo<bool> &info) {
				 return info.param ? "stdout" : "stdin";
			 });

} // namespace
