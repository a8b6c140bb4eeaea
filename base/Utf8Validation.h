#pragma once

#include <cstddef>
#include <string_view>

namespace quillory {

// Strict UTF-8: no overlong forms, no encoded surrogates, nothing above U+10FFFF, no truncated
// sequence. Empty input and NUL bytes are valid.
bool IsValidUtf8(std::string_view bytes);

// The length of the strict UTF-8 sequence that starts at bytes[at] (1 for ASCII), with its scalar
// value in `value`, or 0 when no such sequence starts there.
std::size_t DecodeUtf8Sequence(std::string_view bytes, std::size_t at, char32_t& value);

}  // namespace quillory
