# Warnings are errors on both targets; float results must match bit for bit between the host
# build and the image, so no contraction of a*b+c into a fused multiply-add anywhere.
add_compile_options(
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion -Wcast-align
  -Wdouble-promotion -Werror
  -ffp-contract=off)

# The asan preset: every host binary under AddressSanitizer and UndefinedBehaviorSanitizer, any
# finding fatal, so that the whole suite runs as a memory and undefined-behaviour check.
option(SANITIZE "Build the host side with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(SANITIZE AND NOT CMAKE_CROSSCOMPILING)
  # GCC's flow analysis sees through the sanitizers' instrumentation badly and reports
  # uninitialised reads inside the standard library (std::regex, std::function) that the normal
  # build, which keeps the warning, does not.
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all
                      -fno-omit-frame-pointer -Wno-maybe-uninitialized)
  add_link_options(-fsanitize=address,undefined)
endif()

# The tsan preset: the host side under ThreadSanitizer, any report fatal, for the tests whose
# tools run threads of their own (the live lines, the page's server, the debugger's server).
option(TSAN "Build the host side with ThreadSanitizer" OFF)
if(TSAN AND NOT CMAKE_CROSSCOMPILING)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer -Wno-maybe-uninitialized)
  add_link_options(-fsanitize=thread)
endif()

# The fuzz preset (clang): everything compiled with libFuzzer's coverage hooks and under
# AddressSanitizer and UndefinedBehaviorSanitizer; the fuzz targets link libFuzzer's own main.
option(FUZZ "Build the libFuzzer targets (clang only) in place of the replay tests" OFF)
if(FUZZ AND NOT CMAKE_CROSSCOMPILING)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
