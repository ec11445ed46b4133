# The command codes, read from the firmware's own list (the enum in Core/Inc/main.h), written for
# the tools (command_codes.h, its names by byte) and the page (command_codes.js), so that a code
# is named in one place. Read again whenever main.h changes.
function(write_command_codes cpp_dir js_dir)
  set(header ${PROJECT_SOURCE_DIR}/Core/Inc/main.h)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${header})
  file(STRINGS ${header} lines REGEX "^ +MOV_[A-Z_]+ = [0-9]+,$")
  set(names "")
  set(byte 0)
  foreach(line ${lines})
    string(REGEX MATCH "(MOV_[A-Z_]+) = ([0-9]+)" matched "${line}")
    if(NOT CMAKE_MATCH_2 EQUAL byte)
      message(FATAL_ERROR "${header}: the command codes must run 0, 1, 2, ...: ${line}")
    endif()
    list(APPEND names "\"${CMAKE_MATCH_1}\"")
    math(EXPR byte "${byte} + 1")
  endforeach()
  if(byte EQUAL 0)
    message(FATAL_ERROR "${header}: no command codes (MOV_... = N,) found")
  endif()
  list(JOIN names ", " cpp_list)
  list(JOIN names ", " js_list)
  string(REPLACE "\"" "'" js_list "${js_list}")
  file(CONFIGURE OUTPUT ${cpp_dir}/command_codes.h CONTENT
"// Generated from Core/Inc/main.h by cmake/command_codes.cmake: the command codes' names, by byte.
#pragma once

#include <array>
#include <string_view>

namespace tools {

inline constexpr std::array<std::string_view, ${byte}> COMMAND_NAMES{${cpp_list}};

} // namespace tools
")
  file(CONFIGURE OUTPUT ${js_dir}/command_codes.js CONTENT
"// Generated from Core/Inc/main.h by cmake/command_codes.cmake: the command codes' names, by byte.
export const COMMANDS = [${js_list}];
")
endfunction()
