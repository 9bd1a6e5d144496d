#ifndef SAME_SETTINGS_H
#define SAME_SETTINGS_H

#include <cstring>

#include <termios.h>

// Whether two of a terminal's settings are the same: every flag, every
// control character and both speeds, and nothing else a C library keeps
// in its struct termios.
inline bool same_settings(const struct termios &a, const struct termios &b)
{
	return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag &&
	       a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
	       std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 &&
	       cfgetispeed(&a) == cfgetispeed(&b) &&
	       cfgetospeed(&a) == cfgetospeed(&b);
}

#endif
