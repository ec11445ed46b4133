#include "serve/page_files.h"

#include <algorithm>

namespace serve {

std::optional<PageFile> page_file(std::string_view path) {
    const std::string_view wanted = path == "/" ? "/index.html" : path;
    const auto& files = page_files();
    const auto found = std::ranges::find(files, wanted, &PageFile::path);
    if (found == files.end()) {
        return std::nullopt;
    }
    return *found;
}

} // namespace serve
