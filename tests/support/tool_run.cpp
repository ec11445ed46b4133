#include "support/tool_run.h"

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace support {

std::string read_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

ToolResult run_tool(const std::string& command, const std::filesystem::path& dir) {
    const auto out = dir / "stdout";
    const auto err = dir / "stderr";
    const std::string line = command + " >" + out.string() + " 2>" + err.string();
    const int raw = std::system(line.c_str()); // NOLINT(cert-env33-c)
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, read_text(out), read_text(err)};
}

} // namespace support
