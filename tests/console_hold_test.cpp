// The hold as a person at a terminal meets it, and as a job-control shell
// treats it.

#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "exit_status.h"
#include "pty_session.h"
#include "temp_file.h"

namespace {

using namespace std::chrono_literals;

// The terminal turns each newline into CR LF on the way out.
const std::string answer_on_screen = "5\r\n707,2525,303,3535\r\n";
const std::string answer = "5\n707,2525,303,3535\n";
const std::string prompt = "Press any key to continue . . . ";

testing::AssertionResult settings_as_found(const PtySession &session)
{
	if (same_settings(session.settings(), session.initial_settings()))
		return testing::AssertionSuccess();
	return testing::AssertionFailure() << "terminal settings changed";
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

TEST(Hold, ShowsTheWholeAnswerThenHoldsAtThePrompt)
{
	PtySession session({SOLVER_PATH});

	ASSERT_TRUE(session.wait_for(prompt)) << session.screen();
	EXPECT_EQ(session.screen(), answer_on_screen + prompt);
	EXPECT_FALSE(session.next_event(300ms)) << "did not hold";
}

struct Key {
	const char *name;
	std::string bytes;
	std::string rest = ""; // the rest of the key, typed 60 ms later
};

std::ostream &operator<<(std::ostream &os, const Key &key)
{
	return os << key.name;
}

class AnyKey : public testing::TestWithParam<Key> {};

// One key, however many bytes it sends and however they arrive, releases
// the hold without Enter; it is not echoed and nothing of it is left for
// the shell to read.
TEST_P(AnyKey, ReleasesTheHoldOnceAndLeavesNoTrace)
{
	PtySession session({SOLVER_PATH});
	ASSERT_TRUE(session.wait_for(prompt)) << session.screen();

	session.type(GetParam().bytes);
	if (!GetParam().rest.empty()) {
		std::this_thread::sleep_for(60ms);
		session.type(GetParam().rest);
	}

	EXPECT_TRUE(exited_with(session.wait_for_end(), 0));
	EXPECT_EQ(session.screen(), answer_on_screen + prompt + "\r\n");
	EXPECT_EQ(session.unread_input(), 0);
	EXPECT_TRUE(settings_as_found(session));
}

INSTANTIATE_TEST_SUITE_P(
    Hold, AnyKey,
    testing::Values(
	Key{"letter", "x"}, Key{"space", " "}, Key{"enter", "\r"},
	Key{"escape", "\x1b"}, Key{"up_arrow", "\x1b[A"}, Key{"f1", "\x1bOP"},
	Key{"f5", "\x1b[15~"}, Key{"ctrl_d", "\x04"}, Key{"ctrl_v", "\x16"},
	Key{"two_byte_letter", "\xc3\xa9"}, Key{"up_arrow_split", "\x1b", "[A"},
	Key{"f1_split", "\x1bO", "P"}, Key{"f5_split", "\x1b[1", "5~"}),
    testing::PrintToStringParamName());

struct Ending {
	const char *name;
	int sig;
	std::string keys = ""; // typed at the terminal; empty: sent by kill
};

std::ostream &operator<<(std::ostream &os, const Ending &ending)
{
	return os << ending.name;
}

class EndingSignal : public testing::TestWithParam<Ending> {};

// The run ends by the same signal, so the shell sees what happened, and
// the terminal is given back as it was found.
TEST_P(EndingSignal, EndsTheRunWithTheTerminalAsFound)
{
	PtySession session({SOLVER_PATH});
	ASSERT_TRUE(session.wait_for(prompt)) << session.screen();

	if (GetParam().keys.empty())
		session.signal_job(GetParam().sig);
	else
		session.type(GetParam().keys);

	EXPECT_TRUE(killed_by(session.wait_for_end(), GetParam().sig));
	EXPECT_TRUE(settings_as_found(session));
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
    testing::PrintToStringParamName());

struct Harmless {
	const char *name;
	int sig;
};

std::ostream &operator<<(std::ostream &os, const Harmless &harmless)
{
	return os << harmless.name;
}

class HarmlessSignal : public testing::TestWithParam<Harmless> {};

// Signals that end nothing by default, such as a resized window, leave the
// hold as it was: no new prompt, and the next key still releases it.
TEST_P(HarmlessSignal, LeavesTheHoldAsItWas)
{
	PtySession session({SOLVER_PATH});
	ASSERT_TRUE(session.wait_for(prompt)) << session.screen();

	session.signal_job(GetParam().sig);
	EXPECT_FALSE(session.next_event(300ms)) << "did not go on holding";

	session.type("x");
	EXPECT_TRUE(exited_with(session.wait_for_end(), 0));
	EXPECT_EQ(session.screen(), answer_on_screen + prompt + "\r\n");
}

INSTANTIATE_TEST_SUITE_P(Hold, HarmlessSignal,
                         testing::Values(Harmless{"winch", SIGWINCH},
                                         Harmless{"chld", SIGCHLD},
                                         Harmless{"urg", SIGURG}),
                         testing::PrintToStringParamName());

TEST(Hold, CtrlZStopsWithTheTerminalAsFoundAndHoldsAgainAfterFg)
{
	PtySession session({SOLVER_PATH});
	ASSERT_TRUE(session.wait_for(prompt)) << session.screen();

	session.type("\x1a");
	ASSERT_TRUE(stopped_by(session.next_event(), SIGTSTP));
	EXPECT_TRUE(settings_as_found(session));

	session.fg();
	ASSERT_TRUE(continued(session.next_event()));
	ASSERT_TRUE(session.wait_for(prompt)) << session.screen();
	EXPECT_FALSE(session.next_event(300ms)) << "did not hold again";

	session.type("x");
	EXPECT_TRUE(exited_with(session.wait_for_end(), 0));
	EXPECT_EQ(session.screen(),
	          answer_on_screen + prompt + "\r\n" + prompt + "\r\n");
	EXPECT_TRUE(settings_as_found(session));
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
	EXPECT_TRUE(settings_as_found(session));
}

INSTANTIATE_TEST_SUITE_P(Hold, StoppedFromOutside, testing::Bool(),
                         [](const testing::TestParamInfo<bool> &info) {
				 return info.param ? "shell_restores"
	                                           : "shell_leaves_it";
			 });

TEST(Hold, EndsByASignalAfterLosingTheForegroundWithTheTerminalAsFound)
{
	PtySession session({SOLVER_PATH});
	ASSERT_TRUE(session.wait_for(prompt)) << session.screen();

	session.take_terminal();
	session.signal_job(SIGTERM);

	EXPECT_TRUE(killed_by(session.wait_for_end(), SIGTERM));
	EXPECT_TRUE(settings_as_found(session));
}

// A key read from the background stops the run once, as it would stop any
// reader of the terminal; the terminal is given back meanwhile, and the
// hold begins again after fg.
TEST(Hold, StopsOnceOnAKeyAfterLosingTheForegroundAndHoldsAgainAfterFg)
{
	PtySession session({SOLVER_PATH});
	ASSERT_TRUE(session.wait_for(prompt)) << session.screen();

	session.take_terminal();
	session.type("x");
	ASSERT_TRUE(stopped_by(session.next_event(), SIGTTIN));
	EXPECT_FALSE(session.next_event(300ms)) << "a second change of state";
	EXPECT_TRUE(settings_as_found(session));

	session.fg();
	ASSERT_TRUE(continued(session.next_event()));
	ASSERT_TRUE(session.wait_for(prompt)) << session.screen();
	EXPECT_FALSE(session.next_event(300ms)) << "did not hold again";
	session.type("y");
	EXPECT_TRUE(exited_with(session.wait_for_end(), 0));
	EXPECT_TRUE(settings_as_found(session));
}

struct BackgroundStart {
	const char *name;
	std::vector<int> ignored;
	bool can_stop;
};

std::ostream &operator<<(std::ostream &os, const BackgroundStart &start)
{
	return os << start.name;
}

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
		EXPECT_TRUE(settings_as_found(session));
		return;
	}
	ASSERT_TRUE(stopped_by(session.next_event(), SIGTTIN));
	EXPECT_TRUE(settings_as_found(session));
	EXPECT_FALSE(session.wait_for(prompt, 100ms)) << session.screen();

	session.fg();
	ASSERT_TRUE(continued(session.next_event()));
	ASSERT_TRUE(session.wait_for(prompt)) << session.screen();
	session.type("x");
	EXPECT_TRUE(exited_with(session.wait_for_end(), 0));
	EXPECT_EQ(session.screen(), answer_on_screen + prompt + "\r\n");
	EXPECT_TRUE(settings_as_found(session));
}

INSTANTIATE_TEST_SUITE_P(
    Hold, StartedInTheBackground,
    testing::Values(BackgroundStart{"plain", {}, true},
                    BackgroundStart{"sigttou_ignored", {SIGTTOU}, true},
                    BackgroundStart{"sigttin_ignored", {SIGTTIN}, false},
                    BackgroundStart{"both_ignored", {SIGTTIN, SIGTTOU}, false}),
    testing::PrintToStringParamName());

TEST(Hold, EndsWhenTheTerminalHangsUp)
{
	PtySession session({SOLVER_PATH});
	ASSERT_TRUE(session.wait_for(prompt)) << session.screen();

	session.hang_up();

	std::optional<int> status = session.wait_for_end();
	EXPECT_TRUE(exited_with(status, 0) || killed_by(status, SIGHUP))
	    << "wait status " << status.value_or(-1);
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
	EXPECT_TRUE(settings_as_found(session));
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
	EXPECT_TRUE(settings_as_found(session));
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

} // namespace
