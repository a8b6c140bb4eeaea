/*
 * Puts text on the system clipboard in the order Open, PutUnicodeText, Close, tied together by
 * open_: without a successful Open, writing fails and closing does nothing.
 */
#include "platform/win32/Win32Clipboard.h"

#include <windows.h>

#include <cstring>

#include "platform/win32/NativeWindow.h"
#include "platform/win32/UniqueHandle.h"

namespace quillory::win32 {

bool Win32Clipboard::Open(Window* owner)
{
    if (open_) return true;
    open_ = OpenClipboard(NativeWindowHandle(owner)) != 0;
    return open_;
}

// The memory is the clipboard's once it accepts it; until then it is ours to free.
bool Win32Clipboard::PutUnicodeText(std::u16string_view text)
{
    if (!open_) return false;
    // One unit more for the terminator: "abc" takes (3 + 1) * 2 = 8 bytes.
    const std::size_t bytes = (text.size() + 1) * sizeof(char16_t);
    UniqueGlobal memory(GlobalAlloc(GMEM_MOVEABLE, bytes));
    if (memory == nullptr) return false;
    void* target = GlobalLock(memory.get());
    if (target == nullptr) return false;
    std::memcpy(target, text.data(), text.size() * sizeof(char16_t));
    static_cast<char16_t*>(target)[text.size()] = u'\0';
    GlobalUnlock(memory.get());

    // The old content goes only once the new text is ready, so a failed allocation or lock leaves
    // it in place.
    EmptyClipboard();
    if (SetClipboardData(CF_UNICODETEXT, memory.get()) == nullptr) return false;
    static_cast<void>(memory.release());
    return true;
}

void Win32Clipboard::Close()
{
    if (!open_) return;
    CloseClipboard();
    open_ = false;
}

}  // namespace quillory::win32
