/*
 * Remembers whether this object holds the clipboard open, so that its destruction closes it for
 * other programs.
 */
#pragma once

#include "platform/Clipboard.h"

namespace quillory::win32 {

// The system clipboard, holding the text as CF_UNICODETEXT.
class Win32Clipboard final : public Clipboard {
public:
    Win32Clipboard() = default;
    // A copy would carry open_ along and close the clipboard a second time.
    Win32Clipboard(const Win32Clipboard&) = delete;
    Win32Clipboard& operator=(const Win32Clipboard&) = delete;
    ~Win32Clipboard() override { Close(); }

    bool Open(Window* owner) override;
    bool PutUnicodeText(std::u16string_view text) override;
    void Close() override;

private:
    bool open_ = false;
};

}  // namespace quillory::win32
