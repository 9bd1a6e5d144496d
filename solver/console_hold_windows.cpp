// The command interpreter's own pause, waited for; what it returns does not
// matter, since the hold is only a courtesy to the person at the console.

#include <cstdlib>

#include "console_hold.h"

void hold_console()
{
	// The command is a constant: no outside input reaches the interpreter.
	(void)std::system("pause"); // NOLINT(cert-env33-c)
}
