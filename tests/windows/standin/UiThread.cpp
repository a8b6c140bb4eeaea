/*
 * Runs work on the UI thread through a message-only window: callers post heap objects as LPARAMs,
 * and the window procedure takes them back when the loop dispatches. Two kinds of message share
 * it, tasks from PostToUi and lines from the test channel's reader thread. StartUiThread has to
 * come first, since posting needs its window.
 */
#include "tests/windows/standin/UiThread.h"

#include <memory>
#include <utility>

#include "tests/windows/standin/TestChannel.h"

namespace quillory::standin {

namespace {

constexpr UINT kRunTask = WM_APP + 1;
constexpr UINT kCommand = WM_APP + 2;
constexpr wchar_t kClassName[] = L"Quillory.StandIn.Runtime";

HWND window = nullptr;
std::function<void(const std::string&)> commandHandler;

LRESULT CALLBACK Procedure(HWND handle, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kRunTask) {
        // The queue carried the only pointer to the task; taking it here frees it after the run.
        const std::unique_ptr<std::function<void()>> task(reinterpret_cast<std::function<void()>*>(lParam));
        (*task)();
        return 0;
    }
    if (message == kCommand) {
        const std::unique_ptr<std::string> line(reinterpret_cast<std::string*>(lParam));
        if (commandHandler) commandHandler(*line);
        return 0;
    }
    return ::DefWindowProcW(handle, message, wParam, lParam);
}

}  // namespace

bool StartUiThread(std::function<void(const std::string&)> onCommand)
{
    if (window != nullptr) return true;
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &Procedure;
    windowClass.hInstance = ::GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kClassName;
    ::RegisterClassExW(&windowClass);
    window =
        ::CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, windowClass.hInstance, nullptr);
    if (window == nullptr) return false;
    commandHandler = std::move(onCommand);
    return ConnectTestChannel(window, kCommand);
}

HWND UiWindow() { return window; }

void PostToUi(std::function<void()> task)
{
    auto* posted = new std::function<void()>(std::move(task));
    // Ownership passes to Procedure only when the post succeeds, so a failed one frees the task
    // here.
    if (!::PostMessageW(window, kRunTask, 0, reinterpret_cast<LPARAM>(posted))) delete posted;
}

}  // namespace quillory::standin
