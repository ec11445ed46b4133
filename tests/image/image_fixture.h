// The board image, read once for all the image checks; a missing image fails every check.
#pragma once

#include "elf/image.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>

// The board's memory: 256 KiB of flash, 160 KiB of RAM.
inline constexpr uint32_t FLASH_ORIGIN = 0x08000000U;
inline constexpr uint32_t FLASH_END = FLASH_ORIGIN + 256U * 1024U;
inline constexpr uint32_t RAM_ORIGIN = 0x20000000U;
inline constexpr uint32_t RAM_END = 0x20028000U;
inline constexpr std::array<elf::Region, 2> BOARD_MEMORY{
    {{FLASH_ORIGIN, FLASH_END - FLASH_ORIGIN}, {RAM_ORIGIN, RAM_END - RAM_ORIGIN}}};

class ImageTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        try {
            image_ = std::make_unique<elf::Image>(elf::Image::load(FIRMWARE_ELF, BOARD_MEMORY));
        } catch (const std::exception& e) {
            error_ = e.what();
        }
    }

    void SetUp() override { ASSERT_TRUE(image_) << error_; }

    static const elf::Image& image() { return *image_; }

  private:
    static inline std::unique_ptr<elf::Image> image_;
    static inline std::string error_;
};
