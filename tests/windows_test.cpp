// The 32-bit Windows build, run under Wine: the answer in text mode, then,
// at a console, the command interpreter's own pause.

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "child_process.h"
#include "exit_status.h"
#include "needs.h"
#include "pty_session.h"
#include "row_name.h"
#include "temp_file.h"

namespace {

using namespace std::chrono_literals;

const std::string answer = "5\r\n707,2525,303,3535\r\n";
// Wine's cmd says this when its pause begins.
const std::string interpreter_prompt = "Press any key";

// What a person reads on the console: Wine draws it with escape sequences
// (cursor hiding and moves) and CR LF line ends, which are dropped here,
// but for a move to the right, which draws as that many spaces.
std::string visible_text(const std::string &screen)
{
	std::string text;
	for (std::string::size_type i = 0; i < screen.size(); i++) {
		if (screen[i] == '\x1b' && i + 1 < screen.size() &&
		    screen[i + 1] == '[') {
			std::string::size_type start = i += 2;
			while (i < screen.size() &&
			       (screen[i] < 0x40 || screen[i] > 0x7e))
				i++;
			if (i < screen.size() && screen[i] == 'C')
				text.append(
				    std::max(1,
				             std::atoi(screen.c_str() + start)),
				    ' ');
		} else if (screen[i] != '\r') {
			text += screen[i];
		}
	}
	return text;
}

// What `launch` prints of a run (how many processes its job ran, or how
// many were left), and its exit status.
struct Launched {
	std::optional<int> status;
	std::string report;
};

class Windows : public testing::Test {
protected:
	void SetUp() override
	{
		SKIP_IF_MISSING(
		    std::string(SOLVER_EXE).empty() ? WINDOWS_MISSING : "");
	}

	static std::vector<std::string> wine_environment()
	{
		return environment_with(
		    {"WINEPREFIX=" WINE_PREFIX, "WINEDEBUG=-all"});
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

	// A copy of the .exe in `folder`, for a command line of cmd's own:
	// Wine passes cmd an argument with a space in it quoted, with its
	// inner quotes escaped by backslashes, which cmd does not read, so
	// the path of the build tree, which may have a space, stays out of
	// it.
	static std::filesystem::path exe_in(const TempFolder &folder)
	{
		std::filesystem::path exe = folder.path() / "solver.exe";
		std::filesystem::copy_file(SOLVER_EXE, exe);
		return exe;
	}

	// The .exe's path as Windows programs see it, on Wine's Z: drive.
	static std::string windows_path(std::string path)
	{
		path = std::filesystem::absolute(path).string();
		for (char &c : path)
			if (c == '/')
				c = '\\';
		return "Z:" + path;
	}

	// Runs `exe` by `launch` in `mode`, at a console, waiting for it
	// `seconds`.
	static Launched launched(const std::string &mode,
	                         const std::string &exe,
	                         const std::string &seconds = "30")
	{
		PtySession session({WINE_PROGRAM, LAUNCH_EXE, mode,
		                    windows_path(exe), seconds},
		                   on_console());
		std::optional<int> status = session.wait_for_end(60s);
		std::string text = visible_text(session.screen());
		for (const char *tag : {"processes: ", "left: "}) {
			auto at = text.find(tag);
			if (at != std::string::npos)
				return {
				    status,
				    text.substr(at, text.find('\n', at) - at)};
		}
		return {status, text};
	}
};

// The tests at a console, which Wine makes of a pseudo-terminal.
class WindowsConsole : public Windows {
protected:
	void SetUp() override
	{
		Windows::SetUp();
		if (!IsSkipped() && !HasFatalFailure())
			SKIP_IF_MISSING(pseudo_terminal_missing());
	}
};

// It must run on a stock Windows as it is, with no mingw runtime DLL beside
// it, with ASLR and DEP, with no build time in it, and say what the README
// says: Windows Vista (6.0) and later, and Terminal Server aware.
TEST_F(Windows, ExeIsAStandalone32BitConsoleProgram)
{
	Outcome outcome = run({.program = OBJDUMP_PROGRAM,
	                       .argv = {OBJDUMP_PROGRAM, "-p", SOLVER_EXE},
	                       .env = std::vector<std::string>{"TZ=UTC0"}});
	ASSERT_TRUE(exited_with(outcome.status, 0)) << outcome.err;

	for (const char *field :
	     {"file format pei-i386", "(PE32)", "(Windows CUI)",
	      "Time/Date\t\tThu Jan  1 00:00:00 1970", "DYNAMIC_BASE",
	      "NX_COMPAT", "TERMINAL_SERVICE_AWARE", "MajorOSystemVersion\t6\n",
	      "MinorOSystemVersion\t0\n", "MajorSubsystemVersion\t6\n",
	      "MinorSubsystemVersion\t0\n"})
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

// Stripped, as the zip carries it, within twice the size of a C program
// that only writes the answer: no C++ runtime, nor a printf of its own.
TEST_F(Windows, ExeIsNearlyAsSmallAsAOneWriteProgram)
{
	TempFolder temp;
	auto stripped_size = [&](const char *exe) {
		std::filesystem::path out =
		    temp.path() / std::filesystem::path(exe).filename();
		Outcome outcome =
		    run({.program = STRIP_PROGRAM,
		         .argv = {STRIP_PROGRAM, "-o", out.string(), exe}});
		EXPECT_TRUE(exited_with(outcome.status, 0)) << outcome.err;
		return std::filesystem::file_size(out);
	};
	auto solver = stripped_size(SOLVER_EXE);
	auto floor = stripped_size(FLOOR_EXE);

	std::cout << "stripped: solver.exe " << solver << " bytes, floor.exe "
		  << floor << " bytes\n";
	EXPECT_LE(10 * solver, 13 * floor) << "more than 1.3 times the floor";
}

struct NoConsoleRun {
	const char *name;
	std::vector<std::string> args;
	Input input;
};

class NoConsole : public Windows,
		  public testing::WithParamInterface<NoConsoleRun> {};

// Not at a console, nobody is there to press a key, whatever the arguments
// and even with an input that never ends: the answer alone, in text mode,
// at once, and no interpreter started.
TEST_P(NoConsole, GivesTheAnswerAloneAndNoPause)
{
	std::vector<std::string> args = GetParam().args;
	args.insert(args.begin(), SOLVER_EXE);
	Outcome outcome = run_under_wine(args, GetParam().input);

	EXPECT_TRUE(exited_with(outcome.status, 0));
	EXPECT_EQ(outcome.out, answer);
}

INSTANTIATE_TEST_SUITE_P(
    Windows, NoConsole,
    testing::Values(
	NoConsoleRun{"no_args", {}, Input::dev_null},
	NoConsoleRun{"any_args", {"--help", "/?", "5", "a b"}, Input::dev_null},
	NoConsoleRun{"idle_pipe_on_stdin", {}, Input::idle_pipe}),
    RowName());

TEST_F(Windows, LostAnswerFailsWithOneLineOnStderr)
{
	Outcome outcome =
	    run_under_wine({SOLVER_EXE}, Input::dev_null, Output::dev_full);

	EXPECT_TRUE(exited_with(outcome.status, 1));
	EXPECT_EQ(outcome.err,
	          "solver: write error: No space left on device\r\n");
}

TEST_F(WindowsConsole, HoldsOnAConsoleUntilAKey)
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

struct Comspec {
	const char *name;
	const char *value; // null: the stand-in planted in the current folder
};

class WindowsInterpreter : public WindowsConsole,
			   public testing::WithParamInterface<Comspec> {};

// The pause is always that of the cmd.exe in the system folder: never one
// named by COMSPEC, nor one in the current folder, which after a
// double-click is where the download landed. The stand-in planted there,
// beside the .exe, would show the answer a second time instead of a
// prompt. Wine sets COMSPEC for every process it starts, so a cmd sets it
// for the .exe.
TEST_P(WindowsInterpreter, IsTheOneInTheSystemFolder)
{
	TempFolder temp;
	const std::filesystem::path &folder = temp.path();
	std::filesystem::copy_file(FLOOR_EXE, folder / "cmd.exe");
	std::string stand_in = windows_path(folder / "cmd.exe");
	std::string solver = windows_path(exe_in(temp));
	std::string comspec =
	    GetParam().value != nullptr ? GetParam().value : stand_in;

	PtySession session({WINE_PROGRAM, "cmd", "/c",
	                    "set COMSPEC=" + comspec + "&& cd /d " +
	                        windows_path(folder) + "&& " + solver},
	                   on_console());
	bool prompted = session.wait_for(interpreter_prompt, 60s);
	std::string text = visible_text(session.screen());
	if (prompted)
		session.type("x");
	std::optional<int> status = session.wait_for_end(60s);

	ASSERT_TRUE(prompted) << text;
	EXPECT_EQ(text.substr(0, text.find(interpreter_prompt)),
	          "5\n707,2525,303,3535\n");
	EXPECT_TRUE(exited_with(status, 0));
}

INSTANTIATE_TEST_SUITE_P(Windows, WindowsInterpreter,
                         testing::Values(Comspec{"unset", ""},
                                         Comspec{"missing",
                                                 "C:\\nonexistent\\cmd.exe"},
                                         Comspec{"stand_in", nullptr}),
                         RowName());

// A launcher's mode, as the test's name has it.
std::string mode_named(std::string name)
{
	std::replace(name.begin(), name.end(), '_', '-');
	return name;
}

std::string param_name(const testing::TestParamInfo<const char *> &info)
{
	return info.param;
}

class NobodyToAnswer : public WindowsConsole,
		       public testing::WithParamInterface<const char *> {};

// At a console that nobody can see (hidden: CREATE_NO_WINDOW, as
// launchers, scheduled tasks and editors' "run" buttons start programs;
// new_hidden: a console of its own whose window is hidden, as PowerShell's
// Start-Process -WindowStyle Hidden makes), or with standard input not the
// console's input (nul_input; output_as_input, the console's output handle,
// as `0<&1` gives), nobody can press a key: the run ends by itself, and
// starts no more processes than a program that only writes the answer.
TEST_P(NobodyToAnswer, EndsByItselfAndStartsNothing)
{
	std::string mode = mode_named(GetParam());
	// The first window of a Wine session starts Wine's desktop process, in
	// the job of whichever run made it; a first run gets it out of the way.
	(void)launched(mode, FLOOR_EXE);
	Launched floor = launched(mode, FLOOR_EXE);
	Launched solver = launched(mode, SOLVER_EXE);
	// How many processes a run's job ran, from its report; 0 without one.
	auto count_in = [](const std::string &report) {
		const std::string tag = "processes: ";
		return report.rfind(tag, 0) == 0
		           ? std::atoi(report.c_str() + tag.size())
		           : 0;
	};

	ASSERT_TRUE(exited_with(floor.status, 0)) << floor.report;
	EXPECT_TRUE(exited_with(solver.status, 0)) << solver.report;
	ASSERT_GT(count_in(floor.report), 0) << floor.report;
	ASSERT_GT(count_in(solver.report), 0) << solver.report;
	// No more: Wine's own desktop process may land in either job.
	EXPECT_LE(count_in(solver.report), count_in(floor.report))
	    << solver.report << " against the floor's " << floor.report;
}

INSTANTIATE_TEST_SUITE_P(Windows, NobodyToAnswer,
                         testing::Values("hidden", "nul_input",
                                         "output_as_input", "new_hidden"),
                         param_name);

class InAConsoleOfItsOwn : public WindowsConsole,
			   public testing::WithParamInterface<const char *> {};

// A console of its own that is shown, or left to its default (a plain
// CreateProcess, whose STARTUPINFO asks for no window state): somebody
// can answer there, so the run holds until `launch` gives up on it and
// ends it.
TEST_P(InAConsoleOfItsOwn, Holds)
{
	std::string mode = mode_named(GetParam());
	Launched floor = launched(mode, FLOOR_EXE, "5");
	Launched solver = launched(mode, SOLVER_EXE, "5");

	ASSERT_TRUE(exited_with(floor.status, 0)) << floor.report;
	EXPECT_TRUE(exited_with(solver.status, 124)) << solver.report;
}

INSTANTIATE_TEST_SUITE_P(Windows, InAConsoleOfItsOwn,
                         testing::Values("new_shown", "new_default"),
                         param_name);

// SW_HIDE asked for by a program that shares its own console with the run,
// as a shell in Windows Terminal does: the console is the one in sight.
TEST_F(WindowsConsole, HoldsWhenAskedToHideOnASharedConsole)
{
	PtySession session({WINE_PROGRAM, LAUNCH_EXE, "shared-hidden",
	                    windows_path(SOLVER_EXE)},
	                   on_console());

	ASSERT_TRUE(session.wait_for(interpreter_prompt, 60s))
	    << visible_text(session.screen());
	session.type("x");
	EXPECT_TRUE(exited_with(session.wait_for_end(60s), 0));
}

class Killed : public WindowsConsole,
	       public testing::WithParamInterface<const char *> {};

// The run killed during the pause, as a parent's timeout or taskkill /f
// does, or the very moment it has started the interpreter, at a console
// it shares or in one of its own: the interpreter goes with it, and is not
// left to take the next key typed in the shell, nor left waiting for
// ever, suspended.
TEST_P(Killed, LeavesNothingBehind)
{
	Launched solver = launched(mode_named(GetParam()), SOLVER_EXE);

	EXPECT_TRUE(exited_with(solver.status, 0)) << solver.report;
	EXPECT_EQ(solver.report, "left: 0");
}

INSTANTIATE_TEST_SUITE_P(Windows, Killed,
                         testing::Values("kill_at_hold", "kill_at_create",
                                         "kill_at_create_new"),
                         param_name);

class PartlyAtAConsole : public WindowsConsole,
			 public testing::WithParamInterface<bool> {};

// At a console with standard input not from it, nobody will press a key;
// with the answer going to a file, nobody reads it there. The run ends
// without a key, and the answer is on the console or, alone, in the file.
TEST_P(PartlyAtAConsole, EndsWithoutAKey)
{
	bool stdout_to_a_file = GetParam();
	TempFile out;
	PtySession::Options options = on_console();
	(stdout_to_a_file ? options.stdout_path : options.stdin_path) =
	    stdout_to_a_file ? out.path() : "/dev/null";
	PtySession session({WINE_PROGRAM, SOLVER_EXE}, options);

	EXPECT_TRUE(exited_with(session.wait_for_end(60s), 0));
	std::string text = visible_text(session.screen());
	EXPECT_EQ(text.find(interpreter_prompt), std::string::npos) << text;
	if (stdout_to_a_file)
		EXPECT_EQ(out.contents(), answer);
	else
		EXPECT_NE(text.find("5\n707,2525,303,3535\n"),
		          std::string::npos)
		    << text;
}

INSTANTIATE_TEST_SUITE_P(Windows, PartlyAtAConsole, testing::Bool(),
                         [](const testing::TestParamInfo<bool> &info) {
				 return info.param ? "stdout_to_a_file"
	                                           : "stdin_not_the_console";
			 });

// Standard output the console's input handle (`1>&0`): a console, but not
// one the answer can be shown on, so the answer is lost and said to be,
// and there is no hold.
TEST_F(WindowsConsole, StdoutOnConsoleInputFailsWithoutAHold)
{
	TempFolder temp;
	PtySession session(
	    {WINE_PROGRAM, "cmd", "/c", windows_path(exe_in(temp)) + " 1>&0"},
	    on_console());

	EXPECT_TRUE(exited_with(session.wait_for_end(30s), 1));
	std::string text = visible_text(session.screen());
	EXPECT_NE(text.find("solver: write error: "), std::string::npos)
	    << text;
	EXPECT_EQ(text.find(interpreter_prompt), std::string::npos) << text;
}

// Explorer's Properties and Task Manager read what the program is from its
// version resource; Windows reads how to run it from its manifest. What
// can go wrong is what the build puts in: the version, and the resources
// themselves.
TEST_F(Windows, ExeSaysWhatItIs)
{
	Outcome outcome =
	    run({.program = WINDRES_PROGRAM,
	         .argv = {WINDRES_PROGRAM, "-i", SOLVER_EXE, "-O", "rc"}});
	ASSERT_TRUE(exited_with(outcome.status, 0)) << outcome.err;

	for (const char *field :
	     {"VALUE \"FileVersion\", \"" SOLVER_VERSION "\"",
	      "VALUE \"ProductVersion\", \"" SOLVER_VERSION "\"",
	      "VALUE \"CompanyName\", ", "RT_MANIFEST",
	      "level=\"\"asInvoker\"\"",
	      // Windows 10 and 11
	      "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"})
		EXPECT_NE(outcome.out.find(field), std::string::npos) << field;
}

class ZipText : public Windows,
		public testing::WithParamInterface<const char *> {};

// The texts beside solver.exe in the zip, as Notepad and Explorer expect.
TEST_P(ZipText, IsAsciiWithCrlfLineEnds)
{
	std::ifstream in(std::string(WINDOWS_BUILD_DIR "/") + GetParam(),
	                 std::ios::binary);
	std::string text((std::istreambuf_iterator<char>(in)),
	                 std::istreambuf_iterator<char>());
	ASSERT_FALSE(text.empty()) << GetParam() << " is missing or empty";

	for (std::string::size_type i = 0; i < text.size(); i++) {
		auto c = static_cast<unsigned char>(text[i]);
		ASSERT_LT(c, 0x80) << "not ASCII at byte " << i;
		if (c == '\n') {
			ASSERT_TRUE(i > 0 && text[i - 1] == '\r')
			    << "a bare LF at byte " << i;
		}
		if (c == '\r') {
			ASSERT_TRUE(i + 1 < text.size() && text[i + 1] == '\n')
			    << "a bare CR at byte " << i;
		}
	}
	EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
}

INSTANTIATE_TEST_SUITE_P(Windows, ZipText,
                         testing::Values("README.txt", "LICENSE.txt"),
                         [](const testing::TestParamInfo<const char *> &info) {
				 std::string name = info.param;
				 return name.substr(0, name.find('.'));
			 });

} // namespace
