// The summary says which of the firmware's globals the run could not show, after its end, and
// says nothing more when it could show them all.
#include "tools/summary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace {

TEST(Summary, NamesTheGlobalsItCouldNotShowOnOneLine) {
    std::ostringstream out;
    tools::Summary summary(out);
    summary.end(1'000'000'000);
    const std::string before = out.str();
    summary.not_shown({"Gx", "newzval"});
    const std::string note = out.str().substr(before.size());
    EXPECT_EQ(std::count(note.begin(), note.end(), '\n'), 1) << note;
    EXPECT_NE(note.find("Gx"), std::string::npos) << note;
    EXPECT_NE(note.find("newzval"), std::string::npos) << note;
}

TEST(Summary, SaysNothingMoreWhenEverythingWasShown) {
    std::ostringstream out;
    tools::Summary summary(out);
    summary.end(1'000'000'000);
    const std::string before = out.str();
    summary.not_shown({});
    EXPECT_EQ(out.str(), before);
}

} // namespace
