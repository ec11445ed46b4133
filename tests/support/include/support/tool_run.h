// Runs one of the project's command-line tools as a user would and keeps what it printed.
#pragma once

#include <filesystem>
#include <string>

namespace support {

struct ToolResult {
    int status; // the exit status, -1 when the tool did not exit normally
    std::string out;
    std::string err;
};

// Runs `command` (fixed test arguments, never user input) through the shell, with its output in
// files under `dir`.
ToolResult run_tool(const std::string& command, const std::filesystem::path& dir);

std::string read_text(const std::filesystem::path& path);

} // namespace support
