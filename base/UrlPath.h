#pragma once

#include <string>
#include <string_view>

#include "base/PathSyntax.h"

namespace quillory {

// A URL path percent-decoded (as UTF-8, strictly) and written with the syntax's separator. An empty
// path decodes to an empty one; a bad escape or bytes that are not UTF-8 fail.
[[nodiscard]] bool DecodeUrlPath(std::u16string_view path, PathSyntax syntax, std::u16string& decoded);

}  // namespace quillory
