// The command interpreter's own pause, waited for, and only for a person at
// the console. What it returns does not matter: the hold is a courtesy.

#include <cstdlib>

#include <windows.h>

#include "console_hold.h"

namespace {

// _isatty is true for NUL as well; only a console has a console mode.
bool is_console(DWORD which)
{
	DWORD mode = 0;
	return GetConsoleMode(GetStdHandle(which), &mode) != 0;
}

} // namespace

void hold_console()
{
	if (!is_console(STD_INPUT_HANDLE) || !is_console(STD_OUTPUT_HANDLE))
		return;
	// The command is a constant: no outside input reaches the interpreter.
	(void)std::system("pause"); // NOLINT(cert-env33-c)
}
