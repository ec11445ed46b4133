// A POSTed form's body taken apart into its fields as a browser encodes them: each pair kept
// (a name twice as two fields, for the message's check to refuse), '+' and %XX decoded in names
// and values, and a stray '%' left as it is.
#include "serve/form_fields.h"
#include "support/row_name.h"

#include <gtest/gtest.h>

namespace {

using serve::Fields;

struct FormRow {
    const char* name;
    const char* body;
    Fields fields;
};

class FormFields : public testing::TestWithParam<FormRow> {};

TEST_P(FormFields, AreTheBodysPairsDecoded) {
    EXPECT_EQ(serve::form_fields(GetParam().body), GetParam().fields);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FormFields,
    testing::Values(
        FormRow{"Empty", "", {}}, FormRow{"OnePair", "action=pause", {{"action", "pause"}}},
        FormRow{"Pairs", "x=1&y=-2.5&z=0", {{"x", "1"}, {"y", "-2.5"}, {"z", "0"}}},
        FormRow{
            "ANameTwice", "action=pause&action=pause", {{"action", "pause"}, {"action", "pause"}}},
        FormRow{"EmptyPiecesSkipped", "&x=1&&y=2&", {{"x", "1"}, {"y", "2"}}},
        FormRow{"NoEqualsIsAnEmptyValue", "action", {{"action", ""}}},
        FormRow{"EmptyValue", "x=", {{"x", ""}}}, FormRow{"EmptyName", "=5", {{"", "5"}}},
        FormRow{"OnlyTheFirstEqualsSplits", "x=1=2", {{"x", "1=2"}}},
        FormRow{"PlusIsASpace", "x=1+2", {{"x", "1 2"}}},
        FormRow{"EscapedBytes", "z=%1b%5B2J", {{"z", "\x1b[2J"}}},
        FormRow{"EscapedNameAndSeparators", "%78=%26%3D%2B", {{"x", "&=+"}}},
        FormRow{"EscapedNul", "x=a%00b", {{"x", std::string("a\0b", 3)}}},
        FormRow{"StrayPercent", "x=50%", {{"x", "50%"}}},
        FormRow{"PercentBeforeOneDigit", "x=%4", {{"x", "%4"}}},
        FormRow{"PercentBeforeNonHex", "x=%zz1", {{"x", "%zz1"}}},
        FormRow{"PercentNotDecodedTwice", "x=%252e", {{"x", "%2e"}}}),
    support::RowName());

} // namespace
