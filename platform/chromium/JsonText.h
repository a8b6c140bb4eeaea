#pragma once

#include <string>
#include <string_view>

namespace quillory::chromium {

// Appends `text` (UTF-8) as a JSON string literal, quotes included.
void AppendQuotedJsonString(std::string& out, std::string_view text);
std::string JsonString(std::string_view text);

// Appends `json` with every character past ASCII written as a \u escape (a pair past U+FFFF). A
// parser reads the same JSON, since such characters can only stand inside strings, and a reader
// that decodes the bytes as text keeps them as one-byte text, which is several times faster for
// text with any CJK in it. A malformed byte becomes U+FFFD, as a decoder would read it.
void AppendAsciiJson(std::string& out, std::string_view json);

}  // namespace quillory::chromium
