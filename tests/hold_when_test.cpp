// When the hold holds: only for a person reading at the run's own
// terminal, after the whole answer, with a prompt that can be shown.

#include "hold_test.h"
#include "temp_file.h"
#include <sys/resource.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;

TEST_F(Hold, ShowsTheWholeAnswerThenHoldsAtThePrompt)
{
	PtySession session({SOLVER_PATH});

	ASSERT_TRUE(session.wait_for(prompt)) << session.screen();
	EXPECT_EQ(session.screen(), answer_on_screen + prompt);
	EXPECT_FALSE(session.next_event(300ms)) << "did not hold";
}

// Where the run's standard input and output are, when not both its own
// terminal: "" the terminal, "file" a file the test reads, "other" another
// terminal, as `solver > /dev/pts/N` names it, or a path.
struct Elsewhere {
	const char *name;
	std::string stdin_from;
	std::string stdout_to;
	bool through_a_pipe; // standard output into cat, which writes the file
	// What is shown on the run's terminal, in the file and on the other
	// terminal.
	std::string on_screen;
	std::string in_file;
	std::string on_other;
};

class NoHold : public AtATerminalWith<Elsewhere> {};

// Nobody is reading the answer at the run's terminal, or nobody there
// will press a key: into a file, into a pager that needs the terminal for
// itself, from /dev/null, or from or to a terminal that is not the run's,
// where the person is not the one at the run's terminal. There is no
// hold, and the answer goes where it was sent.
TEST_P(NoHold, WhenInputOrOutputIsNotItsTerminal)
{
	TempFile file;
	int other_master = -1;
	int other_slave = -1;
	open_pseudo_terminal(other_master, other_slave);
	std::string other = ttyname(other_slave);
	auto place = [&](const std::string &where) {
		return where == "file"    ? file.path()
		       : where == "other" ? other
		                          : where;
	};
	PtySession::Options options;
	options.stdin_path = place(GetParam().stdin_from);
	options.stdout_path = place(GetParam().stdout_to);
	std::vector<std::string> argv = {SOLVER_PATH};
	if (GetParam().through_a_pipe)
		argv = {"/bin/bash", "-c",
		        "set -o pipefail; \"$0\" | cat >\"$1\"", SOLVER_PATH,
		        file.path()};
	PtySession session(argv, options);

	EXPECT_TRUE(exited_with(session.wait_for_end(), 0));
	std::string on_other;
	read_until(other_master, on_other, answer_on_screen, 0, 500ms);
	close(other_master);
	close(other_slave);
	EXPECT_EQ(session.screen(), GetParam().on_screen);
	EXPECT_EQ(file.contents(), GetParam().in_file);
	EXPECT_EQ(on_other, GetParam().on_other);
	EXPECT_TRUE(settings_are(session, session.initial_settings()));
}

INSTANTIATE_TEST_SUITE_P(
    Hold, NoHold,
    testing::Values(Elsewhere{"stdout_a_file", "", "file", false, "", answer,
                              ""},
                    Elsewhere{"stdout_a_pipe", "", "", true, "", answer, ""},
                    Elsewhere{"stdin_not_the_terminal", "/dev/null", "", false,
                              answer_on_screen, "", ""},
                    Elsewhere{"stdout_another_terminal", "", "other", false, "",
                              "", answer_on_screen},
                    Elsewhere{"stdin_another_terminal", "other", "", false,
                              answer_on_screen, "", ""}),
    RowName());

// Many descriptors inherited, so that any the run opened would be numbered
// past what select(2) can watch.
TEST_F(Hold, HoldsWithManyDescriptorsInherited)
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

TEST_F(Hold, EndsWhenTheTerminalHangsUp)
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
TEST_F(Hold, EndsAtOnceWhenThePromptCannotBeShown)
{
	PtySession session(
	    {"/bin/sh", "-c", "exec \"$0\" 1</dev/tty", SOLVER_PATH});

	EXPECT_TRUE(exited_with(session.wait_for_end(), 1));
	EXPECT_EQ(session.screen(),
	          "solver: write error: Bad file descriptor\r\n");
	EXPECT_TRUE(settings_are(session, session.initial_settings()));
}

} // namespace
