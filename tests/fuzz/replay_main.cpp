// Replays a fuzz target over every file in the folders given, so that the corpus and every
// input that once crashed run as an ordinary test: a fault shows as a crash or a sanitizer
// report, exactly as under the fuzzer. Fails when a folder is missing or holds no input at all.
#include "fuzz_target.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> read_all(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The inputs of a folder in name order, so that every run replays them alike; a README or a
// .gitkeep that marks an empty folder is not an input.
std::vector<std::filesystem::path> inputs_in(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> inputs;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_regular_file() && name != "README" && name != ".gitkeep") {
            inputs.push_back(entry.path());
        }
    }
    std::ranges::sort(inputs);
    return inputs;
}

} // namespace

int main(int argc, char** argv) {
    const std::span<char*> folders(argv + 1, static_cast<std::size_t>(std::max(argc - 1, 0)));
    std::size_t replayed = 0;
    for (const char* folder : folders) {
        if (!std::filesystem::is_directory(folder)) {
            (void)std::fprintf(stderr, "replay: not a folder: %s\n", folder);
            return 1;
        }
        for (const auto& input : inputs_in(folder)) {
            const std::vector<uint8_t> bytes = read_all(input);
            (void)LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
            ++replayed;
        }
    }
    (void)std::printf("replay: %zu inputs\n", replayed);
    return replayed == 0 ? 1 : 0;
}
