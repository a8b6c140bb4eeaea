#include "platform/win32/Win32Window.h"

#include <dwmapi.h>

#include <string>

#include "platform/win32/NativeWindow.h"
#include "platform/win32/ShowCommands.h"
#include "platform/win32/UniqueHandle.h"
#include "platform/win32/WideText.h"

namespace quillory::win32 {

namespace {

// The dark title bar's attribute, and the number it had before Windows 10 20H1.
constexpr DWORD kImmersiveDarkModeAttribute = 20;
constexpr DWORD kEarlyImmersiveDarkModeAttribute = 19;
constexpr std::uint32_t kBaseDpi = 96;

}  // namespace

HWND NativeWindowHandle(Window* window)
{
    const auto* native = dynamic_cast<Win32Window*>(window);
    return native != nullptr ? native->Handle() : nullptr;
}

Win32Window::Win32Window(WindowEventHandler handler, int startShowCommand)
    : handler_(std::move(handler)), startShowCommand_(startShowCommand)
{
}

Win32Window::~Win32Window()
{
    if (hwnd_ == nullptr) return;
    handler_ = nullptr;
    DestroyWindow(hwnd_);
}

void Win32Window::SetTitle(std::u16string_view title)
{
    if (hwnd_ == nullptr) return;
    const std::u16string text(title);
    SetWindowTextW(hwnd_, WideChars(text));
}

// Starting a timer that runs replaces it, as the system does.
void Win32Window::StartTimer(std::uint32_t id, std::uint32_t milliseconds)
{
    if (hwnd_ != nullptr) SetTimer(hwnd_, id, milliseconds, nullptr);
}

void Win32Window::StopTimer(std::uint32_t id)
{
    if (hwnd_ != nullptr) KillTimer(hwnd_, id);
}

void Win32Window::Post(AppMessage message)
{
    if (hwnd_ == nullptr) return;
    const UINT code = message == AppMessage::OpenPendingPaths ? kOpenPendingPathsMessage : kRecreateWebViewMessage;
    PostMessageW(hwnd_, code, 0, 0);
}

// The system lets a process take the foreground only when it has been allowed to: the launch that
// hands over its paths allows the primary just before it sends them.
void Win32Window::RestoreAndBringToFront()
{
    if (hwnd_ == nullptr) return;
    if (IsIconic(hwnd_)) ShowWindow(hwnd_, SW_RESTORE);
    SetForegroundWindow(hwnd_);
}

bool Win32Window::IsMinimized() const { return hwnd_ != nullptr && IsIconic(hwnd_); }

ClientSize Win32Window::GetClientSize() const
{
    RECT client{};
    if (hwnd_ == nullptr || !GetClientRect(hwnd_, &client)) return {};
    return {client.right - client.left, client.bottom - client.top};
}

std::uint32_t Win32Window::Dpi() const
{
    const UINT dpi = hwnd_ != nullptr ? GetDpiForWindow(hwnd_) : 0;
    return dpi != 0 ? dpi : kBaseDpi;
}

// Windows before 20H1 know the attribute under its earlier number; older ones know neither, and the
// title bar simply stays light.
void Win32Window::SetDarkTitleBar(bool dark)
{
    if (hwnd_ == nullptr) return;
    const BOOL value = dark ? TRUE : FALSE;
    if (SUCCEEDED(DwmSetWindowAttribute(hwnd_, kImmersiveDarkModeAttribute, &value, sizeof value))) return;
    DwmSetWindowAttribute(hwnd_, kEarlyImmersiveDarkModeAttribute, &value, sizeof value);
}

void Win32Window::ShowMessageBox(std::u16string_view text, std::u16string_view caption)
{
    if (hwnd_ == nullptr) return;
    const std::u16string body(text);
    const std::u16string title(caption);
    MessageBoxW(hwnd_, WideChars(body), WideChars(title), MB_OK | MB_ICONERROR);
}

void Win32Window::Show(ShowCommand command)
{
    if (hwnd_ == nullptr) return;
    ShowWindow(hwnd_, SystemShowCommand(command, startShowCommand_));
    UpdateWindow(hwnd_);
}

void Win32Window::MoveTo(WindowRect rect)
{
    if (hwnd_ == nullptr) return;
    SetWindowPos(hwnd_, nullptr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

void Win32Window::FillClientArea(HWND hwnd, HDC context, Colour colour)
{
    RECT client{};
    if (context == nullptr || !GetClientRect(hwnd, &client)) return;
    const UniqueBrush brush(CreateSolidBrush(RGB(colour.red, colour.green, colour.blue)));
    if (brush != nullptr) FillRect(context, &client, brush.get());
}

}  // namespace quillory::win32
