/*
 * Answers the win32 handle lookups for tests, from one registered window and from the tests' own
 * file type.
 */
#include "tests/windows/NativeHandles.h"

#include "platform/win32/NativeFile.h"
#include "platform/win32/NativeWindow.h"

namespace quillory::webview2::testing {

namespace {

Window* knownWindow = nullptr;
HWND knownHandle = nullptr;

}  // namespace

void SetNativeWindow(Window* window, HWND handle)
{
    knownWindow = window;
    knownHandle = handle;
}

}  // namespace quillory::webview2::testing

namespace quillory::win32 {

HWND NativeWindowHandle(Window* window)
{
    using namespace webview2::testing;
    // The null check keeps a null window from matching a null knownWindow.
    return window != nullptr && window == knownWindow ? knownHandle : nullptr;
}

HANDLE NativeFileHandle(ReadableFile& file)
{
    const auto* own = dynamic_cast<const webview2::testing::NativeTestFile*>(&file);
    // The file still owns this handle and closes it when destroyed.
    return own != nullptr ? own->Handle() : INVALID_HANDLE_VALUE;
}

}  // namespace quillory::win32
