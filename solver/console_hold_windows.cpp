// The command interpreter's own pause, waited for, and only for a person at
// a console someone can see. What it returns does not matter: the hold is a
// courtesy.

#include <string>

#include <windows.h>

#include "console_hold.h"

namespace {

// Standard input must be console input (only a console has a mode: _isatty
// is true for NUL as well), standard output console output (only an output
// handle has a screen buffer), and the console must have a window: a
// hidden one, as CREATE_NO_WINDOW makes, has none, and nobody could press a
// key there.
bool console_in_sight()
{
	DWORD mode = 0;
	CONSOLE_SCREEN_BUFFER_INFO screen = {};
	return GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != 0 &&
	       GetConsoleScreenBufferInfo(GetStdHandle(STD_OUTPUT_HANDLE),
	                                  &screen) != 0 &&
	       GetConsoleWindow() != nullptr;
}

} // namespace

void hold_console()
{
	if (!console_in_sight())
		return;

	// cmd.exe by its full path, never one found through COMSPEC or in the
	// current folder, which after a double-click is the downloads folder.
	std::wstring folder(MAX_PATH, L'\0');
	UINT len = GetSystemDirectoryW(folder.data(), MAX_PATH);
	if (len == 0 || len >= MAX_PATH)
		return;
	folder.resize(len);
	std::wstring program = folder + L"\\cmd.exe";
	// /d: no AutoRun commands from the registry. The system folder as the
	// current one: a UNC current folder would draw a warning from cmd.
	std::wstring command = L"\"" + program + L"\" /d /c pause";

	STARTUPINFOW startup = {};
	startup.cb = sizeof startup;
	startup.dwFlags = STARTF_USESTDHANDLES;
	startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
	startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
	startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
	PROCESS_INFORMATION interpreter = {};
	if (CreateProcessW(program.c_str(), command.data(), nullptr, nullptr,
	                   TRUE, 0, nullptr, folder.c_str(), &startup,
	                   &interpreter) == 0)
		return;
	WaitForSingleObject(interpreter.hProcess, INFINITE);
	CloseHandle(interpreter.hThread);
	CloseHandle(interpreter.hProcess);
}
