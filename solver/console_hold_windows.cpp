// The command interpreter's own pause, waited for, and only for a person at
// a console someone can see. What it returns does not matter: the hold is a
// courtesy.

#include <wchar.h>

#include <windows.h>

#include "console_hold.h"

namespace {

// Standard input must be console input (only a console has a mode:
// _isatty is true for NUL as well; and only an input handle has input
// events: an output handle has a mode too), standard output console output
// (only an output handle has a screen buffer), and the console must have a
// window someone can see. A console made with CREATE_NO_WINDOW has none;
// one the run was started into with SW_HIDE has a hidden one, unless the
// console is shared with the program that started the run (a shell in
// Windows Terminal, whose console window is always hidden).
bool console_in_sight()
{
	DWORD mode = 0;
	DWORD events = 0;
	CONSOLE_SCREEN_BUFFER_INFO screen = {};
	if (GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) == 0 ||
	    GetNumberOfConsoleInputEvents(GetStdHandle(STD_INPUT_HANDLE),
	                                  &events) == 0 ||
	    GetConsoleScreenBufferInfo(GetStdHandle(STD_OUTPUT_HANDLE),
	                               &screen) == 0 ||
	    GetConsoleWindow() == nullptr)
		return false;
	STARTUPINFOW start = {};
	start.cb = sizeof start;
	GetStartupInfoW(&start);
	bool started_hidden = (start.dwFlags & STARTF_USESHOWWINDOW) != 0 &&
	                      start.wShowWindow == SW_HIDE;
	DWORD processes[2];
	bool console_of_its_own = GetConsoleProcessList(processes, 2) == 1;
	return !(started_hidden && console_of_its_own);
}

// A job that the run joins before it starts the interpreter, which then
// starts inside it and is ended with the run, however and whenever the
// run ends: a run killed during the pause must not leave it behind to eat
// the user's next key. None when no job can be made or joined (an outer
// job that forbids nesting, before Windows 8): the pause then goes on
// without.
HANDLE joined_job()
{
	HANDLE job = CreateJobObjectW(nullptr, nullptr);
	if (job == nullptr)
		return nullptr;
	JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
	limits.BasicLimitInformation.LimitFlags =
	    JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
	if (SetInformationJobObject(job, JobObjectExtendedLimitInformation,
	                            &limits, sizeof limits) == 0 ||
	    AssignProcessToJobObject(job, GetCurrentProcess()) == 0) {
		CloseHandle(job);
		return nullptr;
	}
	return job;
}

} // namespace

void hold_console()
{
	if (!console_in_sight())
		return;

	// cmd.exe by its full path, never one found through COMSPEC or in the
	// current folder, which after a double-click is the downloads folder.
	wchar_t folder[MAX_PATH];
	UINT len = GetSystemDirectoryW(folder, MAX_PATH);
	wchar_t program[MAX_PATH + 16];
	wchar_t command[MAX_PATH + 32];
	if (len == 0 || len >= MAX_PATH ||
	    swprintf(program, sizeof program / sizeof *program, L"%ls\\cmd.exe",
	             folder) < 0 ||
	    // /d: no AutoRun commands from the registry.
	    swprintf(command, sizeof command / sizeof *command,
	             L"\"%ls\" /d /c pause", program) < 0)
		return;

	// The system folder as the current one: a UNC current folder would
	// draw a warning from cmd.
	STARTUPINFOW startup = {};
	startup.cb = sizeof startup;
	startup.dwFlags = STARTF_USESTDHANDLES;
	startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
	startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
	startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
	PROCESS_INFORMATION interpreter = {};
	HANDLE job = joined_job();
	if (CreateProcessW(program, command, nullptr, nullptr, TRUE, 0, nullptr,
	                   folder, &startup, &interpreter) != 0) {
		WaitForSingleObject(interpreter.hProcess, INFINITE);
		CloseHandle(interpreter.hThread);
		CloseHandle(interpreter.hProcess);
	}
	// The pause is over, and the run itself is in the job: closing it
	// must not end the run while its status is on its way out.
	if (job != nullptr) {
		JOBOBJECT_EXTENDED_LIMIT_INFORMATION no_limits = {};
		(void)SetInformationJobObject(job,
		                              JobObjectExtendedLimitInformation,
		                              &no_limits, sizeof no_limits);
		CloseHandle(job);
	}
}
