#pragma once

#include <string_view>

namespace quillory {

// Strict UTF-8: no overlong forms, no encoded surrogates, nothing above U+10FFFF, no truncated
// sequence. Empty input and NUL bytes are valid.
bool IsValidUtf8(std::string_view bytes);

}  // namespace quillory
