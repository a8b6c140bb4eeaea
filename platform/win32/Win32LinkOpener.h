#pragma once

#include "platform/LinkOpener.h"

namespace quillory::win32 {

// Hands links to the shell, which starts the user's browser or mail program.
class Win32LinkOpener final : public LinkOpener {
public:
    bool OpenWithSystem(Window* owner, std::u16string_view target) override;
};

}  // namespace quillory::win32
