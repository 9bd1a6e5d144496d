// The hold as a person at a terminal meets it.

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "case_name.h"
#include "pty_session.h"

namespace {

using namespace std::chrono_literals;

// The terminal turns each newline into CR LF on the way out.
const std::string report_on_screen = "5\r\n707,2525,303,3535\r\n";
const std::string prompt = "Press any key to continue . . . ";

testing::AssertionResult exited_with(std::optional<int> status, int code)
{
	if (!status)
		return testing::AssertionFailure() << "still running";
	if (!WIFEXITED(*status))
		return testing::AssertionFailure() << "wait status " << *status;
	if (WEXITSTATUS(*status) != code)
		return testing::AssertionFailure()
		       << "exit status " << WEXITSTATUS(*status);
	return testing::AssertionSuccess();
}

testing::AssertionResult killed_by(std::optional<int> status, int sig)
{
	if (!status)
		return testing::AssertionFailure() << "still running";
	if (!WIFSIGNALED(*status) || WTERMSIG(*status) != sig)
		return testing::AssertionFailure() << "wait status " << *status;
	return testing::AssertionSuccess();
}

testing::AssertionResult settings_restored(const PtySession &session)
{
	if (same_settings(session.settings(), session.initial_settings()))
		return testing::AssertionSuccess();
	return testing::AssertionFailure() << "terminal settings changed";
}

TEST(Hold, ShowsTheWholeReportThenHoldsAtThePrompt)
{
	PtySession session({SOLVER_PATH});

	ASSERT_TRUE(session.wait_for(prompt)) << session.screen();
	EXPECT_EQ(session.screen(), report_on_screen + prompt);
	EXPECT_FALSE(session.next_event(300ms)) << "did not hold";
}

struct Key {
	const char *name;
	std::string bytes;
};

std::ostream &operator<<(std::ostream &os, const Key &key)
{
	return os << key.name;
}

class AnyKey : public testing::TestWithParam<Key> {};

// One key, however many bytes it sends, releases the hold without Enter;
// it is not echoed and nothing of it is left for the shell to read.
TEST_P(AnyKey, ReleasesTheHoldOnceAndLeavesNoTrace)
{
	PtySession session({SOLVER_PATH});
	ASSERT_TRUE(session.wait_for(prompt)) << session.screen();

	session.type(GetParam().bytes);

	EXPECT_TRUE(exited_with(session.wait_for_end(), 0));
	EXPECT_EQ(session.screen(), report_on_screen + prompt + "\r\n");
	EXPECT_EQ(session.unread_input(), 0);
	EXPECT_TRUE(settings_restored(session));
}

INSTANTIATE_TEST_SUITE_P(
    Hold, AnyKey,
    testing::Values(Key{"letter", "x"}, Key{"space", " "}, Key{"enter", "\r"},
                    Key{"escape", "\x1b"}, Key{"up_arrow", "\x1b[A"},
                    Key{"f1", "\x1bOP"}, Key{"f5", "\x1b[15~"},
                    Key{"ctrl_d", "\x04"}, Key{"two_byte_letter", "\xc3\xa9"}),
    CaseName());

struct Interruption {
	const char *name;
	std::string keys; // typed at the terminal; empty: sent with kill(2)
	int sig;
};

std::ostream &operator<<(std::ostream &os, const Interruption &i)
{
	return os << i.name;
}

class Interrupted : public testing::TestWithParam<Interruption> {};

// The run ends by the same signal, so the shell sees what happened, and
// the terminal is given back as it was found.
TEST_P(Interrupted, EndsByTheSignalWithTheTerminalRestored)
{
	PtySession session({SOLVER_PATH});
	ASSERT_TRUE(session.wait_for(prompt)) << session.screen();

	if (GetParam().keys.empty())
		session.signal_job(GetParam().sig);
	else
		session.type(GetParam().keys);

	EXPECT_TRUE(killed_by(session.wait_for_end(), GetParam().sig));
	EXPECT_TRUE(settings_restored(session));
}

INSTANTIATE_TEST_SUITE_P(Hold, Interrupted,
                         testing::Values(Interruption{"ctrl_c", "\x03", SIGINT},
                                         Interruption{"ctrl_backslash", "\x1c",
                                                      SIGQUIT},
                                         Interruption{"sigterm", "", SIGTERM},
                                         Interruption{"sighup", "", SIGHUP}),
                         CaseName());

TEST(Hold, CtrlZStopsWithTheTerminalRestoredAndHoldsAgainAfterFg)
{
	PtySession session({SOLVER_PATH});
	ASSERT_TRUE(session.wait_for(prompt)) << session.screen();

	session.type("\x1a");
	std::optional<int> stopped = session.next_event();
	ASSERT_TRUE(stopped && WIFSTOPPED(*stopped)) << "not stopped";
	EXPECT_EQ(WSTOPSIG(*stopped), SIGTSTP);
	EXPECT_TRUE(settings_restored(session));

	session.signal_job(SIGCONT);
	std::optional<int> continued = session.next_event();
	ASSERT_TRUE(continued && WIFCONTINUED(*continued)) << "not continued";
	ASSERT_TRUE(session.wait_for(prompt, 2)) << session.screen();
	EXPECT_FALSE(session.next_event(300ms)) << "did not hold again";

	session.type("x");
	EXPECT_TRUE(exited_with(session.wait_for_end(), 0));
	EXPECT_EQ(session.screen(),
	          report_on_screen + prompt + "\r\n" + prompt + "\r\n");
	EXPECT_TRUE(settings_restored(session));
}

TEST(Hold, EndsWhenTheTerminalHangsUp)
{
	PtySession session({SOLVER_PATH});
	ASSERT_TRUE(session.wait_for(prompt)) << session.screen();

	session.hang_up();

	std::optional<int> status = session.wait_for_end();
	ASSERT_TRUE(status) << "still holding after the hangup";
	EXPECT_TRUE(WIFEXITED(*status) || WIFSIGNALED(*status));
}

class TempFile {
public:
	TempFile()
	{
		std::string pattern =
		    testing::TempDir() + "solver-stdout-XXXXXX";
		int fd = mkstemp(pattern.data());
		if (fd != -1)
			close(fd);
		path_ = pattern;
	}
	~TempFile() { unlink(path_.c_str()); }
	const std::string &path() const { return path_; }
	std::string contents() const
	{
		std::ifstream in(path_, std::ios::binary);
		std::ostringstream text;
		text << in.rdbuf();
		return text.str();
	}

private:
	std::string path_;
};

// With standard output in a file the person still sees the prompt, and the
// file holds the report alone.
TEST(Hold, PromptGoesToTheTerminalNotToRedirectedOutput)
{
	TempFile out;
	PtySession::Options options;
	options.stdout_path = out.path();
	PtySession session({SOLVER_PATH}, options);
	ASSERT_TRUE(session.wait_for(prompt)) << session.screen();

	session.type("x");

	EXPECT_TRUE(exited_with(session.wait_for_end(), 0));
	EXPECT_EQ(session.screen(), prompt + "\r\n");
	EXPECT_EQ(out.contents(), "5\n707,2525,303,3535\n");
}

// Standard input from elsewhere means nobody will press a key, even with
// the output on a terminal.
TEST(Hold, DoesNotHoldWhenStdinIsNotTheTerminal)
{
	PtySession::Options options;
	options.stdin_path = "/dev/null";
	PtySession session({SOLVER_PATH}, options);

	EXPECT_TRUE(exited_with(session.wait_for_end(), 0));
	EXPECT_EQ(session.screen(), report_on_screen);
}

} // namespace
