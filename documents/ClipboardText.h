#pragma once

#include <string>
#include <string_view>

namespace quillory {

// UTF-8 text as the clipboard's wide text, with every line ending in CR LF.
std::u16string ToClipboardText(std::string_view utf8);

}  // namespace quillory
