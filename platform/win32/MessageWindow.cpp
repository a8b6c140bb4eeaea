/*
 * Registers a window class and makes one message-only window of it, passing the caller's pointer
 * on through the window's user-data slot.
 */
#include "platform/win32/MessageWindow.h"

namespace quillory::win32 {

HWND CreateMessageWindow(HINSTANCE instance, const wchar_t* className, WNDPROC procedure, void* userData)
{
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = className;
    RegisterClassExW(&windowClass);
    HWND window = CreateWindowExW(0, className, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, nullptr);
    // Messages sent during creation, such as WM_CREATE, reach the procedure while this slot is
    // still null.
    if (window != nullptr) SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(userData));
    return window;
}

}  // namespace quillory::win32
