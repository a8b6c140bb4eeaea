#pragma once

#include <windows.h>

namespace quillory::win32 {

// A hidden window that only receives messages (timers, posts from other threads), of a class
// registered here for `procedure`, with `userData` in its user-data slot; null when it cannot be
// made. Its owner destroys it.
HWND CreateMessageWindow(HINSTANCE instance, const wchar_t* className, WNDPROC procedure, void* userData);

}  // namespace quillory::win32
