#include "platform/win32/Win32LinkOpener.h"

// <shellapi.h> needs what <windows.h> declares before it.
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

#include <string>

#include "platform/win32/NativeWindow.h"
#include "platform/win32/WideText.h"

namespace quillory::win32 {

namespace {

// ShellExecuteW reports success as a value above 32; anything else is an error code.
constexpr INT_PTR kLastShellError = 32;

}  // namespace

bool Win32LinkOpener::OpenWithSystem(Window* owner, std::u16string_view target)
{
    const std::u16string file(target);
    const HINSTANCE result =
        ShellExecuteW(NativeWindowHandle(owner), L"open", WideChars(file), nullptr, nullptr, SW_SHOWNORMAL);
    return reinterpret_cast<INT_PTR>(result) > kLastShellError;
}

}  // namespace quillory::win32
