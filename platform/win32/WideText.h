#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quillory::win32 {

// The core's wide text is UTF-16 in char16_t; the system's is UTF-16 in wchar_t, which is 16 bits
// on Windows. The units pass through unchanged.
static_assert(sizeof(wchar_t) == sizeof(char16_t));

// For a system call that wants a NUL-terminated string.
inline const wchar_t* WideChars(const std::u16string& text) { return reinterpret_cast<const wchar_t*>(text.c_str()); }

inline wchar_t* WideChars(std::u16string& text) { return reinterpret_cast<wchar_t*>(text.data()); }

inline std::u16string FromWide(const wchar_t* text, std::size_t length)
{
    return std::u16string(reinterpret_cast<const char16_t*>(text), length);
}

// A NUL-terminated system string; empty for null.
inline std::u16string FromWide(const wchar_t* text)
{
    if (text == nullptr) return {};
    return FromWide(text, std::char_traits<wchar_t>::length(text));
}

}  // namespace quillory::win32
