#pragma once

#include <string>
#include <string_view>

#include "platform/SystemWording.h"

namespace quillory {

// UTF-8 text as the clipboard's wide text, with every line ending as the system's programs expect.
std::u16string ToClipboardText(std::string_view utf8, LineEnds ends);

}  // namespace quillory
