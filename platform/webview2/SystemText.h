#pragma once

#include <string>
#include <string_view>

namespace quillory::webview2 {

// The core's UTF-16 text as the NUL-terminated wide string an SDK call takes; the units pass
// through unchanged.
static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows wide text is UTF-16");

inline std::wstring ToSystemText(std::u16string_view text) { return std::wstring(text.begin(), text.end()); }

// The SDK reads its strings up to the first NUL, so a text holding one would name something else
// than what the core asked for.
inline bool HoldsNul(std::u16string_view text) { return text.find(u'\0') != std::u16string_view::npos; }

}  // namespace quillory::webview2
