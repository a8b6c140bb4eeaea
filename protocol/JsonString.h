#pragma once

#include <string>
#include <string_view>

namespace quillory {

// Appends the body of a JSON string (without its quotes) for UTF-8 text. The text is not
// validated; bytes of 0x80 and above pass through unchanged.
void AppendJsonString(std::string& out, std::string_view text);

}  // namespace quillory
