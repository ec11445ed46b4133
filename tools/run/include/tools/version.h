// The tools' version, as --version shows it: git describe of the build's checkout, or the
// version a source archive carries.
#pragma once

#include <string_view>

namespace tools {

std::string_view version();

} // namespace tools
