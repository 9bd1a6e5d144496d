// The answer as a script sees it: no terminal, so no hold.

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "child_process.h"
#include "exit_status.h"
#include "musl.h"
#include "needs.h"
#include "pty_session.h"
#include "row_name.h"

namespace {

const std::string answer = "5\n707,2525,303,3535\n";

struct Invocation {
	const char *name;
	std::vector<std::string> argv = {SOLVER_PATH};
	Environment env = test_environment;
	Input input = Input::dev_null;
};

class AnyInvocation : public testing::TestWithParam<Invocation> {};

// Whatever the arguments, the environment or standard input, the answer is
// the same bytes, nothing else is written, and the run does not wait.
TEST_P(AnyInvocation, PrintsExactlyTheAnswerAndSucceeds)
{
	const Invocation &inv = GetParam();
	Outcome outcome = run({.program = SOLVER_PATH,
	                       .argv = inv.argv,
	                       .env = inv.env,
	                       .input = inv.input});

	EXPECT_TRUE(exited_with(outcome.status, 0));
	EXPECT_EQ(outcome.out, answer);
	EXPECT_EQ(outcome.err, "");
}

INSTANTIATE_TEST_SUITE_P(
    Solver, AnyInvocation,
    testing::Values(
	Invocation{.name = "plain"},
	Invocation{.name = "options",
                   .argv = {SOLVER_PATH, "--help", "-v", "-"}},
	Invocation{.name = "numbers",
                   .argv = {SOLVER_PATH, "1", "6", "-5", "10605"}},
	Invocation{.name = "odd_bytes",
                   .argv = {SOLVER_PATH, "", " ", "%d%n%s", "\xff\xfe"}},
	Invocation{.name = "many_args",
                   .argv =
                       [] {
			       std::vector<std::string> args = {SOLVER_PATH};
			       for (int i = 0; i < 1000; i++)
				       args.push_back(std::to_string(i));
			       return args;
		       }()},
	Invocation{.name = "no_argv0", .argv = {}},
	Invocation{.name = "empty_environment",
                   .env = std::vector<std::string>{}},
	Invocation{.name = "idle_pipe_on_stdin", .input = Input::idle_pipe}),
    RowName());

struct LostAnswer {
	const char *name;
	Output output;
	int reason; // the errno the write fails with
};

class LostAnswers : public testing::TestWithParam<LostAnswer> {};

// Whether descriptor 1 is open after all in a child started with it closed:
// a preloaded library (libfaketime, under reprotest) can open a file of its
// own that takes it, and the answer then goes there.
bool stdout_open_when_closed()
{
	Outcome probe =
	    run({.program = "/bin/sh",
	         .argv = {"sh", "-c",
	                  "{ exec 3>&1; } 2>/dev/null && echo open >&2"},
	         .output = Output::closed});
	return probe.err == "open\n";
}

// An answer that could not be written is a failure, said once on standard
// error with the system's reason where it is known, never a silent
// success.
TEST_P(LostAnswers, FailWithOneLineOnStderr)
{
	if (GetParam().output == Output::hung_up_terminal)
		SKIP_IF_MISSING(pseudo_terminal_missing());
	if (GetParam().output == Output::closed && stdout_open_when_closed())
		GTEST_SKIP() << "descriptor 1 is open in a child started with "
				"it closed (a preloaded library opened it), "
				"so the answer cannot be lost here";

	Outcome outcome = run({.program = SOLVER_PATH,
	                       .argv = {SOLVER_PATH},
	                       .output = GetParam().output});

	// musl words EIO its own way.
	std::string reason = GetParam().reason == EIO && built_against_musl()
	                         ? "I/O error"
	                         : std::strerror(GetParam().reason);
	EXPECT_TRUE(exited_with(outcome.status, 1));
	EXPECT_EQ(outcome.err, "solver: write error: " + reason + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Solver, LostAnswers,
    testing::Values(LostAnswer{"full_disk", Output::dev_full, ENOSPC},
                    LostAnswer{"closed_stdout", Output::closed, EBADF},
                    LostAnswer{"reader_gone", Output::reader_gone, EPIPE},
                    // Line by line, each write as it came: the one that
                    // failed is long past when the flush, with nothing
                    // left to write, finds the error.
                    LostAnswer{"terminal_gone", Output::hung_up_terminal, EIO}),
    RowName());

} // namespace
