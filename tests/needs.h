#ifndef NEEDS_H
#define NEEDS_H

#include <cstdlib>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

// A test that needs a tool or a device the machine lacks skips, saying in
// one line which. Where SOLVER_TESTS_NEED_ALL is set (CI sets it, on a
// machine that has them all) it fails instead, so that a broken machine
// cannot pass by skipping.
inline bool all_needed()
{
	const char *set = std::getenv("SOLVER_TESTS_NEED_ALL");
	return set != nullptr && *set != '\0' && std::strcmp(set, "0") != 0;
}

// `missing` says what is missing, or is empty when nothing is; in a test
// body or in SetUp(), both of which it returns from.
#define SKIP_IF_MISSING(missing)                                               \
	do {                                                                   \
		std::string why_missing = (missing);                           \
		if (!why_missing.empty()) {                                    \
			if (all_needed())                                      \
				GTEST_FAIL()                                   \
				    << why_missing                             \
				    << " (SOLVER_TESTS_NEED_ALL is set)";      \
			GTEST_SKIP() << why_missing;                           \
		}                                                              \
	} while (false)

#endif
