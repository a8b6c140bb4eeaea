/*
 * Finds a visible window of class #32770 by enumerating the calling thread's windows, and reads a
 * window's title as UTF-16.
 */
#include "tests/windows/ThreadDialogs.h"

#include <string_view>

#include "platform/win32/WideText.h"

namespace quillory::win32::testing {

namespace {

BOOL CALLBACK TakeDialog(HWND window, LPARAM found)
{
    wchar_t className[16] = {};
    GetClassNameW(window, className, 16);
    if (!IsWindowVisible(window) || std::wstring_view(className) != L"#32770") return TRUE;
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
}

}  // namespace

HWND FindThreadDialog()
{
    HWND dialog = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), &TakeDialog, reinterpret_cast<LPARAM>(&dialog));
    return dialog;
}

std::u16string WindowText(HWND window)
{
    std::u16string text(512, u'\0');
    // The returned length leaves out the terminator, so the resize cuts the padding; a failed call
    // returns 0 and gives an empty string.
    text.resize(static_cast<std::size_t>(GetWindowTextW(window, WideChars(text), 512)));
    return text;
}

}  // namespace quillory::win32::testing
