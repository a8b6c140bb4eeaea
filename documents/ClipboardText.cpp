#include "documents/ClipboardText.h"

#include "base/TextConversion.h"

namespace quillory {

// For CR LF, line feeds gain a carriage return in front; for LF, the carriage return of a CR LF
// pair goes. Either way a lone carriage return is not a line end here and stays as it is.
std::u16string ToClipboardText(std::string_view utf8, LineEnds ends)
{
    const std::u16string wide = Utf8ToWide(utf8);
    std::u16string text;
    text.reserve(wide.size() + wide.size() / 32 + 1);
    for (std::size_t i = 0; i < wide.size(); ++i) {
        const bool crBefore = i > 0 && wide[i - 1] == u'\r';
        if (ends == LineEnds::Lf && wide[i] == u'\r' && i + 1 < wide.size() && wide[i + 1] == u'\n') continue;
        if (ends == LineEnds::CrLf && wide[i] == u'\n' && !crBefore) text += u'\r';
        text += wide[i];
    }
    return text;
}

}  // namespace quillory
