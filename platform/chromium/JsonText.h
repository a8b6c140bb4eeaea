#pragma once

#include <string>
#include <string_view>

namespace quillory::chromium {

// Appends `text` (UTF-8) as a JSON string literal, quotes included.
void AppendQuotedJsonString(std::string& out, std::string_view text);
std::string JsonString(std::string_view text);

}  // namespace quillory::chromium
