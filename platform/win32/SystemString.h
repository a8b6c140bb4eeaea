#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quillory::win32 {

// A text made ready to be passed to a system call, which reads up to the first NUL: a text that
// holds one would be read as another text (a path naming another file), so it gives none.
inline std::optional<std::u16string> SystemString(std::u16string_view text)
{
    if (text.find(u'\0') != std::u16string_view::npos) return std::nullopt;
    return std::u16string(text);
}

}  // namespace quillory::win32
