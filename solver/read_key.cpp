// One key is what arrives in one burst: every byte of a key whose bytes
// can come apart on a slow line, such as an arrow's escape sequence, and
// every byte of a paste, however long.

#include "read_key.h"

#include <cerrno>
#include <ctime>

#include <sys/select.h>
#include <unistd.h>

namespace {

constexpr long long ns_per_s = 1'000'000'000;
// After a key cut short, its rest is awaited this long.
constexpr long long rest_of_key_ns = 150'000'000;
// After a whole key, this much quiet ends the burst.
constexpr long long burst_gap_ns = 50'000'000;
// No burst holds the run longer than this: a stream never ends on its own.
constexpr long long burst_cap_ns = 3 * ns_per_s;

// Where the bytes read so far have got to within a key.
enum class Part {
	whole,
	escape,    // ESC: alone, it is the Escape key; or Alt and a key
	csi_first, // ESC [
	csi,       // ESC [ and parameters, up to a byte from @ to ~
	ss3,       // ESC O and one byte
	string,    // ESC P, ], X, ^ or _, up to BEL or ESC backslash
	string_escape,
	trailing, // a known number of bytes still to come
};

// The part after byte `c`, the first of a key.
Part start(unsigned char c, int &trailing)
{
	if (c == 0x1b)
		return Part::escape;
	if (c >= 0xc0) { // the lead byte of a UTF-8 character
		trailing = c >= 0xf0 ? 3 : c >= 0xe0 ? 2 : 1;
		return Part::trailing;
	}
	return Part::whole;
}

// The part after byte `c`, following ESC.
Part escaped(unsigned char c, int &trailing)
{
	if (c == '[')
		return Part::csi_first;
	if (c == 'O')
		return Part::ss3;
	if (c == 'P' || c == ']' || c == 'X' || c == '^' || c == '_')
		return Part::string;
	return start(c, trailing); // Alt and a key
}

// The part after byte `c`. Malformed input is not worth checking here: all
// of it is read and dropped, and the part decides only how long to wait.
Part after(Part part, unsigned char c, int &trailing)
{
	switch (part) {
	case Part::whole:
		return start(c, trailing);
	case Part::escape:
		return escaped(c, trailing);
	case Part::csi_first:
		if (c == 'M') { // an X10 mouse report: three bytes follow
			trailing = 3;
			return Part::trailing;
		}
		return after(Part::csi, c, trailing);
	case Part::csi:
		return c >= 0x40 && c <= 0x7e ? Part::whole : Part::csi;
	case Part::ss3:
		return Part::whole;
	case Part::string:
		if (c == '\a')
			return Part::whole;
		return c == 0x1b ? Part::string_escape : Part::string;
	case Part::string_escape:
		return c == '\\' ? Part::whole : Part::string;
	case Part::trailing:
		break;
	}
	return --trailing > 0 ? Part::trailing : Part::whole;
}

// Waits up to `limit` (null: for ever) for input, letting the caught
// signals through only meanwhile, so that one arriving just before the
// wait still cuts it short.
bool input_ready(const struct timespec *limit, const sigset_t &caught,
                 const volatile std::sig_atomic_t &interrupted)
{
	sigset_t caller_mask;
	sigprocmask(SIG_BLOCK, &caught, &caller_mask);
	int ready = 0;
	while (interrupted == 0) {
		// STDIN_FILENO is below FD_SETSIZE, and as a constant it keeps
		// FD_SET free of sign conversions on every C library.
		fd_set readable;
		FD_ZERO(&readable);
		FD_SET(STDIN_FILENO, &readable);
		ready = pselect(STDIN_FILENO + 1, &readable, nullptr, nullptr,
		                limit, &caller_mask);
		if (ready != -1 || errno != EINTR)
			break;
	}
	sigprocmask(SIG_SETMASK, &caller_mask, nullptr);
	return ready == 1;
}

long long now_ns()
{
	struct timespec t = {};
	(void)clock_gettime(CLOCK_MONOTONIC, &t);
	return static_cast<long long>(t.tv_sec) * ns_per_s + t.tv_nsec;
}

// How long to wait for more after `part`: the rest of a key cut short, or
// else the gap that ends a burst, but never past `end_ns`; false when no
// time is left.
bool next_wait(Part part, long long end_ns, struct timespec &wait)
{
	long long gap_ns = part == Part::whole ? burst_gap_ns : rest_of_key_ns;
	long long left = end_ns - now_ns();
	if (left <= 0)
		return false;
	if (left > gap_ns)
		left = gap_ns;
	wait.tv_sec = static_cast<time_t>(left / ns_per_s);
	wait.tv_nsec = static_cast<long>(left % ns_per_s);
	return true;
}

} // namespace

void read_key(const sigset_t &caught,
              const volatile std::sig_atomic_t &interrupted)
{
	if (!input_ready(nullptr, caught, interrupted))
		return;
	const long long end_ns = now_ns() + burst_cap_ns;
	Part part = Part::whole;
	int trailing = 0;
	struct timespec wait = {};
	do {
		unsigned char bytes[4096];
		ssize_t got = read(STDIN_FILENO, bytes, sizeof bytes);
		bool hung_up = got == 0 ||
		               (got == -1 && errno != EINTR && errno != EAGAIN);
		if (hung_up)
			return;
		for (ssize_t i = 0; i < got; i++)
			part = after(part, bytes[i], trailing);
	} while (next_wait(part, end_ns, wait) &&
	         input_ready(&wait, caught, interrupted));
}
