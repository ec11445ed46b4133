// Any bytes as what a debugger sends: the server's packet layer and session serve them against
// the emulated chip running the board image, for a run of a few emulated milliseconds. The
// stream arrives in receives of a size its first byte chooses; the debugger then goes. Whatever
// the bytes, the session must end without a fault or an escaped exception.
#include "fuzz_target.h"

#include "emu/chip.h"
#include "emu/gdb/channel.h"
#include "emu/gdb/chip_target.h"
#include "emu/gdb/session.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace {

constexpr trace::Nanoseconds RUN_LENGTH = 5'000'000;

class Stream final : public emu::gdb::Channel {
  public:
    Stream(std::string_view bytes, std::size_t chunk) : bytes_(bytes), chunk_(chunk) {}

    std::optional<std::string> receive(bool /*wait*/) override {
        if (bytes_.empty()) {
            return std::nullopt;
        }
        const std::size_t taken = std::min(chunk_, bytes_.size());
        std::string chunk(bytes_.substr(0, taken));
        bytes_.remove_prefix(taken);
        return chunk;
    }
    bool send(std::string_view /*bytes*/) override { return true; }

  private:
    std::string_view bytes_;
    std::size_t chunk_;
};

const elf::Image& image() {
    static const elf::Image loaded = emu::load_image(FIRMWARE_ELF);
    return loaded;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    Stream stream(bytes.substr(1), 1U + static_cast<uint8_t>(bytes.front()));
    auto chip = std::make_unique<emu::Chip>(image());
    emu::gdb::ChipTarget target(*chip, RUN_LENGTH, [&chip]() -> emu::Chip& {
        chip = std::make_unique<emu::Chip>(image());
        return *chip;
    });
    emu::gdb::Session session(stream, target);
    (void)session.serve();
    return 0;
}
