#ifndef EXIT_STATUS_H
#define EXIT_STATUS_H

#include <optional>

#include <gtest/gtest.h>
#include <sys/wait.h>

// How a run ended, from its waitpid(2) status; none means it was still
// running when the test stopped waiting.

inline testing::AssertionResult exited_with(std::optional<int> status, int code)
{
	if (!status)
		return testing::AssertionFailure() << "still running";
	if (!WIFEXITED(*status))
		return testing::AssertionFailure() << "wait status " << *status;
	if (WEXITSTATUS(*status) != code)
		return testing::AssertionFailure()
		       << "exit status " << WEXITSTATUS(*status);
	return testing::AssertionSuccess();
}

inline testing::AssertionResult killed_by(std::optional<int> status, int sig)
{
	if (!status)
		return testing::AssertionFailure() << "still running";
	if (!WIFSIGNALED(*status) || WTERMSIG(*status) != sig)
		return testing::AssertionFailure() << "wait status " << *status;
	return testing::AssertionSuccess();
}

#endif
