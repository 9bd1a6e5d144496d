#ifndef HARNESS_H
#define HARNESS_H

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <string>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <poll.h>

// What the two halves of the test harness share: a failed system call
// becomes an exception, every wait is measured against a deadline, and
// programs are started with argument and environment arrays.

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

// The harness's descriptors are its own: none is left open in a program it
// starts.
inline void close_on_exec(int fd)
{
	if (fcntl(fd, F_SETFD, FD_CLOEXEC) == -1)
		fail("fcntl");
}

// Waits up to `limit` for `fd` to be readable; false when it is not.
inline bool readable(int fd, std::chrono::milliseconds limit)
{
	pollfd p = {fd, POLLIN, 0};
	for (;;) {
		int ready = poll(&p, 1, static_cast<int>(limit.count()));
		if (ready != -1)
			return ready == 1;
		if (errno != EINTR)
			fail("poll");
	}
}

// A string vector as the null-terminated array that exec and spawn take.
inline std::vector<char *> c_strings(const std::vector<std::string> &strings)
{
	std::vector<char *> array;
	for (const std::string &s : strings)
		array.push_back(const_cast<char *>(s.c_str()));
	array.push_back(nullptr);
	return array;
}

// The environment of every program the tests start, whatever the
// environment of whoever runs the suite (a build root's empty one, Emacs'
// TERM=dumb): the system's tools on PATH, the C locale, and a terminal that
// TERM names, so that the hold asks it to bracket pastes.
using Environment = std::vector<std::string>;
inline const Environment test_environment = {"PATH=/usr/bin:/bin", "LC_ALL=C",
                                             "TERM=xterm"};

// The tests' environment with each NAME=VALUE of `settings` in place of
// what it had for NAME.
inline Environment environment_with(const std::vector<std::string> &settings)
{
	Environment env;
	for (const std::string &entry : test_environment) {
		auto same_name = [&entry](const std::string &setting) {
			std::size_t name_end = setting.find('=') + 1;
			return entry.compare(0, name_end, setting, 0,
			                     name_end) == 0;
		};
		if (std::none_of(settings.begin(), settings.end(), same_name))
			env.push_back(entry);
	}
	env.insert(env.end(), settings.begin(), settings.end());
	return env;
}

#endif
