#include "platform/win32/Win32Timers.h"

#include <algorithm>
#include <utility>

#include "platform/win32/MessageWindow.h"

namespace quillory::win32 {

namespace {

constexpr wchar_t kClassName[] = L"QuilloryTimers";

UINT SystemDelay(std::chrono::milliseconds delay)
{
    return static_cast<UINT>(
        std::clamp<std::chrono::milliseconds::rep>(delay.count(), USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM));
}

}  // namespace

Win32Timers::Win32Timers(HINSTANCE instance) { window_ = CreateMessageWindow(instance, kClassName, &Procedure, this); }

// Destroying the window ends its timers with it.
Win32Timers::~Win32Timers()
{
    if (window_ != nullptr) DestroyWindow(window_);
}

// A timer's id is the system's timer id on the window, so that its message names it.
Timers::Id Win32Timers::After(std::chrono::milliseconds delay, std::function<void()> task)
{
    if (window_ == nullptr) return 0;
    const Id id = nextId_++;
    if (SetTimer(window_, static_cast<UINT_PTR>(id), SystemDelay(delay), nullptr) == 0) return 0;
    tasks_.emplace(id, std::move(task));
    return id;
}

void Win32Timers::Cancel(Id id)
{
    if (tasks_.erase(id) == 0) return;
    KillTimer(window_, static_cast<UINT_PTR>(id));
}

// The task is taken out before it runs, since it may make or cancel timers itself.
void Win32Timers::Fire(Id id)
{
    KillTimer(window_, static_cast<UINT_PTR>(id));
    const auto found = tasks_.find(id);
    if (found == tasks_.end()) return;
    const std::function<void()> task = std::move(found->second);
    tasks_.erase(found);
    task();
}

LRESULT CALLBACK Win32Timers::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* timers = reinterpret_cast<Win32Timers*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (timers != nullptr && message == WM_TIMER) {
        timers->Fire(static_cast<Id>(wParam));
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace quillory::win32
