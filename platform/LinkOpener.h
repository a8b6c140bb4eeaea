#pragma once

#include <string_view>

namespace quillory {

class Window;

// Hands a web or mail address to the desktop's default handler.
class LinkOpener {
public:
    virtual ~LinkOpener() = default;
    // True when the handler was started; whether it then manages to show the link is its own affair.
    virtual bool OpenWithSystem(Window* owner, std::u16string_view target) = 0;
};

}  // namespace quillory
