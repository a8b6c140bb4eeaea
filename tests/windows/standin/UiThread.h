#pragma once

#include <windows.h>

#include <functional>
#include <string>

namespace quillory::standin {

// The runtime delivers every completion and event on the thread that asked, from its message
// loop, never inside the call that asked. The stand-in does the same through a hidden window of
// its own made on that thread: work is posted to it and runs when the program's loop dispatches.

// Makes the window on the calling thread, once; false when it cannot be made.
bool StartUiThread(std::function<void(const std::string&)> onCommand);

HWND UiWindow();

// Runs `task` later from the loop of the thread that made the window.
void PostToUi(std::function<void()> task);

}  // namespace quillory::standin
