#pragma once

#include <string>
#include <string_view>

namespace quillory {

// The Unicode simple case mappings, one UTF-16 unit at a time, independent of the user's locale.
// Every case-insensitive rule of the program (path comparison on Windows, page commands, the
// navigation prefix, the single-instance name) goes through these.
char16_t UpperCaseUnit(char16_t unit);
char16_t LowerCaseUnit(char16_t unit);

std::u16string UpperCase(std::u16string_view text);
std::u16string LowerCase(std::u16string_view text);

// Ordinal comparison after upper-casing each unit, like CompareStringOrdinal with ignore-case.
bool EqualIgnoringCase(std::u16string_view a, std::u16string_view b);

}  // namespace quillory
