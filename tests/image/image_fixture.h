// The board image, read once for all the image checks; a missing image fails every check.
#pragma once

#include "elf_image.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

class ImageTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        try {
            image_ = std::make_unique<ElfImage>(FIRMWARE_ELF);
        } catch (const std::exception& e) {
            error_ = e.what();
        }
    }

    void SetUp() override { ASSERT_TRUE(image_) << error_; }

    static const ElfImage& image() { return *image_; }

  private:
    static inline std::unique_ptr<ElfImage> image_;
    static inline std::string error_;
};
