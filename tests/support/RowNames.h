// The one naming of the rows of parameterised tests: each row has a `name` member, an identifier
// in CamelCase ("DiskFullAtTheHeader"). RowName() gives INSTANTIATE_TEST_SUITE_P the rows' test
// names, and JOV_PRINT_ROW_NAME(Row), written beside the row type (in its namespace, where gtest
// looks), makes gtest print a row as its name. For test files only: it needs GoogleTest.
#pragma once

#include <ostream>
#include <string>

#include <gtest/gtest.h>

struct RowName
{
    template <class Row> std::string operator()(const ::testing::TestParamInfo<Row>& info) const
    {
        return std::string(info.param.name);
    }
};

#define JOV_PRINT_ROW_NAME(Row)                                                                    \
    [[maybe_unused]] inline void PrintTo(const Row& row, std::ostream* os)                         \
    {                                                                                              \
        *os << row.name;                                                                           \
    }
