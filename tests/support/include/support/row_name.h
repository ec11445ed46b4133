// Names the rows of a parameterised table after their `name` field, so that every ctest name
// reads as the case it checks and stays the same from one build to the next. A character gtest
// does not allow in a name becomes '_'.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace support {

struct RowName {
    template <typename Row> std::string operator()(const ::testing::TestParamInfo<Row>& row) const {
        std::string name(row.param.name);
        for (char& ch : name) {
            if (std::isalnum(static_cast<unsigned char>(ch)) == 0) {
                ch = '_';
            }
        }
        return name;
    }
};

} // namespace support
