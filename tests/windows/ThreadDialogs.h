#pragma once

#include <windows.h>

#include <string>

namespace quillory::win32::testing {

// The visible dialog of this thread, while a modal dialog's own loop runs; null when none shows.
HWND FindThreadDialog();

std::u16string WindowText(HWND window);

}  // namespace quillory::win32::testing
