# Writes OUTPUT, a C++ source that holds each file of FILES (relative to DIR, separated by ',')
# and of GENERATED (relative to GENERATED_DIR) as a string, with its path on the server and its
# media type: the page's files go into the tool itself, so that it serves them wherever it runs
# and never reads a file a client names.
# Run at build time: cmake -DDIR=... -DFILES=... -DGENERATED_DIR=... -DGENERATED=...
#                          -DOUTPUT=... -P embed_page.cmake
string(REPLACE "," ";" files "${FILES}")
string(REPLACE "," ";" generated "${GENERATED}")
list(TRANSFORM files PREPEND "${DIR}|")
list(TRANSFORM generated PREPEND "${GENERATED_DIR}|")
set(entries "")
set(bodies "")
set(n 0)
foreach(entry ${files} ${generated})
  string(REPLACE "|" ";" parts "${entry}")
  list(GET parts 0 dir)
  list(GET parts 1 file)
  file(READ ${dir}/${file} hex HEX)
  file(SIZE ${dir}/${file} size)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\\\x\\1" escaped "${hex}")
  # One literal per 64 bytes, so that the lines stay short.
  string(REGEX REPLACE "((\\\\x[0-9a-f][0-9a-f]){64})" "\\1\"\n    \"" escaped "${escaped}")
  if(file MATCHES "\\.html$")
    set(type "text/html; charset=utf-8")
  elseif(file MATCHES "\\.css$")
    set(type "text/css; charset=utf-8")
  elseif(file MATCHES "\\.js$")
    set(type "text/javascript; charset=utf-8")
  elseif(file MATCHES "\\.png$")
    set(type "image/png")
  else()
    set(type "text/plain; charset=utf-8")
  endif()
  string(APPEND bodies "constexpr std::string_view BODY_${n}{\n    \"${escaped}\",\n    ${size}};\n")
  string(APPEND entries "        {\"/${file}\", \"${type}\", BODY_${n}},\n")
  math(EXPR n "${n} + 1")
endforeach()
file(WRITE ${OUTPUT}.new "// Generated from the page's files at build time by tools/serve/embed_page.cmake.
#include \"serve/page_files.h\"

#include <string_view>

namespace serve {
namespace {

${bodies}
} // namespace

const std::vector<PageFile>& page_files() {
    static const std::vector<PageFile> files{
${entries}    };
    return files;
}

} // namespace serve
")
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.new)
