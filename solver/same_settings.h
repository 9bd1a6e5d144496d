#ifndef SAME_SETTINGS_H
#define SAME_SETTINGS_H

#include <cstddef>

#include <termios.h>

// Whether two of a terminal's settings are the same: every flag, every
// control character and both speeds, and nothing else a C library keeps
// in its struct termios. The control characters one by one: memcmp would
// be a call, and an import to bind at every start, wherever the compiler
// optimizes the hold for size, as code that runs once.
inline bool same_settings(const struct termios &a, const struct termios &b)
{
	for (std::size_t i = 0; i < NCCS; i++)
		if (a.c_cc[i] != b.c_cc[i])
			return false;
	return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag &&
	       a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
	       cfgetispeed(&a) == cfgetispeed(&b) &&
	       cfgetospeed(&a) == cfgetospeed(&b);
}

#endif
