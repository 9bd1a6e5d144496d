// The report as a script sees it: no terminal, so no hold.

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/wait.h>

#include "case_name.h"
#include "child_process.h"

namespace {

// Runs the solver as a child process over two tables of cases and compares its exact output and
// exit status. The first table varies what goes in (arguments, environment, standard input) and
// expects this same text each time with status 0. The second varies where standard output goes, so
// that the write fails, and expects status 1 with the reason on standard error. Each test copies
// its row into a Launch, passes that to run(), and checks the Outcome.
const std::string report = "5\n707,2525,303,3535\n";

struct Invocation {
	const char *name;
	std::vector<std::string> argv;
	// An engaged but empty vector is a case of its own, an environment with no variables, and
	// differs from nullopt.
	std::optional<std::vector<std::string>> env;
	Input input;
};

// GoogleTest prints a parameter with this when a test fails; without it the struct would appear as
// raw bytes.
std::ostream &operator<<(std::ostream &os, const Invocation &inv)
{
	return os << inv.name;
}

class AnyInvocation : public testing::TestWithParam<Invocation> {};

// Whatever the arguments, the environment or standard input, the report is
// the same bytes, nothing else is written, and the run does not wait.
TEST_P(AnyInvocation, PrintsExactlyTheReportAndSucceeds)
{
	const Invocation &inv = GetParam();
	Launch launch;
	launch.program = SOLVER_PATH;
	// Set apart from the program's path, so a row can pass a list without even argv[0].
	launch.argv = inv.argv;
	launch.env = inv.env;
	launch.input = inv.input;

	Outcome outcome = run(launch);

	ASSERT_TRUE(outcome.finished) << "still running: it waited for input";
	EXPECT_EQ(outcome.out, report);
	EXPECT_EQ(outcome.err, "");
	// WEXITSTATUS means something only after a normal exit, so a run ended by a signal stops the
	// test here.
	ASSERT_TRUE(WIFEXITED(outcome.status));
	EXPECT_EQ(WEXITSTATUS(outcome.status), 0);
}

// Gives 1001 entries: the program's path, then "0" to "999".
std::vector<std::string> many_args()
{
	std::vector<std::string> args = {SOLVER_PATH};
	for (int i = 0; i < 1000; i++)
		args.push_back(std::to_string(i));
	return args;
}

// In odd_bytes, "%d%n%s" would disturb output that used an argument as a format string, and
// "\xff\xfe" is not valid UTF-8.
INSTANTIATE_TEST_SUITE_P(
    Solver, AnyInvocation,
    testing::Values(
	Invocation{"plain", {SOLVER_PATH}, std::nullopt, Input::dev_null},
	Invocation{"options",
                   {SOLVER_PATH, "--help", "-v", "-"},
                   std::nullopt,
                   Input::dev_null},
	Invocation{"numbers",
                   {SOLVER_PATH, "1", "6", "-5", "10605"},
                   std::nullopt,
                   Input::dev_null},
	Invocation{"odd_bytes",
                   {SOLVER_PATH, "", " ", "%d%n%s", "\xff\xfe"},
                   std::nullopt,
                   Input::dev_null},
	Invocation{"many_args", many_args(), std::nullopt, Input::dev_null},
	Invocation{"no_argv0", {}, std::nullopt, Input::dev_null},
	Invocation{"empty_environment",
                   {SOLVER_PATH},
                   std::vector<std::string>{},
                   Input::dev_null},
	Invocation{"no_interpreter",
                   {SOLVER_PATH},
                   std::vector<std::string>{"PATH=/nonexistent",
                                            "SHELL=/nonexistent",
                                            "COMSPEC=/nonexistent"},
                   Input::dev_null},
	Invocation{"odd_locale_and_terminal",
                   {SOLVER_PATH},
                   std::vector<std::string>{"LC_ALL=de_DE.UTF-8",
                                            "LANG=ar_EG.UTF-8", "TERM=dumb",
                                            "POSIXLY_CORRECT=1"},
                   Input::dev_null},
	Invocation{"idle_pipe_on_stdin",
                   {SOLVER_PATH},
                   std::nullopt,
                   Input::idle_pipe}),
    CaseName());

struct LostReport {
	const char *name;
	Output output;
	int reason; // the errno the write fails with
};

std::ostream &operator<<(std::ostream &os, const LostReport &lost)
{
	return os << lost.name;
}

class LostReports : public testing::TestWithParam<LostReport> {};

// A report that could not be written is a failure, said once on standard
// error with the system's reason, never a silent success.
TEST_P(LostReports, FailWithOneLineOnStderr)
{
	Launch launch;
	launch.program = SOLVER_PATH;
	launch.argv = {SOLVER_PATH};
	launch.output = GetParam().output;

	Outcome outcome = run(launch);

	ASSERT_TRUE(outcome.finished);
	// Compares the whole of standard error, so a second message or a missing newline fails too.
	// For ENOSPC the reason is strerror's text for a full device.
	EXPECT_EQ(outcome.err, std::string("solver: write error: ") +
	                           std::strerror(GetParam().reason) + "\n");
	// Matters most for reader_gone: writing to a pipe without a reader raises SIGPIPE, whose
	// default action kills the process before it can report EPIPE.
	ASSERT_TRUE(WIFEXITED(outcome.status));
	EXPECT_EQ(WEXITSTATUS(outcome.status), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Solver, LostReports,
    testing::Values(LostReport{"full_disk", Output::dev_full, ENOSPC},
                    LostReport{"closed_stdout", Output::closed, EBADF},
                    LostReport{"reader_gone", Output::reader_gone, EPIPE}),
    CaseName());

} // namespace
