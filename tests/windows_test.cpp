// The 32-bit Windows build, run under Wine: the answer in text mode, then,
// at a console, the command interpreter's own pause.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "child_process.h"
#include "exit_status.h"
#include "pty_session.h"
#include "temp_file.h"

namespace {

using namespace std::chrono_literals;

const std::string answer = "5\r\n707,2525,303,3535\r\n";
// Wine's cmd says this when its pause begins.
const std::string interpreter_prompt = "Press any key";

// What a person reads on the console: Wine draws it with escape sequences
// (cursor hiding and moves) and CR LF line ends, which are dropped here.
std::string visible_text(const std::string &screen)
{
	std::string text;
	for (std::string::size_type i = 0; i < screen.size(); i++) {
		if (screen[i] == '\x1b' && i + 1 < screen.size() &&
		    screen[i + 1] == '[') {
			i += 2;
			while (i < screen.size() &&
			       (screen[i] < 0x40 || screen[i] > 0x7e))
				i++;
		} else if (screen[i] != '\r') {
			text += screen[i];
		}
	}
	return text;
}

class Windows : public testing::Test {
protected:
	void SetUp() override
	{
		if (std::string(SOLVER_EXE).empty())
			GTEST_SKIP() << WINDOWS_MISSING;
	}

	static std::vector<std::string> wine_environment()
	{
		std::vector<std::string> env;
		for (char **var = environ; *var != nullptr; var++) {
			std::string entry = *var;
			if (entry.rfind("WINEPREFIX=", 0) != 0 &&
			    entry.rfind("WINEDEBUG=", 0) != 0)
				env.push_back(entry);
		}
		env.emplace_back("WINEPREFIX=" WINE_PREFIX);
		env.emplace_back("WINEDEBUG=-all");
		return env;
	}

	static Outcome run_under_wine(std::vector<std::string> args,
	                              Input input = Input::dev_null,
	                              Output output = Output::pipe)
	{
		args.insert(args.begin(), WINE_PROGRAM);
		return run({.program = WINE_PROGRAM,
		            .argv = args,
		            .env = wine_environment(),
		            .input = input,
		            .output = output,
		            .limit = 60s});
	}

	static PtySession::Options on_console()
	{
		PtySession::Options options;
		options.env = wine_environment();
		return options;
	}

	// The .exe's path as Windows programs see it, on Wine's Z: drive.
	static std::string windows_path(std::string path)
	{
		for (char &c : path)
			if (c == '/')
				c = '\\';
		return "Z:" + path;
	}
};

// It must run on a stock Windows as it is, with no mingw runtime DLL beside
// it, with ASLR and DEP, and with no build time in it.
TEST_F(Windows, ExeIsAStandalone32BitConsoleProgram)
{
	Outcome outcome = run({.program = OBJDUMP_PROGRAM,
	                       .argv = {OBJDUMP_PROGRAM, "-p", SOLVER_EXE},
	                       .env = std::vector<std::string>{"TZ=UTC0"}});
	ASSERT_TRUE(exited_with(outcome.status, 0)) << outcome.err;

	for (const char *field :
	     {"file format pei-i386", "(PE32)", "(Windows CUI)",
	      "Time/Date\t\tThu Jan  1 00:00:00 1970", "DYNAMIC_BASE",
	      "NX_COMPAT"})
		EXPECT_NE(outcome.out.find(field), std::string::npos) << field;
	std::vector<std::string> dlls;
	const std::string tag = "DLL Name: ";
	for (auto at = outcome.out.find(tag); at != std::string::npos;
	     at = outcome.out.find(tag, at)) {
		at += tag.size();
		dlls.push_back(
		    outcome.out.substr(at, outcome.out.find('\n', at) - at));
	}
	EXPECT_EQ(dlls,
	          (std::vector<std::string>{"KERNEL32.dll", "msvcrt.dll"}));
}

// Not at a console, nobody is there to press a key: the answer alone, in
// text mode, and no interpreter started.
TEST_F(Windows, NoConsoleGivesTheAnswerAloneAndNoPause)
{
	for (std::vector<std::string> args :
	     {std::vector<std::string>{}, {"--help", "/?", "5", "a b"}}) {
		SCOPED_TRACE(testing::PrintToString(args));
		args.insert(args.begin(), SOLVER_EXE);
		Outcome outcome = run_under_wine(args);

		EXPECT_TRUE(exited_with(outcome.status, 0));
		EXPECT_EQ(outcome.out, answer);
	}
}

TEST_F(Windows, IdlePipeOnStdinEndsAtOnce)
{
	Outcome outcome = run_under_wine({SOLVER_EXE}, Input::idle_pipe);

	EXPECT_TRUE(exited_with(outcome.status, 0));
	EXPECT_EQ(outcome.out, answer);
}

TEST_F(Windows, LostAnswerFailsWithOneLineOnStderr)
{
	Outcome outcome =
	    run_under_wine({SOLVER_EXE}, Input::dev_null, Output::dev_full);

	EXPECT_TRUE(exited_with(outcome.status, 1));
	EXPECT_EQ(outcome.err,
	          "solver: write error: No space left on device\r\n");
}

TEST_F(Windows, HoldsOnAConsoleUntilAKey)
{
	PtySession session({WINE_PROGRAM, SOLVER_EXE}, on_console());

	ASSERT_TRUE(session.wait_for(interpreter_prompt, 60s))
	    << session.screen();
	std::string text = visible_text(session.screen());
	EXPECT_EQ(text.substr(0, text.find(interpreter_prompt)),
	          "5\n707,2525,303,3535\n");
	EXPECT_FALSE(session.next_event(500ms)) << "did not hold";

	session.type("x");
	EXPECT_TRUE(exited_with(session.wait_for_end(60s), 0));
}

// Wine sets COMSPEC from its registry for every process it starts, so the
// missing interpreter is named by a cmd that then starts the .exe.
TEST_F(Windows, MissingInterpreterAtAConsoleStillEndsWithSuccess)
{
	PtySession session({WINE_PROGRAM, "cmd", "/c",
	                    "set COMSPEC=C:\\nonexistent\\cmd.exe&& " +
	                        windows_path(SOLVER_EXE)},
	                   on_console());

	EXPECT_TRUE(exited_with(session.wait_for_end(60s), 0));
	std::string text = visible_text(session.screen());
	EXPECT_NE(text.find("5\n707,2525,303,3535\n"), std::string::npos)
	    << text;
	EXPECT_EQ(text.find(interpreter_prompt), std::string::npos) << text;
}

// At a console with the answer going to a file, the run ends without a key
// and the file holds the answer alone.
TEST_F(Windows, StdoutToAFileEndsWithoutAKey)
{
	TempFile out;
	PtySession::Options options = on_console();
	options.stdout_path = out.path();
	PtySession session({WINE_PROGRAM, SOLVER_EXE}, options);

	EXPECT_TRUE(exited_with(session.wait_for_end(60s), 0));
	EXPECT_EQ(visible_text(session.screen()).find(interpreter_prompt),
	          std::string::npos);
	EXPECT_EQ(out.contents(), answer);
}

} // namespace
