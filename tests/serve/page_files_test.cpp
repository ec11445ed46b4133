// The files built into the tools are the page's files in the repository, byte for byte, each
// with its media type; the page itself is served at "/", and no other path finds a file.
#include "serve/page_files.h"
#include "support/row_name.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace {

// A page file as the repository holds it, or as the build generated it.
std::string source_of(std::string_view path) {
    std::ifstream in(std::string(PAGE_DIR) + std::string(path), std::ios::binary);
    if (!in) {
        in.open(std::string(GENERATED_PAGE_DIR) + std::string(path), std::ios::binary);
    }
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(PageFiles, AreTheRepositorysFiles) {
    ASSERT_FALSE(serve::page_files().empty());
    for (const serve::PageFile& file : serve::page_files()) {
        EXPECT_EQ(file.body, source_of(file.path)) << file.path;
    }
}

TEST(PageFiles, ThePageIsAtTheRoot) {
    const auto page = serve::page_file("/");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->path, "/index.html");
    EXPECT_EQ(page->type, "text/html; charset=utf-8");
    EXPECT_NE(page->body.find(R"(<script type="module" src="page.js">)"), std::string::npos);
}

struct TypeRow {
    const char* name;
    const char* path;
    const char* type;
};

class MediaType : public testing::TestWithParam<TypeRow> {};

TEST_P(MediaType, FollowsTheFileKind) {
    const auto file = serve::page_file(GetParam().path);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->type, GetParam().type);
}

INSTANTIATE_TEST_SUITE_P(Table, MediaType,
                         testing::Values(TypeRow{"Style", "/page.css", "text/css; charset=utf-8"},
                                         TypeRow{"Script", "/page.js",
                                                 "text/javascript; charset=utf-8"}),
                         support::RowName());

struct PathRow {
    const char* name;
    const char* path;
};

class NoFile : public testing::TestWithParam<PathRow> {};

TEST_P(NoFile, AtAnyOtherPath) {
    EXPECT_FALSE(serve::page_file(GetParam().path));
}

INSTANTIATE_TEST_SUITE_P(
    Table, NoFile,
    testing::Values(PathRow{"Parent", "/../page.js"},
                    PathRow{"ParentOfTheFolder", "/../../etc/passwd"}, PathRow{"Dot", "/./page.js"},
                    PathRow{"DoubleSlash", "//page.js"}, PathRow{"NoLeadingSlash", "page.js"},
                    PathRow{"OtherCase", "/PAGE.JS"}, PathRow{"TrailingSlash", "/page.js/"},
                    PathRow{"TheBuildScript", "/embed_page.cmake"}, PathRow{"Empty", ""}),
    support::RowName());

} // namespace
