#ifndef HARNESS_H
#define HARNESS_H

#include <cerrno>
#include <chrono>
#include <system_error>

// What the two halves of the test harness share: a failed system call
// becomes an exception, and every wait is measured against a deadline.

[[noreturn]] inline void fail(const char *what)
{
	throw std::system_error(errno, std::generic_category(), what);
}

using Clock = std::chrono::steady_clock;

// Never negative, so it can be handed to poll(2) as it is.
inline std::chrono::milliseconds time_left(Clock::time_point deadline)
{
	auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
	    deadline - Clock::now());
	return left.count() > 0 ? left : std::chrono::milliseconds(0);
}

#endif
