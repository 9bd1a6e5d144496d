#ifndef ROW_NAME_H
#define ROW_NAME_H

#include <string>

#include <gtest/gtest.h>

// Names each row of a table of cases by its `name`, for
// INSTANTIATE_TEST_SUITE_P.
struct RowName {
	template <class Row>
	std::string operator()(const testing::TestParamInfo<Row> &info) const
	{
		return info.param.name;
	}
};

#endif
