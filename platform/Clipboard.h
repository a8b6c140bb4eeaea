#pragma once

#include <string_view>

namespace quillory {

class Window;

// The system clipboard, taken for one short session: open, put, close. Another program may hold
// it for a moment, so opening is a single attempt and the caller decides how often to try.
class Clipboard {
public:
    virtual ~Clipboard() = default;
    // One attempt to take the clipboard for the window; false while someone else holds it.
    [[nodiscard]] virtual bool Open(Window* owner) = 0;
    // Replaces the clipboard's contents with the text; false when the data was refused.
    virtual bool PutUnicodeText(std::u16string_view text) = 0;
    virtual void Close() = 0;
};

}  // namespace quillory
