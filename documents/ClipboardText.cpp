#include "documents/ClipboardText.h"

#include "base/TextConversion.h"

namespace quillory {

// Line feeds gain a carriage return in front; existing CR LF pairs and lone carriage returns
// stay as they are.
std::u16string ToClipboardText(std::string_view utf8)
{
    const std::u16string wide = Utf8ToWide(utf8);
    std::u16string text;
    text.reserve(wide.size() + wide.size() / 32 + 1);
    for (std::size_t i = 0; i < wide.size(); ++i) {
        if (wide[i] == u'\n' && (i == 0 || wide[i - 1] != u'\r')) text += u'\r';
        text += wide[i];
    }
    return text;
}

}  // namespace quillory
