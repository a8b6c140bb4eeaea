#pragma once

#include <windows.h>

#include "platform/Window.h"
#include "platform/WindowEvent.h"

namespace quillory::win32 {

// The main window: a top-level system window whose messages become the core's window events, one
// event per message, and whose answers become the messages' results. The object outlives the system
// window; once the window is destroyed every call does nothing.
class Win32Window final : public Window {
public:
    Win32Window(WindowEventHandler handler, int startShowCommand);
    Win32Window(const Win32Window&) = delete;
    Win32Window& operator=(const Win32Window&) = delete;
    // Destroys a system window that is still there without telling the handler.
    ~Win32Window() override;

    // The window procedure of the main window's class; the window is the creation parameter.
    static LRESULT CALLBACK Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

    // Null before creation and after destruction.
    HWND Handle() const { return hwnd_; }

    void SetTitle(std::u16string_view title) override;
    void StartTimer(std::uint32_t id, std::uint32_t milliseconds) override;
    void StopTimer(std::uint32_t id) override;
    void Post(AppMessage message) override;
    void RestoreAndBringToFront() override;
    bool IsMinimized() const override;
    ClientSize GetClientSize() const override;
    std::uint32_t Dpi() const override;
    void SetDarkTitleBar(bool dark) override;
    void ShowMessageBox(std::u16string_view text, std::u16string_view caption) override;
    void Show(ShowCommand command) override;
    void MoveTo(WindowRect rect) override;

private:
    LRESULT Dispatch(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    static void FillClientArea(HWND hwnd, HDC context, Colour colour);

    WindowEventHandler handler_;
    int startShowCommand_;
    HWND hwnd_ = nullptr;
    bool destroyed_ = false;  // Destroyed was delivered; the handler hears nothing more
};

// The private messages the window posts to itself.
inline constexpr UINT kOpenPendingPathsMessage = WM_APP + 1;
inline constexpr UINT kRecreateWebViewMessage = WM_APP + 2;

}  // namespace quillory::win32
