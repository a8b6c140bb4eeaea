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

// Folds only the letters A to Z: for names that are ASCII by definition (setting names, URL
// schemes, locale tags), where a look-alike letter from elsewhere must not match.
template <typename Char>
constexpr Char LowerAscii(Char c)
{
    return c >= Char('A') && c <= Char('Z') ? static_cast<Char>(c + (Char('a') - Char('A'))) : c;
}

inline bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    }
    return true;
}

}  // namespace quillory
