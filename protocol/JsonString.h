#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quillory {

// Appends the body of a JSON string (without its quotes) for UTF-8 text. The text is not
// validated; bytes of 0x80 and above pass through unchanged.
void AppendJsonString(std::string& out, std::string_view text);

// The length of that body.
std::size_t JsonStringLength(std::string_view text);

// Writes the body at `out` and returns its end. The output may overlap the text when `out` lies
// at least JsonStringLength(text) - text.size() bytes before the text: output then never overtakes
// input that is still to be read.
char* WriteJsonString(std::string_view text, char* out);

}  // namespace quillory
