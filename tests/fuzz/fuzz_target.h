// The entry point every fuzz target defines: libFuzzer calls it with each generated input, and
// the replay program with each file of the corpus and of the kept crashes.
#pragma once

#include <cstddef>
#include <cstdint>

// NOLINTNEXTLINE(readability-identifier-naming): the name libFuzzer looks for
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
