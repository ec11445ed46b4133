// The page's files, built into the tool from tools/page: a fixed list, so that the server can
// only ever hand out these, whatever path a client asks for.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

namespace serve {

struct PageFile {
    std::string_view path; // on the server, from "/"
    std::string_view type; // the media type
    std::string_view body;
};

const std::vector<PageFile>& page_files();

// The file served at `path` ("/" is the page itself), if any.
std::optional<PageFile> page_file(std::string_view path);

} // namespace serve
