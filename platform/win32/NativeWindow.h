#pragma once

#include <windows.h>

namespace quillory {
class Window;
}

namespace quillory::win32 {

// The system window behind a main window that this adapter created; null for null or for a window
// of another kind. Services that need an owner window (clipboard, shell, picker, web view) ask here.
HWND NativeWindowHandle(Window* window);

}  // namespace quillory::win32
