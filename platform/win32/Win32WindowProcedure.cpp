#include "platform/win32/Win32Window.h"

namespace quillory::win32 {

namespace {

WindowRect SuggestedRect(LPARAM lParam)
{
    const auto* suggested = reinterpret_cast<const RECT*>(lParam);
    if (suggested == nullptr) return {};
    return {suggested->left, suggested->top, suggested->right, suggested->bottom};
}

// One message, one event. `copyData` holds what a WM_COPYDATA carries while the event is handled.
WindowEvent EventForMessage(UINT message, WPARAM wParam, LPARAM lParam, CopyData& copyData)
{
    WindowEvent event;
    switch (message) {
    case WM_DESTROY: event.kind = WindowEventKind::Destroyed; break;
    case WM_SIZE:
        event.kind = WindowEventKind::Resized;
        event.minimized = wParam == SIZE_MINIMIZED;
        break;
    case WM_ERASEBKGND: event.kind = WindowEventKind::EraseBackground; break;
    case WM_SETTINGCHANGE: event.kind = WindowEventKind::SettingChanged; break;
    case WM_GETMINMAXINFO: event.kind = WindowEventKind::MinMaxInfo; break;
    case WM_COPYDATA:
        event.kind = WindowEventKind::CopyData;
        if (const auto* sent = reinterpret_cast<const COPYDATASTRUCT*>(lParam)) {
            copyData.tag = sent->dwData;
            copyData.byteCount = sent->cbData;
            copyData.bytes = sent->lpData;
            event.copyData = &copyData;
        }
        break;
    case WM_TIMER:
        event.kind = WindowEventKind::Timer;
        event.timerId = static_cast<std::uint32_t>(wParam);
        break;
    case WM_DPICHANGED:
        event.kind = WindowEventKind::DpiChanged;
        event.suggestedRect = SuggestedRect(lParam);
        break;
    case WM_ACTIVATE:
        event.kind = WindowEventKind::Activated;
        event.active = LOWORD(wParam) != WA_INACTIVE;
        event.minimized = HIWORD(wParam) != 0;
        break;
    case WM_SETFOCUS: event.kind = WindowEventKind::FocusReceived; break;
    case WM_MOVE: event.kind = WindowEventKind::Moved; break;
    // Only a session that really ends; one whose end was called off goes on as before.
    case WM_ENDSESSION: event.kind = wParam != FALSE ? WindowEventKind::SessionEnding : WindowEventKind::Other; break;
    case kOpenPendingPathsMessage: event.kind = WindowEventKind::OpenPendingPaths; break;
    case kRecreateWebViewMessage: event.kind = WindowEventKind::RecreateWebView; break;
    default: event.kind = WindowEventKind::Other; break;
    }
    return event;
}

}  // namespace

// The window finds its object in its user-data slot, placed there from the creation parameter when
// the first message that carries it arrives. Messages before that one (the first size query), after
// the last one, and those of a window of the class made elsewhere without an object get the system's
// handling.
LRESULT CALLBACK Win32Window::Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* window = reinterpret_cast<Win32Window*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (message == WM_NCCREATE) {
        const auto* creation = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        window = static_cast<Win32Window*>(creation->lpCreateParams);
        if (window == nullptr) return DefWindowProcW(hwnd, message, wParam, lParam);
        window->hwnd_ = hwnd;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(window));
    }
    if (window == nullptr) return DefWindowProcW(hwnd, message, wParam, lParam);

    const LRESULT result = window->Dispatch(hwnd, message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        window->hwnd_ = nullptr;
    }
    return result;
}

// The window is passed along rather than read from the object: a handler that destroys the window
// while it handles a message leaves the object without one before the message is answered.
LRESULT Win32Window::Dispatch(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (destroyed_ || !handler_) return DefWindowProcW(hwnd, message, wParam, lParam);

    CopyData copyData;
    const WindowEvent event = EventForMessage(message, wParam, lParam, copyData);
    const WindowAnswer answer = handler_(*this, event);
    if (event.kind == WindowEventKind::Destroyed) destroyed_ = true;
    if (answer.useDefault) return DefWindowProcW(hwnd, message, wParam, lParam);

    if (event.kind == WindowEventKind::EraseBackground && answer.fillBackground) {
        FillClientArea(hwnd, reinterpret_cast<HDC>(wParam), *answer.fillBackground);
    }
    if (event.kind == WindowEventKind::MinMaxInfo && answer.minimumTrackSize) {
        auto* limits = reinterpret_cast<MINMAXINFO*>(lParam);
        limits->ptMinTrackSize = {answer.minimumTrackSize->width, answer.minimumTrackSize->height};
    }
    return answer.result;
}

}  // namespace quillory::win32
