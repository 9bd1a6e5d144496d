#ifndef CASE_NAME_H
#define CASE_NAME_H

#include <string>

#include <gtest/gtest.h>

// Names each case of a table-driven test by the case's own `name` field.
struct CaseName {
	template <class Case>
	std::string operator()(const testing::TestParamInfo<Case> &info) const
	{
		return info.param.name;
	}
};

#endif
