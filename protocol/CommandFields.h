#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace quillory {

// Splits at every '|': k separators give k + 1 fields, empty ones included. Views into the text.
std::vector<std::u16string_view> SplitCommandFields(std::u16string_view text);

// A number as the page writes it in a command: 1 to 12 units, an optional leading '-' and at
// least one ASCII digit, nothing else. Each command checks the range it accepts.
std::optional<std::int64_t> ParseCommandNumber(std::u16string_view text);

}  // namespace quillory
