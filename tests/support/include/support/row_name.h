// Names the rows of a parameterised table after their `name` field, so that every ctest name
// reads as the case it checks and stays the same from one build to the next; a row of two
// tables combined is named after both, joined by '_'. A character gtest does not allow in a
// name becomes '_'.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <tuple>

namespace support {

struct RowName {
    template <typename Row> std::string operator()(const ::testing::TestParamInfo<Row>& row) const {
        return clean(name_of(row.param));
    }

  private:
    template <typename Row> static std::string name_of(const Row& row) {
        return std::string(row.name);
    }
    template <typename First, typename Second>
    static std::string name_of(const std::tuple<First, Second>& row) {
        return name_of(std::get<0>(row)) + "_" + name_of(std::get<1>(row));
    }
    static std::string clean(std::string name) {
        for (char& ch : name) {
            if (std::isalnum(static_cast<unsigned char>(ch)) == 0) {
                ch = '_';
            }
        }
        return name;
    }
};

} // namespace support
