#pragma once

#include <windows.h>

#include <functional>
#include <map>

#include "platform/Timers.h"

namespace quillory::win32 {

// One-shot timers of this thread's message loop, kept by a message-only window of their own so
// that they run whatever window the loop serves, and never after this object went.
class Win32Timers final : public Timers {
public:
    explicit Win32Timers(HINSTANCE instance);
    Win32Timers(const Win32Timers&) = delete;
    Win32Timers& operator=(const Win32Timers&) = delete;
    ~Win32Timers() override;

    Id After(std::chrono::milliseconds delay, std::function<void()> task) override;
    void Cancel(Id id) override;

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void Fire(Id id);

    HWND window_ = nullptr;
    Id nextId_ = 1;
    std::map<Id, std::function<void()>> tasks_;
};

}  // namespace quillory::win32
