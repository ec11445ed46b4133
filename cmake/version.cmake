# Writes OUTPUT, a C++ source that holds the project's version: `git describe --always --dirty`
# in a checkout, else the first line of VERSION that `git archive` filled in (see .gitattributes:
# the description, empty without a tag, then the commit), else "unknown". Run at every build, so that the version follows the commits;
# the file is only rewritten when the version changed.
#   cmake -DSOURCE_DIR=... -DOUTPUT=... -P version.cmake
set(version "")
find_package(Git QUIET)
if(GIT_FOUND AND EXISTS ${SOURCE_DIR}/.git)
  execute_process(COMMAND ${GIT_EXECUTABLE} describe --always --dirty
                  WORKING_DIRECTORY ${SOURCE_DIR}
                  OUTPUT_VARIABLE version OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
endif()
if(version STREQUAL "" AND EXISTS ${SOURCE_DIR}/VERSION)
  file(STRINGS ${SOURCE_DIR}/VERSION lines)
  foreach(line ${lines})
    if(version STREQUAL "" AND NOT line MATCHES "^\\$Format" AND NOT line STREQUAL "")
      set(version "${line}")
    endif()
  endforeach()
endif()
if(version STREQUAL "")
  set(version "unknown")
endif()
string(REGEX REPLACE "[^A-Za-z0-9._+-]" "_" version "${version}")
file(WRITE ${OUTPUT}.new "// Generated at build time by cmake/version.cmake.
#include \"tools/version.h\"

namespace tools {

std::string_view version() {
    return \"${version}\";
}

} // namespace tools
")
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.new)
