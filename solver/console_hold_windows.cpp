// The command interpreter's own pause, waited for; what it returns does not
// matter, since the hold is only a courtesy to the person at the console.

#include <cstdlib>

#include "console_hold.h"

void hold_console()
{
	(void)std::system("pause");
}
