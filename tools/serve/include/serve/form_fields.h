// The fields of a form as a page POSTs it (application/x-www-form-urlencoded): NAME=VALUE pairs
// joined by '&', '+' for a space and %XX for any byte. Every pair is kept, a name given twice
// twice, so that the message's check sees it; a '%' not followed by two hex digits stands for
// itself.
#pragma once

#include "serve/messages.h"

#include <string_view>

namespace serve {

Fields form_fields(std::string_view body);

} // namespace serve
