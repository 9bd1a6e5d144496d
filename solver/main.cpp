// solver: finds the whole total that splits into 2/10 of itself, n/7 of
// itself and a fixed 303, trying the numerators n = 1 to 5, and prints it.

// The C library's own headers: with mingw-w64, any of libstdc++'s would
// swap the C runtime's printf for mingw-w64's, which trebles the .exe.
#include <errno.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "console_hold.h"

int main()
{
	errno = 0;
	// T = 2T/10 + nT/7 + 303, times 35, is T(28 - 5n) = 10605.
	for (int32_t n = 1; n < 6; n++) {
		int32_t d = 28 - 5 * n;
		if (10605 % d != 0)
			continue;
		printf("%d\n", n);
		int32_t total = 10605 / d;
		printf("%d,%d,%d,%d\n", (total * 2) / 10, (n * total) / 7, 303,
		       total);
	}

	// Flush before the hold, so that the whole answer is out before the
	// prompt, and so that a lost answer is not passed off as success. A
	// write that failed set errno, cleared before the first; where none
	// did, there is no reason to give. One fprintf for both: a constant
	// text alone would be an fwrite, one import more at every start.
	int status = EXIT_SUCCESS;
	if (fflush(stdout) == EOF || ferror(stdout) != 0) {
		bool reason = errno != 0;
		(void)fprintf(stderr, "solver: write error%s%s\n",
		              reason ? ": " : "",
		              reason ? strerror(errno) : "");
		status = EXIT_FAILURE;
	}

	hold_console();
	return status;
}
