// Writes the hold's prompt and exits: the prompt's own code, for the tests
// of where it finds its catalogues, in a program built as if it had been
// installed into the build tree.

#include <cstdio>

#include "prompt.h"

int main()
{
	return std::fputs(prompt_text(), stdout) == EOF ? 1 : 0;
}
