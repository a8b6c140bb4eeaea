#pragma once

#include <string>
#include <string_view>

#include "platform/Clipboard.h"

namespace quillory::testing {

// A clipboard that another program can hold for a number of attempts, or that refuses data.
class FakeClipboard final : public Clipboard {
public:
    int busyAttempts = 0;  // opening fails this many times before it succeeds
    bool refuseData = false;
    int openAttempts = 0;
    bool isOpen = false;
    Window* owner = nullptr;
    std::u16string text;

    bool Open(Window* window) override
    {
        ++openAttempts;
        if (isOpen || busyAttempts > 0) {
            --busyAttempts;
            return false;
        }
        isOpen = true;
        owner = window;
        return true;
    }
    bool PutUnicodeText(std::u16string_view value) override
    {
        if (!isOpen || refuseData) return false;
        text = value;
        return true;
    }
    void Close() override { isOpen = false; }
};

}  // namespace quillory::testing
